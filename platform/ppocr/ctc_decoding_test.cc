#include "platform/ppocr/ctc_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace wintext {
namespace {

/// Probabilities where each step puts `winner` on the given class and spreads the rest evenly.
std::vector<float> stepsWinning(const std::vector<int>& winners, int classes, float winner = 0.9f) {
  std::vector<float> table;
  for (int best : winners) {
    for (int c = 0; c < classes; ++c) {
      table.push_back(c == best ? winner : (1 - winner) / static_cast<float>(classes - 1));
    }
  }
  return table;
}

/// Each character's class.
std::vector<int> classesOf(const std::vector<DecodedCharacter>& characters) {
  std::vector<int> classes;
  for (const DecodedCharacter& c : characters) classes.push_back(c.classIndex);
  return classes;
}

/// Each character's steps: first and last.
std::vector<std::pair<int, int>> stepsOf(const std::vector<DecodedCharacter>& characters) {
  std::vector<std::pair<int, int>> steps;
  for (const DecodedCharacter& c : characters) steps.emplace_back(c.firstStep, c.lastStep);
  return steps;
}

TEST(DecodeGreedy, CollapsesRunsDropsBlanksAndKeepsStepRanges) {
  // blank, a a, blank, b, b(blank between) ... : "a", "b", "b"
  const std::vector<int> winners = {0, 1, 1, 0, 2, 0, 2, 2, 0};
  const std::vector<float> table = stepsWinning(winners, 3);
  const std::vector<DecodedCharacter> decoded = decodeGreedy(table.data(), 9, 3);
  ASSERT_EQ(classesOf(decoded), (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(stepsOf(decoded), (std::vector<std::pair<int, int>>{{1, 2}, {4, 4}, {6, 7}}));
  EXPECT_NEAR(decoded[2].probability, 0.9f, 1e-6);
  EXPECT_NEAR(decoded[0].probability, 0.9f, 1e-6);
}

TEST(DecodePrefixSearch, TakesTheLabellingWithTheMostProbabilityOverAllItsPaths) {
  // The steps of "ffl" at 10 px: "f", then "f" 0.454 against "i" 0.363, "l" 0.658 against "i"
  // 0.328, "l". The best single path reads "ffll" ("fl"); the paths through "fil" hold more.
  constexpr int kClasses = 4;
  constexpr int kF = 1, kI = 2, kL = 3;
  const std::vector<float> table = {
      0.0f,   1.0f,   0.0f,   0.0f,    // f
      0.168f, 0.454f, 0.363f, 0.015f,  // f or i
      0.014f, 0.0f,   0.328f, 0.658f,  // l or i
      0.021f, 0.0f,   0.033f, 0.946f,  // l
  };
  EXPECT_EQ(classesOf(decodeGreedy(table.data(), 4, kClasses)), (std::vector<int>{kF, kL}));
  const std::vector<DecodedCharacter> decoded = decodePrefixSearch(table.data(), 4, kClasses);
  ASSERT_EQ(classesOf(decoded), (std::vector<int>{kF, kI, kL}));
  // Each character keeps the steps of the best path through its labelling, its surest
  // probability there and the runner-up at that step.
  EXPECT_EQ(stepsOf(decoded), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 3}}));
  EXPECT_NEAR(decoded[1].probability, 0.363f, 1e-6);
  EXPECT_EQ(decoded[1].runnerUpIndex, kF);
  EXPECT_NEAR(decoded[2].probability, 0.946f, 1e-6);
  EXPECT_EQ(decoded[2].runnerUpIndex, kI);
}

TEST(DecodePrefixSearch, ReadsAsGreedyDecodingWhereEveryStepIsSure) {
  // A blank between two runs of one class keeps them two characters; empty and all-blank tables
  // read nothing.
  const std::vector<int> winners = {0, 1, 1, 0, 2, 0, 2, 2, 0};
  const std::vector<float> table = stepsWinning(winners, 3, 0.98f);
  const std::vector<DecodedCharacter> greedy = decodeGreedy(table.data(), 9, 3);
  const std::vector<DecodedCharacter> searched = decodePrefixSearch(table.data(), 9, 3);
  ASSERT_EQ(classesOf(searched), classesOf(greedy));
  EXPECT_EQ(stepsOf(searched), stepsOf(greedy));
  for (std::size_t i = 0; i < greedy.size(); ++i) {
    EXPECT_FLOAT_EQ(searched[i].probability, greedy[i].probability);
    EXPECT_EQ(searched[i].runnerUpIndex, greedy[i].runnerUpIndex);
  }
  const std::vector<float> blanks = stepsWinning({0, 0, 0}, 4);
  EXPECT_TRUE(decodePrefixSearch(blanks.data(), 3, 4).empty());
  EXPECT_TRUE(decodePrefixSearch(blanks.data(), 0, 4).empty());
}

TEST(DecodeGreedy, ARunTakesTheProbabilityOfItsSurestStep) {
  std::vector<float> table = stepsWinning({1, 1}, 6625, 0.6f);
  const std::vector<float> sure = stepsWinning({1}, 6625, 0.97f);
  std::copy(sure.begin(), sure.end(), table.begin() + 6625);
  const std::vector<DecodedCharacter> decoded = decodeGreedy(table.data(), 2, 6625);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_NEAR(decoded[0].probability, 0.97f, 1e-5);
}

TEST(DecodeGreedy, TheRunnerUpIsTheNextClassAtTheSurestStepBlankAside) {
  // "0" over two steps: at the first "O" is next, at the surer second the blank is, then "o".
  constexpr int kClasses = 6;
  constexpr int kZero = 1, kCapitalO = 2, kSmallO = 3;
  std::vector<float> table(2 * kClasses, 0.0f);
  table[kZero] = 0.6f;
  table[kCapitalO] = 0.3f;
  table[0] = 0.1f;
  table[kClasses + kZero] = 0.8f;
  table[kClasses + 0] = 0.15f;
  table[kClasses + kSmallO] = 0.05f;
  const std::vector<DecodedCharacter> decoded = decodeGreedy(table.data(), 2, kClasses);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].runnerUpIndex, kSmallO);
  EXPECT_NEAR(decoded[0].runnerUpProbability, 0.05f, 1e-6);

  // A model of one class besides the blank has no runner-up.
  const std::vector<float> lone = {0.1f, 0.9f};
  const std::vector<DecodedCharacter> alone = decodeGreedy(lone.data(), 1, 2);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].runnerUpIndex, 0);
  EXPECT_EQ(alone[0].runnerUpProbability, 0.0f);
}

TEST(DecodeNearMisses, RunsOfBlankStepsWhereOneOtherClassCameClose) {
  // Steps: "a" wins; blank with "b" at 0.4; blank with "b" at 0.35; blank with "c" at 0.2; blank
  // with "c" at 0.45; "b" wins (a character, not a near miss).
  constexpr int kClasses = 4;
  const std::vector<std::vector<float>> rows = {{0.1f, 0.9f, 0, 0},   {0.6f, 0, 0.4f, 0},
                                                {0.65f, 0, 0.35f, 0}, {0.8f, 0, 0, 0.2f},
                                                {0.55f, 0, 0, 0.45f}, {0.2f, 0, 0.8f, 0}};
  std::vector<float> table;
  for (const std::vector<float>& row : rows) table.insert(table.end(), row.begin(), row.end());
  const std::vector<DecodedCharacter> nearMisses =
      decodeNearMisses(table.data(), static_cast<int>(rows.size()), kClasses, 0.3f);
  ASSERT_EQ(nearMisses.size(), 2u);
  EXPECT_EQ(nearMisses[0].classIndex, 2);
  EXPECT_EQ(nearMisses[0].firstStep, 1);
  EXPECT_EQ(nearMisses[0].lastStep, 2);
  EXPECT_NEAR(nearMisses[0].probability, 0.4f, 1e-6);
  EXPECT_EQ(nearMisses[1].classIndex, 3);
  EXPECT_EQ(nearMisses[1].firstStep, 4);
  EXPECT_EQ(nearMisses[1].lastStep, 4);
  EXPECT_TRUE(
      decodeNearMisses(table.data(), static_cast<int>(rows.size()), kClasses, 0.5f).empty());
}

TEST(DecodeGreedy, NothingFromBlanksOrNoSteps) {
  const std::vector<float> blanks = stepsWinning({0, 0, 0}, 4);
  EXPECT_TRUE(decodeGreedy(blanks.data(), 3, 4).empty());
  EXPECT_TRUE(decodeGreedy(blanks.data(), 0, 4).empty());
}

TEST(DecodeGreedy, EachStepTakesTheFirstOfItsLargestClassesWhereverTheyAre) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int classes;
    float rest;
    std::vector<std::pair<int, float>> set;
  };
  const std::vector<Case> cases = {
      {"last class", 6625, 0.001f, {{6624, 0.5f}}},
      {"in the tail past whole blocks", 6625, 0.001f, {{6610, 0.5f}, {6620, 0.7f}}},
      {"ties keep the first", 6625, 0.001f, {{17, 0.5f}, {4000, 0.5f}, {6624, 0.5f}}},
      {"a tie with the first class", 6625, 0.001f, {{0, 0.5f}, {3, 0.5f}}},
      {"NaN is passed over", 6625, 0.001f, {{5, nan}, {9, 0.4f}, {6000, nan}}},
      {"NaN first is taken", 6625, 0.001f, {{0, nan}, {9, 0.4f}}},
      {"fewer classes than a block", 7, 0.001f, {{6, 0.9f}}},
      {"negative zero ties with zero", 40, -1.0f, {{3, -0.0f}, {38, 0.0f}}},
  };
  for (const Case& c : cases) {
    std::vector<float> row(c.classes, c.rest);
    for (const auto& [index, value] : c.set) row[index] = value;
    const int expected = static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin());
    const std::vector<DecodedCharacter> decoded = decodeGreedy(row.data(), 1, c.classes);
    const int got = decoded.empty() ? 0 : decoded[0].classIndex;
    EXPECT_EQ(got, expected) << c.name;
  }
}

}  // namespace
}  // namespace wintext
