// Runs a graph over calibration inputs and prints the range of values each of its outputs took,
// for bench/programs/quantize_graph.py (bench/int8-graphs runs them):
//
//   measure_ranges GRAPH INPUT...
//
// Each INPUT file holds one float tensor for the graph's first input
// (bench/programs/tensor_file.h). The graph is one whose every tensor of interest was made an
// output. Prints one line per output, "NAME LOW HIGH": the lowest and highest value over all
// inputs, each the mean of the inputs' own extremes (so that one outlying picture does not set the
// range alone). A failure prints why on standard error and exits with 1.

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/programs/tensor_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure_ranges GRAPH INPUT...\n");
    return 2;
  }
  try {
    Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "measure_ranges");
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_DISABLE_ALL);
    options.SetIntraOpNumThreads(2);
    Ort::Session session(env, argv[1], options);
    Ort::AllocatorWithDefaultOptions allocator;
    const std::string input = session.GetInputNameAllocated(0, allocator).get();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < session.GetOutputCount(); ++i) {
      names.push_back(session.GetOutputNameAllocated(i, allocator).get());
    }
    std::vector<const char*> outputNames;
    for (const std::string& name : names) outputNames.push_back(name.c_str());
    std::vector<double> lowSum(names.size(), 0), highSum(names.size(), 0);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    const int inputs = argc - 2;
    for (int i = 2; i < argc; ++i) {
      std::optional<wintext::bench::TensorFile> tensor = wintext::bench::readTensorFile(argv[i]);
      if (!tensor) {
        std::fprintf(stderr, "measure_ranges: %s is not a tensor file\n", argv[i]);
        return 1;
      }
      const Ort::Value value =
          Ort::Value::CreateTensor<float>(memory, tensor->values.data(), tensor->values.size(),
                                          tensor->shape.data(), tensor->shape.size());
      const char* inputName = input.c_str();
      std::vector<Ort::Value> outputs = session.Run(Ort::RunOptions{nullptr}, &inputName, &value, 1,
                                                    outputNames.data(), outputNames.size());
      for (std::size_t o = 0; o < outputs.size(); ++o) {
        const std::size_t count = outputs[o].GetTensorTypeAndShapeInfo().GetElementCount();
        const float* data = outputs[o].GetTensorData<float>();
        const auto [low, high] = std::minmax_element(data, data + count);
        lowSum[o] += count ? *low : 0;
        highSum[o] += count ? *high : 0;
      }
    }
    for (std::size_t o = 0; o < names.size(); ++o) {
      std::printf("%s %.9g %.9g\n", names[o].c_str(), lowSum[o] / inputs, highSum[o] / inputs);
    }
  } catch (const Ort::Exception& error) {
    std::fprintf(stderr, "measure_ranges: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
