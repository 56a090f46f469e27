/*
 * Answers which executable a process runs and which version its package has. The pid leads to a
 * path through /proc, the path to a package through the PackagePathIndex, and the package to a
 * version through the status file. A missing executable ends the look-up with nothing, while a
 * missing package or version only leaves the version empty. Versions are cached by executable
 * path, so processes running the same file share one answer.
 */
#include "platform/linux/proc_application_directory.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/linux/package_path_index.h"

namespace wintext {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

std::optional<std::string> executableOf(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::array<char, 4096> target;
  ssize_t length = readlink(link.c_str(), target.data(), target.size());
  // readlink cuts a long target without an error and adds no terminator. A completely filled
  // buffer may therefore hold a cut path and counts as a failure.
  if (length <= 0 || std::size_t(length) >= target.size()) return std::nullopt;
  std::string path(target.data(), std::size_t(length));
  if (path.ends_with(kDeletedMark)) path.resize(path.size() - kDeletedMark.size());
  return path;
}

/// The same file under the other name of a merged /usr: /usr/bin/x <-> /bin/x and so on.
std::optional<std::string> mergedUsrAlias(const std::string& path) {
  // For example "/bin/sleep" gives "/usr/bin/sleep" and the reverse, while "/usr/local/bin/x" has
  // no alias, because "/local/bin/x" starts with none of these.
  for (std::string_view top : {"/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/"}) {
    if (path.starts_with(top)) return "/usr" + path;
    if (path.starts_with("/usr") && std::string_view(path).substr(4).starts_with(top))
      return path.substr(4);
  }
  return std::nullopt;
}

/// The version of installed package `listName` ("name" or "name:arch") in the status file.
std::optional<std::string> installedVersion(const std::string& statusFile,
                                            const std::string& listName) {
  // "libc6:amd64" splits into name "libc6" and architecture "amd64"; a name without a colon is
  // kept whole and matches any architecture.
  std::string name = listName.substr(0, listName.find(':'));
  std::optional<std::string> architecture;
  if (auto colon = listName.find(':'); colon != std::string::npos)
    architecture = listName.substr(colon + 1);

  std::ifstream status(statusFile);
  std::map<std::string, std::string> fields;
  std::string line;
  // The space before "installed" matters: "install ok installed" passes, but a state ending in
  // "not-installed" does not.
  auto matches = [&] {
    return fields["Package"] == name &&
           (!architecture || fields["Architecture"] == *architecture) &&
           fields["Status"].ends_with(" installed") && !fields["Version"].empty();
  };
  while (std::getline(status, line)) {
    if (line.empty()) {
      // A stanza is judged only at its end, since Version may come after the other fields.
      // Clearing the fields keeps values from leaking into the next package.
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
  // The last stanza may end with the file and not with an empty line.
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
    // Held for the whole look-up, because the index is built lazily and is not for concurrent use.
    // Callers on other threads wait while the first look-up reads the lists.
    std::lock_guard lock(mutex_);
    auto cached = versions_.find(executable);
    // A cached entry may itself be empty: "no version" is remembered too, which spares a repeated
    // search for unpackaged programs.
    if (cached != versions_.end()) return cached->second;
    std::optional<std::string> package = index_.ownerOf(executable);
    // The path is tried as the kernel gives it, then under its other /usr name, as package lists
    // may use either.
    if (!package) {
      if (auto alias = mergedUsrAlias(executable)) package = index_.ownerOf(*alias);
    }
    std::optional<std::string> version;
    if (package) version = installedVersion(database_.statusFile, *package);
    versions_.emplace(executable, version);
    return version;
  }

  // Must stay declared before index_, whose initialiser reads infoDirectory from it.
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
