#pragma once

#include <utility>
#include <vector>

#include "platform/ppocr/line_ink.h"

namespace wintext {

/// The column ranges [begin, end) in which to read a line picture whose ink is `ink`, each at most
/// `maxWidth` columns wide, together covering the whole picture. The recogniser squeezes wider
/// pictures and then misreads them ("qui qqqqqqqa"), so long lines are read in pieces, cut in the
/// middle of ink-free runs so that no character is cut: the widest run in the second half of each
/// piece's allowance (the rightmost of equal ones), or the allowance's end when the ink leaves no
/// gap there. One range when the picture is no wider than `maxWidth`.
std::vector<std::pair<int, int>> linePieces(const LineInk& ink, int maxWidth);

}  // namespace wintext
