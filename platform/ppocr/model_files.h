#pragma once

#include <string>

#include "base/result.h"

namespace wintext {

/// The files of the PP-OCR models in one folder, as scripts/install-models installs them.
struct ModelFiles {
  std::string detector;    ///< DB text detection graph
  std::string recognizer;  ///< line recognition graph, ending in its softmax
  std::string characters;  ///< the recogniser's character list, one per line

  static ModelFiles in(const std::string& folder);
};

/// Where scripts/install-models saves the graph at `graphPath` ("det.onnx") as ONNX Runtime
/// optimises it on any processor: beside it, "det.optimized.onnx".
std::string optimizedGraphPath(const std::string& graphPath);

/// The folder the models are read from: $WINTEXT_MODEL_DIR when it is set and not empty, else
/// share/wintext/models beside the running executable's bin/ folder when that folder exists (an
/// installed prefix, wherever it was moved), else the folder the build was configured with.
std::string modelDirectory();

/// Fails with a description that names `path` and how to install the models when `path` is not a
/// readable regular file.
Result<void> checkModelFile(const std::string& path);

/// The description of a model file that exists but cannot be used.
Error unusableModelFile(const std::string& path, const std::string& why);

}  // namespace wintext
