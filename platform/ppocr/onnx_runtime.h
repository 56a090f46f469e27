#pragma once

#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
#undef ORT_API_MANUAL_INIT

#include "base/result.h"

namespace wintext {

/// The shared library ONNX Runtime is loaded from, found like any library the binary links: its
/// run path, or LD_LIBRARY_PATH before it.
inline constexpr const char* kOnnxRuntimeLibrary = "libonnxruntime.so.1";

/// The process's ONNX Runtime environment. The first call loads the library (it is not linked, so
/// that a missing or damaged one fails the PP-OCR readings with this description instead of
/// stopping the helper before it starts) and makes the environment, with every log message of the
/// runtime dropped; later calls give the same environment, or the same failure again. Safe to call
/// from several threads. The library stays loaded for the life of the process.
Result<Ort::Env*> onnxRuntime();

/// Keeps the runtime from collecting usage data: unless told not to, its Linux build writes a
/// device id and a usage database under ~/.cache/Microsoft/DeveloperTools and keeps a thread for
/// them, and the helper writes no files. Sets an environment variable that the library reads when
/// it is loaded, so call it on the main thread before other threads start.
void keepOnnxRuntimeFromCollectingUsage();

}  // namespace wintext
