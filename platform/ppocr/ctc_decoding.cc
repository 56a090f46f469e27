#include "platform/ppocr/ctc_decoding.h"

#include <algorithm>

namespace wintext {

std::vector<DecodedCharacter> decodeGreedy(const float* probabilities, int steps, int classes) {
  std::vector<DecodedCharacter> characters;
  int previous = 0;
  for (int step = 0; step < steps; ++step) {
    const float* row = probabilities + static_cast<long>(step) * classes;
    const int best = static_cast<int>(std::max_element(row, row + classes) - row);
    if (best != 0 && best == previous) {
      DecodedCharacter& current = characters.back();
      current.lastStep = step;
      current.probability = std::max(current.probability, row[best]);
    } else if (best != 0) {
      characters.push_back({best, step, step, row[best]});
    }
    previous = best;
  }
  return characters;
}

}  // namespace wintext
