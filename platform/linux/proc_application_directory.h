#pragma once

#include <memory>
#include <string>

#include "platform/app_info.h"

namespace wintext {

/// Where the Debian package database lives.
struct PackageDatabase {
  /// The directory of the packages' file lists (NAME.list, NAME:ARCH.list).
  std::string infoDirectory = "/var/lib/dpkg/info";
  /// The status file with each installed package's version.
  std::string statusFile = "/var/lib/dpkg/status";
};

/// Running applications from /proc and the Debian package database: the bundle is the process's
/// executable (/proc/PID/exe, without a " (deleted)" mark), the version is that of the installed
/// package owning the executable (nothing when no package does). Nothing when the process is gone
/// or its executable cannot be read (another user's process). Spawns no process: the package
/// file lists are indexed once, on the first look-up, and each executable's answer is kept.
std::unique_ptr<ApplicationDirectory> makeProcApplicationDirectory(
    PackageDatabase database = PackageDatabase());

}  // namespace wintext
