// Saves a graph as ONNX Runtime optimises it, for scripts/install-models:
//
//   save_optimized_graph GRAPH SAVED
//
// Only the optimisations that hold on any processor are applied (ONNX Runtime's "extended" level:
// constant folding, fused layer norms, matrix products and the like); the layout a processor's
// kernels want is chosen when the helper loads the saved graph. The helper then makes its session
// in about half the time it takes from the original graph. Prints nothing on success; a failure
// prints why on standard error and exits with 1.

#include <onnxruntime_cxx_api.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_optimized_graph GRAPH SAVED\n");
    return 2;
  }
  try {
    Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "save_optimized_graph");
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_EXTENDED);
    options.SetIntraOpNumThreads(1);
    options.SetOptimizedModelFilePath(argv[2]);
    Ort::Session session(env, argv[1], options);
  } catch (const Ort::Exception& error) {
    std::fprintf(stderr, "save_optimized_graph: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
