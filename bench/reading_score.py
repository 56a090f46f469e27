"""Scoring of the reading benchmark: what counts as the text of a region or a field, and how a
reading of a whole window is matched to the fields it holds. The same rules apply to every
recogniser.

Texts. Pieces of text (the lines of a region, the words of a field, the lines of a two-line field's
truth) are joined in reading order with no space between two CJK characters and one space otherwise;
then whitespace runs are collapsed to one space and the ends trimmed. CER is the edit distance
between the reading and the truth so normalised, divided by the truth's length; spaces a recogniser
adds or drops count like any other character. CJK means Chinese characters, CJK punctuation and
full-width forms (U+2E80 and above); a field is CJK when its truth holds one, Latin otherwise.

Whole windows. A reading of a whole image with no regions gives lines; a line with "words" gives
those words, a line without gives itself as one word. Each word goes to the first field whose
rectangle contains the centre of the word's box (edges included). A field's words are put in
reading order (lines top to bottom: a word whose vertical centre lies within the first box of the
line being built joins that line; each line left to right) and joined as above. A word whose centre
lies in no field is text where the picture has none: its characters count as insertions, added to
the errors of its own class (CJK when it holds a CJK character) but to no field.
"""

import re


def is_cjk(ch):
    return ord(ch) >= 0x2E80


def has_cjk(text):
    return any(is_cjk(ch) for ch in text)


def normalized(text):
    return " ".join(text.split())


def join(pieces):
    """Pieces joined in order: nothing between two CJK characters, a space otherwise."""
    joined = ""
    for piece in pieces:
        piece = normalized(piece)
        if not piece:
            continue
        if joined and not (is_cjk(joined[-1]) and is_cjk(piece[0])):
            joined += " "
        joined += piece
    return joined


def truth_text(truth):
    """A field's true text: its lines joined."""
    return join(truth.split("\n"))


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def without_spaces(text):
    return re.sub(r"\s+", "", text)


class Score:
    """Errors and exact matches of one recogniser, per class (Latin, CJK)."""

    KINDS = ("Latin", "CJK")

    def __init__(self):
        self.errors = dict.fromkeys(self.KINDS, 0)
        self.errors_no_spaces = dict.fromkeys(self.KINDS, 0)
        self.chars = dict.fromkeys(self.KINDS, 0)
        self.chars_no_spaces = dict.fromkeys(self.KINDS, 0)
        self.exact = dict.fromkeys(self.KINDS, 0)
        self.fields = dict.fromkeys(self.KINDS, 0)
        self.empty = 0
        self.stray_words = 0
        self.misses = []  # (label, truth, read)
        self.by_kind = {}  # field kind -> [fields, fields read wrongly]

    def add(self, truth, read, label="", kind=""):
        """One field (or region): `truth` as stored, `read` already joined; `kind` says what the
        field is (title, badge, ...), where the corpus tells."""
        truth, read, field_kind = truth_text(truth), normalized(read), kind
        kind = "CJK" if has_cjk(truth) else "Latin"
        distance = edit_distance(read, truth)
        self.errors[kind] += distance
        self.chars[kind] += len(truth)
        self.errors_no_spaces[kind] += edit_distance(without_spaces(read), without_spaces(truth))
        self.chars_no_spaces[kind] += len(without_spaces(truth))
        self.fields[kind] += 1
        self.exact[kind] += distance == 0
        self.empty += not read
        if distance:
            self.misses.append((label, truth, read))
        if field_kind:
            counts = self.by_kind.setdefault(field_kind, [0, 0])
            counts[0] += 1
            counts[1] += distance > 0

    def add_stray(self, word):
        """A word read where no field is: all its characters are insertions."""
        text = without_spaces(word)
        kind = "CJK" if has_cjk(text) else "Latin"
        self.errors[kind] += len(normalized(word))
        self.errors_no_spaces[kind] += len(text)
        self.stray_words += 1
        self.misses.append(("outside every field", "", normalized(word)))

    def cer(self, kind, spaces=True):
        errors = self.errors if spaces else self.errors_no_spaces
        chars = self.chars if spaces else self.chars_no_spaces
        return 100.0 * errors[kind] / max(1, chars[kind])

    def exact_rate(self, kind):
        return 100.0 * self.exact[kind] / max(1, self.fields[kind])


def region_text(records):
    """A region's reading: the text of its lines joined."""
    return join(record["t"] for record in records)


def words_of(records):
    """The words of a reading as (x, y, w, h, text); a line without words is one word."""
    words = []
    for record in records:
        for word in record.get("words") or [record]:
            words.append((word["x"], word["y"], word["w"], word["h"], word["t"]))
    return words


def contains(rect, x, y):
    rx, ry, rw, rh = rect
    return rx <= x <= rx + rw and ry <= y <= ry + rh


def in_reading_order(words):
    """Words grouped into lines top to bottom, each line left to right."""
    lines = []
    for word in sorted(words, key=lambda w: w[1] + w[3] / 2):
        centre = word[1] + word[3] / 2
        if lines and lines[-1][0][1] <= centre <= lines[-1][0][1] + lines[-1][0][3]:
            lines[-1].append(word)
        else:
            lines.append([word])
    return [word for line in lines for word in sorted(line, key=lambda w: w[0])]


def assign(words, rects):
    """The text read in each field, and the words that fall in no field."""
    per_field = [[] for _ in rects]
    stray = []
    for word in words:
        x, y, w, h, _ = word
        index = next((i for i, rect in enumerate(rects) if contains(rect, x + w / 2, y + h / 2)),
                     None)
        if index is None:
            stray.append(word[4])
        else:
            per_field[index].append(word)
    return [join(word[4] for word in in_reading_order(field)) for field in per_field], stray


def score_window(score, words, rects, truths, label=""):
    """Adds a whole-window reading (`words` as words_of gives them) to `score`."""
    texts, stray = assign(words, rects)
    for truth, text in zip(truths, texts):
        score.add(truth, text, label)
    for word in stray:
        score.add_stray(word)
