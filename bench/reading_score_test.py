#!/usr/bin/env python3
"""Checks of the reading benchmark's scoring: joining and word-to-field assignment."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from reading_score import Score, assign, join, score_window  # noqa: E402


class JoinTest(unittest.TestCase):
    def test_spaces_only_where_a_latin_side_meets(self):
        cases = [
            (["派对", "精选"], "派对精选"),
            (["吴诗涵", "&", "Theo"], "吴诗涵 & Theo"),
            (["Lost in", "东京", "Remix 2024"], "Lost in 东京 Remix 2024"),
            (["（DJ版）", "夜空"], "（DJ版）夜空"),
            (["  Warm   Up ", "", "暖场"], "Warm Up 暖场"),
        ]
        for pieces, joined in cases:
            self.assertEqual(join(pieces), joined)


class AssignTest(unittest.TestCase):
    FIELDS = [[0, 0, 200, 20], [600, 0, 100, 20], [0, 30, 200, 40]]

    def test_words_go_to_the_field_holding_their_centre_in_reading_order(self):
        words = [
            (650, 2, 40, 14, "128.00"),   # far right on the same row: its own field
            (60, 1, 50, 14, "Theo"),      # a little higher than its neighbours, still one line
            (0, 2, 40, 14, "吴诗涵"),
            (45, 2, 10, 14, "&"),
            (0, 52, 30, 14, "精选"),      # second line of a two-line field
            (0, 32, 30, 14, "派对"),
            (190, 5, 30, 14, "x"),        # centre at 205: between the fields
        ]
        texts, stray = assign(words, self.FIELDS)
        self.assertEqual(texts, ["吴诗涵 & Theo", "128.00", "派对精选"])
        self.assertEqual(stray, ["x"])

    def test_stray_words_count_as_insertions_of_their_class_and_empty_fields_as_deletions(self):
        score = Score()
        words = [(0, 2, 40, 14, "Deck"), (300, 2, 30, 14, "噪"), (300, 40, 30, 14, "ab")]
        score_window(score, words, self.FIELDS, ["Deck", "9A", "派对\n精选"])
        self.assertEqual(score.errors, {"Latin": 2 + 2, "CJK": 4 + 1})
        self.assertEqual(score.chars, {"Latin": 4 + 2, "CJK": 4})
        self.assertEqual((score.empty, score.stray_words), (2, 2))


if __name__ == "__main__":
    unittest.main()
