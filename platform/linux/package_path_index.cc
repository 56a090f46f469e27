/*
 * Finds the package that lists a path, using a sorted array of path hashes built from the file
 * lists on the first look-up. A binary search gives the candidates for a hash, and each one is
 * confirmed by reading its package's list again, since different paths can share a hash.
 */
#include "platform/linux/package_path_index.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string_view>

namespace wintext {
namespace {

std::uint64_t pathHash(std::string_view path) {
  return std::hash<std::string_view>()(path);
}

}  // namespace

std::optional<std::string> PackagePathIndex::ownerOf(const std::string& path) {
  if (!built_) build();
  // Package index 0 is the lowest possible second member, so the search lands on the first entry
  // with this hash.
  auto first = std::lower_bound(entries_.begin(), entries_.end(),
                                std::make_pair(pathHash(path), std::uint32_t(0)));
  // Several entries can share a hash, by collision or because several packages list the same path;
  // the first confirmed one wins.
  for (auto it = first; it != entries_.end() && it->first == pathHash(path); ++it) {
    if (listHolds(packages_[it->second], path)) return packages_[it->second];
  }
  return std::nullopt;
}

void PackagePathIndex::build() {
  // Set before the directory is opened, so a failure is not retried: the index stays empty and
  // later look-ups find nothing.
  built_ = true;
  DIR* directory = opendir(infoDirectory_.c_str());
  if (directory == nullptr) return;
  std::string line;
  while (dirent* entry = readdir(directory)) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(".list")) continue;
    // Cuts the five characters of ".list": "libc6:amd64.list" becomes "libc6:amd64", architecture
    // included.
    std::string package(name.substr(0, name.size() - 5));
    std::ifstream list(listPath(package));
    auto id = std::uint32_t(packages_.size());
    packages_.push_back(package);
    while (std::getline(list, line)) entries_.emplace_back(pathHash(line), id);
  }
  closedir(directory);
  // The binary search in ownerOf needs this order.
  std::sort(entries_.begin(), entries_.end());
  entries_.shrink_to_fit();
}

std::string PackagePathIndex::listPath(const std::string& package) const {
  return infoDirectory_ + "/" + package + ".list";
}

bool PackagePathIndex::listHolds(const std::string& package, const std::string& path) const {
  std::ifstream list(listPath(package));
  std::string line;
  while (std::getline(list, line)) {
    if (line == path) return true;
  }
  return false;
}

}  // namespace wintext
