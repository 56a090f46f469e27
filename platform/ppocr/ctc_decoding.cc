#include "platform/ppocr/ctc_decoding.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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

/// Gives `character` the best other class of `row`, the step where its class peaked.
void readRunnerUp(DecodedCharacter& character, const float* row, int classes) {
  character.runnerUpIndex = bestOtherThan(row, classes, character.classIndex);
  character.runnerUpProbability = character.runnerUpIndex != 0 ? row[character.runnerUpIndex] : 0;
}

/// A prefix of the search: its characters with the steps of the most probable path that made it,
/// and the probability of all its paths that end in a blank and in its last character. The
/// probabilities are scaled alike at each step, so only their ratios mean anything.
struct Prefix {
  std::vector<DecodedCharacter> characters;
  double endingInBlank = 0;
  double endingInCharacter = 0;
  /// The probability of the path `characters` came from: the best contribution so far.
  double bestPath = 0;

  double total() const { return endingInBlank + endingInCharacter; }
};

bool sameLabels(const std::vector<DecodedCharacter>& a, const std::vector<DecodedCharacter>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const DecodedCharacter& x, const DecodedCharacter& y) {
                      return x.classIndex == y.classIndex;
                    });
}

/// The prefix of `prefixes` with the labels of `characters`, made where there is none yet.
Prefix& prefixWith(std::vector<Prefix>& prefixes, const std::vector<DecodedCharacter>& characters) {
  for (Prefix& prefix : prefixes) {
    if (sameLabels(prefix.characters, characters)) return prefix;
  }
  prefixes.push_back({characters, 0, 0, 0});
  return prefixes.back();
}

/// Adds paths of probability `mass` to `prefix`, the best of them of probability `bestPath`; its
/// characters become `characters` where that path is the most probable to reach it.
void addPaths(Prefix& prefix, double mass, double bestPath, bool endsInBlank,
              const std::vector<DecodedCharacter>& characters) {
  (endsInBlank ? prefix.endingInBlank : prefix.endingInCharacter) += mass;
  if (bestPath > prefix.bestPath) {
    prefix.bestPath = bestPath;
    prefix.characters = characters;
  }
}

/// The classes a step offers: the blank and the characters that reached kLeastCandidate, or the
/// best class alone where it leaves less than that to all the others.
void candidatesOf(const float* row, int classes, std::vector<int>& candidates) {
  candidates.clear();
  const int best = firstLargest(row, classes);
  if (!(row[best] < 1 - kLeastCandidate)) {
    candidates.push_back(best);
    return;
  }
  for (int c = 0; c < classes; ++c) {
    if (row[c] >= kLeastCandidate) candidates.push_back(c);
  }
  if (candidates.empty()) candidates.push_back(best);
  // A step the model spreads over many classes (noise read as text) would multiply the prefixes
  // to follow: the likeliest few are kept.
  if (candidates.size() > static_cast<std::size_t>(kMostCandidates)) {
    std::partial_sort(candidates.begin(), candidates.begin() + kMostCandidates, candidates.end(),
                      [&](int a, int b) { return row[a] > row[b]; });
    candidates.resize(kMostCandidates);
  }
}

}  // namespace

std::vector<DecodedCharacter> decodePrefixSearch(const float* probabilities, int steps, int classes,
                                                 int beamWidth) {
  std::vector<Prefix> beam = {{{}, 1, 0, 1}};
  std::vector<Prefix> next;
  std::vector<int> candidates;
  std::vector<DecodedCharacter> extended;
  for (int step = 0; step < steps; ++step) {
    const float* row = probabilities + static_cast<long>(step) * classes;
    candidatesOf(row, classes, candidates);
    next.clear();
    for (const Prefix& prefix : beam) {
      for (const int c : candidates) {
        const double p = std::isnan(row[c]) ? 0.0 : row[c];
        if (c == 0) {
          addPaths(prefixWith(next, prefix.characters), prefix.total() * p, prefix.bestPath * p,
                   true, prefix.characters);
          continue;
        }
        const bool repeat = !prefix.characters.empty() && prefix.characters.back().classIndex == c;
        if (repeat) {
          // The same character goes on; only after a blank does it start another.
          extended = prefix.characters;
          DecodedCharacter& last = extended.back();
          last.lastStep = step;
          last.probability = std::max(last.probability, static_cast<float>(p));
          addPaths(prefixWith(next, extended), prefix.endingInCharacter * p, prefix.bestPath * p,
                   false, extended);
          if (prefix.endingInBlank == 0) continue;
        }
        extended = prefix.characters;
        extended.push_back({c, step, step, static_cast<float>(p)});
        addPaths(prefixWith(next, extended), (repeat ? prefix.endingInBlank : prefix.total()) * p,
                 prefix.bestPath * p, false, extended);
      }
    }
    std::sort(next.begin(), next.end(),
              [](const Prefix& a, const Prefix& b) { return a.total() > b.total(); });
    if (next.size() > static_cast<std::size_t>(beamWidth)) next.resize(beamWidth);
    // Scaled so that the best prefix holds 1: long lines would underflow otherwise.
    const double scale = next.front().total() > 0 ? next.front().total() : 1;
    for (Prefix& prefix : next) {
      prefix.endingInBlank /= scale;
      prefix.endingInCharacter /= scale;
      prefix.bestPath /= scale;
    }
    std::swap(beam, next);
  }
  std::vector<DecodedCharacter> characters = std::move(beam.front().characters);
  for (DecodedCharacter& character : characters) {
    // The peak step: where the class reached the character's probability.
    int peak = character.firstStep;
    for (int step = character.firstStep; step <= character.lastStep; ++step) {
      if (probabilities[static_cast<long>(step) * classes + character.classIndex] ==
          character.probability) {
        peak = step;
        break;
      }
    }
    readRunnerUp(character, probabilities + static_cast<long>(peak) * classes, classes);
  }
  return characters;
}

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
    readRunnerUp(characters[i], probabilities + static_cast<long>(peakSteps[i]) * classes, classes);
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
