#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/ppocr/onnx_runtime.h"

namespace wintext {

/// A tensor of 32-bit floats the graph computed: `shape` and the values, row-major.
struct GraphOutput {
  std::vector<std::int64_t> shape;
  Ort::Value value{nullptr};

  const float* data() const { return value.GetTensorData<float>(); }
};

/// One graph of one float input and one float output, run by ONNX Runtime on the CPU: fully
/// optimised, on the calling thread alone, with no thread of its own that spins or waits between
/// runs. Not for concurrent use.
class OnnxGraph {
 public:
  /// Loads the graph at `path`, from the optimised copy beside it (optimizedGraphPath()) when that
  /// loads and is no older than the original: the runtime makes a session from it in about half
  /// the time. Fails, naming the file,
  /// when `path` is missing or is not a graph of one input and one output; `kind` ("detection",
  /// "recognition") says which graph was expected there.
  static Result<OnnxGraph> load(const std::string& path, const std::string& kind);

  /// The output for `input` (row-major, of `shape`).
  Result<GraphOutput> run(std::vector<float>& input, const std::vector<std::int64_t>& shape);

 private:
  /// The graph at `path` when it loads and has one input and one output.
  static std::optional<OnnxGraph> tryLoad(const std::string& path);
  /// The graph of `session`, whose input and output it names.
  static OnnxGraph withNames(Ort::Session session);

  OnnxGraph(Ort::Session session, std::string inputName, std::string outputName)
      : session_(std::move(session)),
        inputName_(std::move(inputName)),
        outputName_(std::move(outputName)) {}

  Ort::Session session_;
  std::string inputName_;
  std::string outputName_;
};

}  // namespace wintext
