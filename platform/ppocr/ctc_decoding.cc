#include "platform/ppocr/ctc_decoding.h"

#include <opencv2/core.hpp>

#include <algorithm>

namespace wintext {
namespace {

/// The softmax probability of the step's class `best`: 1 / Σ exp(score − best score).
float probabilityOf(const float* row, int classes, int best) {
  const cv::Mat scores(1, classes, CV_32F, const_cast<float*>(row));
  cv::Mat exponentials;
  cv::subtract(scores, row[best], exponentials);
  cv::exp(exponentials, exponentials);
  return static_cast<float>(1.0 / cv::sum(exponentials)[0]);
}

}  // namespace

std::vector<DecodedCharacter> decodeGreedy(const float* scores, int steps, int classes) {
  std::vector<DecodedCharacter> characters;
  int previous = 0;
  for (int step = 0; step < steps; ++step) {
    const float* row = scores + static_cast<long>(step) * classes;
    const int best = static_cast<int>(std::max_element(row, row + classes) - row);
    if (best != 0 && best == previous) {
      DecodedCharacter& current = characters.back();
      current.lastStep = step;
      current.probability = std::max(current.probability, probabilityOf(row, classes, best));
    } else if (best != 0) {
      characters.push_back({best, step, step, probabilityOf(row, classes, best)});
    }
    previous = best;
  }
  return characters;
}

}  // namespace wintext
