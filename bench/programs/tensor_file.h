#pragma once

// The float tensors bench/programs/quantize_graph.py writes for the 8-bit graph programs: the rank
// as a little-endian 64-bit integer, that many 64-bit dimensions, then the values (32-bit floats,
// row-major).

#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace wintext::bench {

struct TensorFile {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

/// The tensor in the file at `path`; nothing when it cannot be read or is not such a file.
inline std::optional<TensorFile> readTensorFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::int64_t rank = 0;
  if (!file.read(reinterpret_cast<char*>(&rank), sizeof rank) || rank < 1 || rank > 8) {
    return std::nullopt;
  }
  TensorFile tensor;
  tensor.shape.resize(static_cast<std::size_t>(rank));
  if (!file.read(reinterpret_cast<char*>(tensor.shape.data()), rank * 8)) return std::nullopt;
  std::int64_t count = 1;
  for (std::int64_t side : tensor.shape) {
    if (side < 1 || side > (std::int64_t{1} << 20)) return std::nullopt;
    count *= side;
    if (count > (std::int64_t{1} << 30)) return std::nullopt;
  }
  tensor.values.resize(static_cast<std::size_t>(count));
  if (!file.read(reinterpret_cast<char*>(tensor.values.data()), count * 4)) return std::nullopt;
  return tensor;
}

}  // namespace wintext::bench
