#include "platform/ppocr/model_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace wintext {
namespace {

constexpr const char* kInstallHint = "scripts/install-models installs the models";

}  // namespace

ModelFiles ModelFiles::in(const std::string& folder) {
  return {folder + "/det.onnx", folder + "/rec.onnx", folder + "/ppocr_keys_v1.txt"};
}

std::string modelDirectory() {
  const char* chosen = std::getenv("WINTEXT_MODEL_DIR");
  if (chosen && *chosen) return chosen;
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
