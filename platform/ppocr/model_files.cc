#include "platform/ppocr/model_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace wintext {
namespace {

constexpr const char* kInstallHint = "scripts/install-models installs the models";

// Where an install puts the models, relative to the folder that holds the binaries.
constexpr const char* kModelsBesideBinaries = "../share/wintext/models";

/// The models of the prefix the running executable is installed in, when there are any.
std::optional<std::string> installedModelDirectory() {
  std::error_code error;
  // The link names the executable itself, whatever path or symbolic link started it.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path folder =
      (executable.parent_path() / kModelsBesideBinaries).lexically_normal();
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder.string();
}

}  // namespace

ModelFiles ModelFiles::in(const std::string& folder) {
  return {folder + "/det.onnx", folder + "/rec.onnx", folder + "/ppocr_keys_v1.txt"};
}

std::string optimizedGraphPath(const std::string& graphPath) {
  return std::filesystem::path(graphPath).replace_extension(".optimized.onnx").string();
}

std::string modelDirectory() {
  const char* chosen = std::getenv("WINTEXT_MODEL_DIR");
  if (chosen && *chosen) return chosen;
  if (std::optional<std::string> installed = installedModelDirectory()) return *installed;
  return WINTEXT_MODEL_DIR;
}

Result<void> checkModelFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || access(path.c_str(), R_OK) != 0) {
    return Error::failure("recognizer: missing model file " + path + " (" + kInstallHint + ")");
  }
  return {};
}

Error unusableModelFile(const std::string& path, const std::string& why) {
  return Error::failure("recognizer: cannot use the model file " + path + ": " + why + " (" +
                        kInstallHint + " again)");
}

}  // namespace wintext
