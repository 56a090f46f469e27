/*
 * Keeps the picked window as a small JSON object on disk, from one run to the next. forUser
 * settles the path from the environment, and an empty path stands for nowhere to keep it: load
 * then finds nothing, save fails and remove does nothing. Saving goes through a temporary file
 * that is renamed into place, so a reader meets either the old text or the new.
 */
#include "platform/portal/picked_window_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace wintext::portal {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

/// Makes `folder` and its missing parents, each readable by the user alone.
bool makeFolders(const std::string& folder) {
  // Starting at 1 skips the root's slash. "/h/.local/state" is made as "/h", "/h/.local" and, when
  // find gives npos, the whole path; a folder that exists keeps its mode.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  // write may take only part of the text or be interrupted by a signal, hence the loop; a result
  // of 0 counts as failure, since trying again might never end.
  while (done < text.size()) {
    ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += std::size_t(written);
  }
  return true;
}

}  // namespace

PickedWindowFile PickedWindowFile::forUser() {
  std::string state = environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is invalid and ignored, as for every XDG base folder.
  if (state.empty() || state[0] != '/') {
    const std::string home = environment("HOME");
    if (home.empty()) return PickedWindowFile("");
    state = home + "/.local/state";
  }
  return PickedWindowFile(state + "/wintext/picked-window.json");
}

std::optional<PickedWindow> PickedWindowFile::load() const {
  if (path_.empty()) return std::nullopt;
  std::ifstream in(path_);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad JSON becomes a discarded value, which is no object and so fails the
  // next test.
  nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return std::nullopt;
  auto token = file.find("restoreToken");
  auto application = file.find("applicationId");
  if (token == file.end() || !token->is_string() || application == file.end() ||
      !application->is_string())
    return std::nullopt;
  PickedWindow window{token->get<std::string>(), application->get<std::string>()};
  // The size is optional: unless both numbers are integers, both stay 0 and the window still
  // loads.
  auto width = file.find("width");
  auto height = file.find("height");
  if (width != file.end() && height != file.end() && width->is_number_integer() &&
      height->is_number_integer()) {
    window.width = width->get<int>();
    window.height = height->get<int>();
  }
  return window;
}

Result<void> PickedWindowFile::save(const PickedWindow& window) const {
  if (path_.empty()) return Error::failure("picked window: no state folder (HOME is not set)");
  const std::string folder = path_.substr(0, path_.rfind('/'));
  if (!makeFolders(folder)) return Error::failure("picked window: cannot make " + folder);
  const std::string text = nlohmann::json{{"restoreToken", window.restoreToken},
                                          {"applicationId", window.applicationId},
                                          {"width", window.width},
                                          {"height", window.height}}
                               .dump() +
                           "\n";
  std::string temporary = path_ + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return Error::failure("picked window: cannot write in " + folder);
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // empty file.
  const bool written = writeAll(fd, text) && fsync(fd) == 0;
  // close stands first so that the descriptor is released even when writing failed; the rename
  // runs only after both succeeded.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path_.c_str()) != 0) {
    unlink(temporary.c_str());
    return Error::failure("picked window: cannot write " + path_ + ": " + std::strerror(errno));
  }
  return {};
}

void PickedWindowFile::remove() const {
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace wintext::portal
