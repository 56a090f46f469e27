// Input far beyond any real use must meet bounded time and memory, or a clear error.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_process.h"

namespace wintext {
namespace {

using testing::programPath;
using testing::ProcessOutcome;
using testing::runProcess;
using testing::sourceFile;

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones and is inverted
// at the end. For "IEND" it gives 0xAE426082.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Unsigned, because a negative char would be sign-extended and disturb the upper 24 bits.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Always four characters, zero bytes included: 60000 is 0x0000EA60 and gives 00 00 EA 60.
std::string bigEndian(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

/// A PNG file that declares `width` × `height` pixels but holds almost no data.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
  // 8-bit RGB, no interlacing
  const std::string header =
      "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
  // The length 13 counts two 4-byte sizes and five further bytes. It leaves out the chunk type,
  // while the checksum covers type and data.
  return "\x89PNG\r\n\x1a\n" + bigEndian(13) + header + bigEndian(crc32(header)) + bigEndian(0) +
         "IEND" + bigEndian(crc32("IEND"));
}

// 60000 x 60000 is 3.6 billion pixels, or 10.8 GB as 8-bit RGB.
TEST(Limits, HugeImageFilesAreRefusedBeforeDecoding) {
  const std::string path = ::testing::TempDir() + "/huge.png";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // helper opens it.
  std::ofstream(path, std::ios::binary) << pngDeclaring(60000, 60000);
  auto start = std::chrono::steady_clock::now();
  ProcessOutcome outcome = runProcess({.arguments = {programPath("wintext"), "--image", path}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(outcome.out, "{\"error\":\"cannot read image\"}\n");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.err, "");
}

TEST(Limits, RegionListsBeyondAThousandRegionsAreRefused) {
  std::string many = "[";
  // Each round adds one region of four numbers and one entry of three. Only the former count
  // towards the limit: 2000 entries make 1000 regions.
  for (int i = 0; i < 1000; ++i) many += "[5000,5000,10,10],[1,2,3],";
  std::string tooMany = many + "[0,0,10,10]]";
  // Replaces the trailing comma, and must come after the copy above, which needs it.
  many.back() = ']';
  const std::string example = sourceFile("examples/player.png");

  ProcessOutcome allowed =
      runProcess({.arguments = {programPath("wintext"), "--image", example, "--regions", many}});
  EXPECT_EQ(allowed.exitStatus, 0);
  EXPECT_EQ(nlohmann::json::parse(allowed.out)["regions"].size(), 1000u);

  ProcessOutcome refused = runProcess(
      {.arguments = {programPath("wintext"), "--image", example, "--regions", tooMany}});
  EXPECT_EQ(refused.out,
            "{\"error\":\"FAILED: reading: too many regions (1001; at most 1000)\"}\n");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "");
}

}  // namespace
}  // namespace wintext
