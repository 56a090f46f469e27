// Saves a graph as ONNX Runtime optimises it, for scripts/install-models:
//
//   save_optimized_graph GRAPH SAVED [basic]
//
// Only the optimisations that hold on any processor are applied (ONNX Runtime's "extended" level:
// constant folding, fused layer norms, matrix products and the like); the layout a processor's
// kernels want is chosen when the helper loads the saved graph. The helper then makes its session
// in about half the time it takes from the original graph. With "basic", only the rewrites that
// keep every node a standard ONNX operator are applied (constant folding, batch normalisations
// folded into their convolutions): the graph scripts/lib/quantize_graph.py quantises. Prints
// nothing on success; a failure prints why on standard error and exits with 1.

#include <onnxruntime_cxx_api.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool basic = argc == 4 && std::strcmp(argv[3], "basic") == 0;
  if (argc != 3 && !basic) {
    std::fprintf(stderr, "usage: save_optimized_graph GRAPH SAVED [basic]\n");
    return 2;
  }
  try {
    Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "save_optimized_graph");
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(basic ? GraphOptimizationLevel::ORT_ENABLE_BASIC
                                            : GraphOptimizationLevel::ORT_ENABLE_EXTENDED);
    options.SetIntraOpNumThreads(1);
    options.SetOptimizedModelFilePath(argv[2]);
    Ort::Session session(env, argv[1], options);
  } catch (const Ort::Exception& error) {
    std::fprintf(stderr, "save_optimized_graph: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
