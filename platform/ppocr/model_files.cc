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

Result<cv::dnn::Net> loadModelGraph(const std::string& path, const std::string& kind) {
  if (Result<void> present = checkModelFile(path); !present) return present.error();
  try {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(path);
    if (net.empty()) return unusableModelFile(path, "no layers");
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  } catch (const cv::Exception&) {
    return unusableModelFile(path, "not a " + kind + " graph this build can load");
  }
}

}  // namespace wintext
