// Run at configure time: loads the ONNX Runtime library given as the argument the way the helper
// does, and says what is wrong with it when it cannot be used.
#include <dlfcn.h>
#include <onnxruntime_c_api.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::printf("%s", dlerror());
    return 1;
  }
  using GetApiBase = const OrtApiBase* (*)();
  auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
  if (!getApiBase) {
    std::printf("it has no OrtGetApiBase");
    return 1;
  }
  if (!getApiBase()->GetApi(ORT_API_VERSION)) {
    std::printf("its version %s lacks API version %d of the headers",
                getApiBase()->GetVersionString(), ORT_API_VERSION);
    return 1;
  }
  std::printf("%s", getApiBase()->GetVersionString());
  return 0;
}
