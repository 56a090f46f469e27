#pragma once

#include <vector>

namespace wintext {

/// One character of a greedy CTC decoding: the class that won a run of time steps.
struct DecodedCharacter {
  /// The class index (never 0, the blank).
  int classIndex = 0;
  /// The first and last time step of the run, inclusive.
  int firstStep = 0;
  int lastStep = 0;
  /// The highest probability the class had over the run, 0 to 1.
  float probability = 0;
  /// The class the model rated next at the step where `probability` was reached, the blank aside,
  /// and its probability there: what the character looked like besides ("O" beside "0"). 0 when
  /// there is no other class.
  int runnerUpIndex = 0;
  float runnerUpProbability = 0;
};

/// Greedy CTC decoding of `steps` × `classes` probabilities (row-major, one row per time step; the
/// recognition model's output after its softmax): the best class of each step, runs of one class
/// collapsed into one character, the blank class 0 dropped. A blank between two runs of one class
/// keeps them two characters ("ll"). Each character carries its runner-up.
std::vector<DecodedCharacter> decodeGreedy(const float* probabilities, int steps, int classes);

/// The characters the model nearly read in the same probabilities: runs of time steps that the
/// blank won where one other class, the same over the run, reached `least`. Each is a character of
/// that class with its highest probability over the run (no runner-up). Each step's probabilities
/// sum to 1, as after the model's softmax.
std::vector<DecodedCharacter> decodeNearMisses(const float* probabilities, int steps, int classes,
                                               float least);

}  // namespace wintext
