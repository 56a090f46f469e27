// Two graphs of one net side by side, for the 8-bit copies bench/int8-graphs makes:
//
//   graph_pair_bench ROUNDS GRAPH_A GRAPH_B TENSOR...
//
// Each graph is loaded as the helper loads its graphs (OnnxGraph). In each round the two take
// turns on every TENSOR (bench/programs/tensor_file.h), which goes first alternating. Prints the
// medians over the rounds of each graph's time for all tensors, B / A, and how far B's outputs are
// from A's: the largest difference of a value, and for outputs of rank 3 (the recogniser's steps x
// classes) how many steps' most probable class differs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/programs/stopwatch.h"
#include "bench/programs/tensor_file.h"
#include "platform/ppocr/onnx_graph.h"

using wintext::bench::Clock;
using wintext::bench::median;
using wintext::bench::millisecondsSince;

namespace {

std::size_t elementCount(const wintext::GraphOutput& output) {
  std::size_t count = 1;
  for (std::int64_t side : output.shape) count *= static_cast<std::size_t>(side);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: graph_pair_bench ROUNDS GRAPH_A GRAPH_B TENSOR...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<wintext::OnnxGraph> graphs;
  for (const char* path : {argv[2], argv[3]}) {
    wintext::Result<wintext::OnnxGraph> graph = wintext::OnnxGraph::load(path, "benchmarked");
    if (!graph) {
      std::fprintf(stderr, "%s\n", graph.error().text().c_str());
      return 1;
    }
    graphs.push_back(std::move(*graph));
  }
  std::vector<wintext::bench::TensorFile> tensors;
  for (int i = 4; i < argc; ++i) {
    std::optional<wintext::bench::TensorFile> tensor = wintext::bench::readTensorFile(argv[i]);
    if (!tensor) {
      std::fprintf(stderr, "%s is not a tensor file\n", argv[i]);
      return 1;
    }
    tensors.push_back(std::move(*tensor));
  }

  // Agreement, from one run of each.
  double largest = 0;
  long steps = 0, stepsDiffering = 0;
  for (wintext::bench::TensorFile& tensor : tensors) {
    std::vector<float> copy = tensor.values;
    wintext::Result<wintext::GraphOutput> a = graphs[0].run(copy, tensor.shape);
    copy = tensor.values;
    wintext::Result<wintext::GraphOutput> b = graphs[1].run(copy, tensor.shape);
    if (!a || !b || a->shape != b->shape) {
      std::fprintf(stderr, "the graphs do not give outputs of one shape\n");
      return 1;
    }
    const std::size_t count = elementCount(*a);
    for (std::size_t i = 0; i < count; ++i) {
      largest = std::max(largest, static_cast<double>(std::fabs(a->data()[i] - b->data()[i])));
    }
    if (a->shape.size() == 3) {
      const std::int64_t classes = a->shape[2];
      for (std::int64_t step = 0; step < a->shape[1]; ++step) {
        const float* rowA = a->data() + step * classes;
        const float* rowB = b->data() + step * classes;
        ++steps;
        stepsDiffering += std::max_element(rowA, rowA + classes) - rowA !=
                          std::max_element(rowB, rowB + classes) - rowB;
      }
    }
  }

  // The two graphs take turns on each tensor, so that a change in the machine's load falls on both.
  std::vector<double> times[2];
  for (int round = 0; round < rounds; ++round) {
    double spent[2] = {0, 0};
    for (std::size_t t = 0; t < tensors.size(); ++t) {
      for (int turn = 0; turn < 2; ++turn) {
        const int which = static_cast<int>((round + t + turn) % 2);
        std::vector<float> copy = tensors[t].values;
        const Clock::time_point start = Clock::now();
        if (!graphs[static_cast<std::size_t>(which)].run(copy, tensors[t].shape)) return 1;
        spent[which] += millisecondsSince(start);
      }
    }
    times[0].push_back(spent[0]);
    times[1].push_back(spent[1]);
  }
  const double a = median(times[0]), b = median(times[1]);
  std::printf("A %.1f ms  B %.1f ms  B/A %.3f  (medians of %d rounds over %zu tensors)\n", a, b,
              b / a, rounds, tensors.size());
  std::printf("largest difference %.4g", largest);
  if (steps)
    std::printf("; most probable class differs at %ld of %ld steps", stepsDiffering, steps);
  std::printf("\n");
  return 0;
}
