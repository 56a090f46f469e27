#include "platform/linux/proc_application_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace wintext {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

std::optional<std::string> executableOf(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::array<char, 4096> target;
  ssize_t length = readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || std::size_t(length) >= target.size()) return std::nullopt;
  std::string path(target.data(), std::size_t(length));
  if (path.ends_with(kDeletedMark)) path.resize(path.size() - kDeletedMark.size());
  return path;
}

/// The same file under the other name of a merged /usr: /usr/bin/x <-> /bin/x and so on.
std::optional<std::string> mergedUsrAlias(const std::string& path) {
  for (std::string_view top : {"/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/"}) {
    if (path.starts_with(top)) return "/usr" + path;
    if (path.starts_with("/usr") && std::string_view(path).substr(4).starts_with(top))
      return path.substr(4);
  }
  return std::nullopt;
}

std::uint64_t pathHash(std::string_view path) {
  return std::hash<std::string_view>()(path);
}

/// Which package owns a path. The index keeps only a hash per path (the database lists well over
/// 100000 paths, and this process lives for hours); a hit is confirmed in that package's list.
class PackagePathIndex {
 public:
  explicit PackagePathIndex(std::string infoDirectory) : infoDirectory_(std::move(infoDirectory)) {}

  /// The list name ("coreutils", "libc6:amd64") of the package that lists `path`.
  std::optional<std::string> ownerOf(const std::string& path) {
    if (!built_) build();
    auto first = std::lower_bound(entries_.begin(), entries_.end(),
                                  std::make_pair(pathHash(path), std::uint32_t(0)));
    for (auto it = first; it != entries_.end() && it->first == pathHash(path); ++it) {
      if (listHolds(packages_[it->second], path)) return packages_[it->second];
    }
    return std::nullopt;
  }

 private:
  void build() {
    built_ = true;
    DIR* directory = opendir(infoDirectory_.c_str());
    if (directory == nullptr) return;
    std::string line;
    while (dirent* entry = readdir(directory)) {
      std::string_view name = entry->d_name;
      if (!name.ends_with(".list")) continue;
      std::string package(name.substr(0, name.size() - 5));
      std::ifstream list(listPath(package));
      auto id = std::uint32_t(packages_.size());
      packages_.push_back(package);
      while (std::getline(list, line)) entries_.emplace_back(pathHash(line), id);
    }
    closedir(directory);
    std::sort(entries_.begin(), entries_.end());
    entries_.shrink_to_fit();
  }

  std::string listPath(const std::string& package) const {
    return infoDirectory_ + "/" + package + ".list";
  }

  bool listHolds(const std::string& package, const std::string& path) const {
    std::ifstream list(listPath(package));
    std::string line;
    while (std::getline(list, line)) {
      if (line == path) return true;
    }
    return false;
  }

  std::string infoDirectory_;
  bool built_ = false;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> entries_;
  std::vector<std::string> packages_;
};

/// The version of installed package `listName` ("name" or "name:arch") in the status file.
std::optional<std::string> installedVersion(const std::string& statusFile,
                                            const std::string& listName) {
  std::string name = listName.substr(0, listName.find(':'));
  std::optional<std::string> architecture;
  if (auto colon = listName.find(':'); colon != std::string::npos)
    architecture = listName.substr(colon + 1);

  std::ifstream status(statusFile);
  std::map<std::string, std::string> fields;
  std::string line;
  auto matches = [&] {
    return fields["Package"] == name &&
           (!architecture || fields["Architecture"] == *architecture) &&
           fields["Status"].ends_with(" installed") && !fields["Version"].empty();
  };
  while (std::getline(status, line)) {
    if (line.empty()) {
      if (matches()) return fields["Version"];
      fields.clear();
      continue;
    }
    if (line[0] == ' ' || line[0] == '\t') continue;  // continuation of a long field
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view value = std::string_view(line).substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    fields[line.substr(0, colon)] = std::string(value);
  }
  if (matches()) return fields["Version"];
  return std::nullopt;
}

class ProcApplicationDirectory : public ApplicationDirectory {
 public:
  explicit ProcApplicationDirectory(PackageDatabase database)
      : database_(std::move(database)), index_(database_.infoDirectory) {}

  std::optional<RunningApplication> runningApplication(std::int32_t pid) override {
    std::optional<std::string> executable = executableOf(pid);
    if (!executable) return std::nullopt;
    return RunningApplication{*executable, versionOf(*executable)};
  }

 private:
  std::optional<std::string> versionOf(const std::string& executable) {
    std::lock_guard lock(mutex_);
    auto cached = versions_.find(executable);
    if (cached != versions_.end()) return cached->second;
    std::optional<std::string> package = index_.ownerOf(executable);
    if (!package) {
      if (auto alias = mergedUsrAlias(executable)) package = index_.ownerOf(*alias);
    }
    std::optional<std::string> version;
    if (package) version = installedVersion(database_.statusFile, *package);
    versions_.emplace(executable, version);
    return version;
  }

  PackageDatabase database_;
  std::mutex mutex_;
  PackagePathIndex index_;
  std::map<std::string, std::optional<std::string>> versions_;
};

}  // namespace

std::unique_ptr<ApplicationDirectory> makeProcApplicationDirectory(PackageDatabase database) {
  return std::make_unique<ProcApplicationDirectory>(std::move(database));
}

}  // namespace wintext
