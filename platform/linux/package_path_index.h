#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wintext {

/// Which Debian package owns a path, from the packages' file lists (NAME.list, NAME:ARCH.list). The
/// lists are read once, on the first look-up. The index keeps only a hash per path (the database
/// lists well over 100000 paths, and this process lives for hours); a hit is confirmed in that
/// package's list. Not for concurrent use.
class PackagePathIndex {
 public:
  /// `infoDirectory` holds the file lists.
  explicit PackagePathIndex(std::string infoDirectory) : infoDirectory_(std::move(infoDirectory)) {}

  /// The list name ("coreutils", "libc6:amd64") of the package that lists `path`; nothing when
  /// none does.
  std::optional<std::string> ownerOf(const std::string& path);

 private:
  void build();
  std::string listPath(const std::string& package) const;
  bool listHolds(const std::string& package, const std::string& path) const;

  std::string infoDirectory_;
  bool built_ = false;
  /// (hash of a path, index into packages_), sorted.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> entries_;
  std::vector<std::string> packages_;
};

}  // namespace wintext
