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

/// CTC decoding of the same probabilities by a prefix beam search: the labelling (characters in
/// order) the model gives the most probability over all the ways of aligning it with the steps,
/// where greedy decoding takes the one most probable alignment. They differ where a step is torn
/// between a character and the one before it: "f" 0.45, "i" 0.36 after an "f" step reads "ff"
/// collapsed into "f" by the best alignment, while the paths through "fi" hold more in all
/// ("Fulfl" for "Fulfil" at 10 px). Each step offers the classes that reached kLeastCandidate
/// there, kMostCandidates at most (the best alone where it reached 1 - kLeastCandidate, as most
/// steps do), and the
/// `beamWidth` most probable prefixes are kept. Each character's steps are those of the most
/// probable path that made its prefix, its probability the highest its class reached there and
/// its runner-up read at that step, as decodeGreedy gives them; where every step offers one class,
/// the two decodings are the same.
std::vector<DecodedCharacter> decodePrefixSearch(const float* probabilities, int steps, int classes,
                                                 int beamWidth = 8);

/// The least probability a class needs at a step to be followed by the prefix search, and the
/// most classes a step offers (its likeliest): a line of 160 steps each spread over 19 classes
/// took 71 ms to search with all of them, 1.4 ms with the likeliest four.
inline constexpr float kLeastCandidate = 0.05F;
inline constexpr int kMostCandidates = 4;

/// The characters the model nearly read in the same probabilities: runs of time steps that the
/// blank won where one other class, the same over the run, reached `least`. Each is a character of
/// that class with its highest probability over the run (no runner-up). Each step's probabilities
/// sum to 1, as after the model's softmax.
std::vector<DecodedCharacter> decodeNearMisses(const float* probabilities, int steps, int classes,
                                               float least);

}  // namespace wintext
