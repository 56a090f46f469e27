#include "platform/ppocr/onnx_graph.h"

#include <onnxruntime_session_options_config_keys.h>

#include <filesystem>

#include "platform/ppocr/model_files.h"

namespace wintext {
namespace {

Ort::SessionOptions sessionOptions() {
  Ort::SessionOptions options;
  options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
  // One thread, the caller's: the layers are small, and a second thread would take the core the
  // parent application needs. Without spinning, nothing runs between requests.
  options.SetIntraOpNumThreads(1);
  options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
  options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
  options.AddConfigEntry(kOrtSessionOptionsConfigAllowInterOpSpinning, "0");
  return options;
}

/// Whether the optimised copy at `copyPath` was saved from the original at `path` as it is now:
/// a copy older than its original belongs to a graph that has been replaced since.
bool copyIsCurrent(const std::string& copyPath, const std::string& path) {
  std::error_code copyError, originalError;
  const auto copyTime = std::filesystem::last_write_time(copyPath, copyError);
  const auto originalTime = std::filesystem::last_write_time(path, originalError);
  return !copyError && !originalError && copyTime >= originalTime;
}

}  // namespace

Result<OnnxGraph> OnnxGraph::load(const std::string& path, const std::string& kind) {
  if (Result<void> present = checkModelFile(path); !present) return present.error();
  Result<Ort::Env*> runtime = onnxRuntime();
  if (!runtime) return runtime.error();
  // The copy is a convenience: when it is missing, damaged or older than the original, the
  // original serves.
  if (const std::string copyPath = optimizedGraphPath(path); copyIsCurrent(copyPath, path)) {
    if (std::optional<OnnxGraph> optimized = tryLoad(copyPath)) return std::move(*optimized);
  }
  try {
    Ort::Session session(**runtime, path.c_str(), sessionOptions());
    if (session.GetInputCount() != 1 || session.GetOutputCount() != 1) {
      return unusableModelFile(path, "not a " + kind + " graph (inputs or outputs other than one)");
    }
    return withNames(std::move(session));
  } catch (const Ort::Exception&) {
    return unusableModelFile(path, "not a " + kind + " graph this build can load");
  }
}

std::optional<OnnxGraph> OnnxGraph::tryLoad(const std::string& path) {
  if (!checkModelFile(path)) return std::nullopt;
  try {
    Ort::Session session(**onnxRuntime(), path.c_str(), sessionOptions());
    if (session.GetInputCount() != 1 || session.GetOutputCount() != 1) return std::nullopt;
    return withNames(std::move(session));
  } catch (const Ort::Exception&) {
    return std::nullopt;
  }
}

OnnxGraph OnnxGraph::withNames(Ort::Session session) {
  Ort::AllocatorWithDefaultOptions allocator;
  std::string input = session.GetInputNameAllocated(0, allocator).get();
  std::string output = session.GetOutputNameAllocated(0, allocator).get();
  return OnnxGraph(std::move(session), std::move(input), std::move(output));
}

Result<GraphOutput> OnnxGraph::run(std::vector<float>& input,
                                   const std::vector<std::int64_t>& shape) {
  try {
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    const Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(),
                                                              shape.data(), shape.size());
    const char* inputName = inputName_.c_str();
    const char* outputName = outputName_.c_str();
    std::vector<Ort::Value> outputs =
        session_.Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, &outputName, 1);
    GraphOutput output;
    const Ort::TensorTypeAndShapeInfo info = outputs[0].GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
      return Error::failure("recognizer: the graph gave no float tensor");
    }
    output.shape = info.GetShape();
    output.value = std::move(outputs[0]);
    return output;
  } catch (const Ort::Exception& error) {
    return Error::failure(std::string("recognizer: the graph failed to run: ") + error.what());
  }
}

}  // namespace wintext
