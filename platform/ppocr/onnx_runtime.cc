#include "platform/ppocr/onnx_runtime.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace wintext {
namespace {

/// The helper never writes to standard error; the runtime's warnings (about graph optimisations,
/// say) would go there.
void dropLogMessage(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

Error runtimeUnusable(const std::string& why) {
  return Error::failure(std::string("recognizer: cannot use ONNX Runtime (") + kOnnxRuntimeLibrary +
                        "): " + why);
}

Result<std::unique_ptr<Ort::Env>> loadRuntime() {
  // Never closed: the runtime's own static objects outlive any environment.
  void* library = dlopen(kOnnxRuntimeLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return runtimeUnusable(dlerror());
  using GetApiBase = const OrtApiBase* (*)();
  auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
  if (!getApiBase) return runtimeUnusable("no OrtGetApiBase in it");
  const OrtApi* api = getApiBase()->GetApi(ORT_API_VERSION);
  if (!api) {
    return runtimeUnusable(std::string("version ") + getApiBase()->GetVersionString() +
                           " lacks the API version " + std::to_string(ORT_API_VERSION) +
                           " this build was made with");
  }
  Ort::InitApi(api);
  try {
    return std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_FATAL, "wintext", dropLogMessage, nullptr);
  } catch (const Ort::Exception& error) {
    return runtimeUnusable(error.what());
  }
}

}  // namespace

void keepOnnxRuntimeFromCollectingUsage() {
  ::setenv("ORT_DISABLE_TELEMETRY", "1", 1);
}

Result<Ort::Env*> onnxRuntime() {
  static std::mutex mutex;
  // Never destroyed: sessions must not outlive their environment, and the service mode ends with
  // exit() while its sessions still exist.
  static auto* loaded = new std::optional<Result<std::unique_ptr<Ort::Env>>>;
  std::lock_guard lock(mutex);
  if (!*loaded) loaded->emplace(loadRuntime());
  if (!**loaded) return (*loaded)->error();
  return (*loaded)->value().get();
}

}  // namespace wintext
