#include "platform/ppocr/ctc_decoding.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wintext {
namespace {

/// The index of the first largest of `count` values, NaN never taken unless it comes first: what
/// std::max_element gives. A step's row holds thousands of classes and every row is scanned, so the
/// largest value is found four lanes at a time and then looked up.
int firstLargest(const float* values, int count) {
  if (count <= 0 || std::isnan(values[0])) return 0;
  int i = 0;
  float largest = values[0];
#if CV_SIMD128
  constexpr int kLanes = cv::v_float32x4::nlanes;
  if (count >= 4 * kLanes) {
    // The running maxima start below every value and stay numbers: the comparison keeps the
    // running maximum wherever a value is NaN.
    const cv::v_float32x4 lowest = cv::v_setall_f32(-std::numeric_limits<float>::infinity());
    cv::v_float32x4 lanes[4] = {lowest, lowest, lowest, lowest};
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
      for (int k = 0; k < 4; ++k) {
        const cv::v_float32x4 next = cv::v_load(values + i + k * kLanes);
        lanes[k] = cv::v_select(next > lanes[k], next, lanes[k]);
      }
    }
    largest = std::max(largest, cv::v_reduce_max(cv::v_max(cv::v_max(lanes[0], lanes[1]),
                                                           cv::v_max(lanes[2], lanes[3]))));
  }
#endif
  for (; i < count; ++i) largest = values[i] > largest ? values[i] : largest;
  return static_cast<int>(std::find(values, values + count, largest) - values);
}

/// The best class of `row` other than the blank and `excluded`; 0 when there is none.
int bestOtherThan(const float* row, int classes, int excluded) {
  int best = 0;
  for (int c = 1; c < classes; ++c) {
    if (c != excluded && !std::isnan(row[c]) && (best == 0 || row[c] > row[best])) best = c;
  }
  return best;
}

}  // namespace

std::vector<DecodedCharacter> decodeGreedy(const float* probabilities, int steps, int classes) {
  std::vector<DecodedCharacter> characters;
  // The step where each character's class peaked, where its runner-up is read.
  std::vector<int> peakSteps;
  int previous = 0;
  for (int step = 0; step < steps; ++step) {
    const float* row = probabilities + static_cast<long>(step) * classes;
    const int best = firstLargest(row, classes);
    if (best != 0 && best == previous) {
      DecodedCharacter& current = characters.back();
      current.lastStep = step;
      if (row[best] > current.probability) {
        current.probability = row[best];
        peakSteps.back() = step;
      }
    } else if (best != 0) {
      characters.push_back({best, step, step, row[best]});
      peakSteps.push_back(step);
    }
    previous = best;
  }
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const float* row = probabilities + static_cast<long>(peakSteps[i]) * classes;
    DecodedCharacter& character = characters[i];
    character.runnerUpIndex = bestOtherThan(row, classes, character.classIndex);
    if (character.runnerUpIndex != 0) character.runnerUpProbability = row[character.runnerUpIndex];
  }
  return characters;
}

std::vector<DecodedCharacter> decodeNearMisses(const float* probabilities, int steps, int classes,
                                               float least) {
  std::vector<DecodedCharacter> nearMisses;
  int previous = 0;
  for (int step = 0; step < steps; ++step) {
    const float* row = probabilities + static_cast<long>(step) * classes;
    int nearMiss = 0;
    // A step's classes share what the blank leaves them: where it holds more than 1 - least, none
    // comes near, and most steps are such (the row need not be scanned). Elsewhere one scan finds
    // the best other class, and the blank won the step unless that class beat it (a tie goes to
    // the blank, as in decodeGreedy).
    if (row[0] <= 1 - least) {
      const int other = bestOtherThan(row, classes, 0);
      if (other != 0 && !(row[other] > row[0]) && row[other] >= least) nearMiss = other;
    }
    if (nearMiss != 0 && nearMiss == previous) {
      DecodedCharacter& current = nearMisses.back();
      current.lastStep = step;
      current.probability = std::max(current.probability, row[nearMiss]);
    } else if (nearMiss != 0) {
      nearMisses.push_back({nearMiss, step, step, row[nearMiss]});
    }
    previous = nearMiss;
  }
  return nearMisses;
}

}  // namespace wintext
