#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace wintext {

/// One look of the detector at part of its canvas: `area` is what it is shown, `kept` the part of
/// `area` whose probabilities are kept. Both in canvas pixels.
struct DetectorTile {
  cv::Rect area;
  cv::Rect kept;

  bool operator==(const DetectorTile&) const = default;
};

/// How the detector looks at a picture: the picture scaled by `scale` (to `scaled`), with a margin
/// of background around it and its sides rounded up to the detector's stride, makes the canvas;
/// the detector is shown the canvas in tiles of one size. The tiles' kept parts cover the canvas
/// once: each tile overlaps its neighbours, and what a tile keeps ends in the middle of the
/// overlap, so that every probability comes from a tile that saw a margin of the picture around it.
/// A line across a seam is then one line in the map put together, neither lost nor found twice.
struct DetectorView {
  double scale = 1;
  cv::Size scaled;
  cv::Size canvas;
  std::vector<DetectorTile> tiles;

  /// The canvas's margin, in canvas pixels, left of and above the scaled picture.
  static constexpr int kMargin = 16;
  /// The detector's input sides must be multiples of this.
  static constexpr int kStride = 32;
};

/// The view of a picture of `pictureSize` pixels. One rule for every size: the picture is scaled
/// down until its longest side fits kWholeSide, but never below kFinestScale; a canvas of at most
/// kWholeArea pixels is shown whole, a larger one in as few tiles of at most kTileArea pixels as
/// cover it (the least area shown in all).
DetectorView detectorView(const cv::Size& pictureSize);

/// The longest side of the scaled picture when the whole picture is seen at once. At 960 the
/// 9-point text of a window captured at 2 pixels per point shrank below what the detector finds
/// reliably; 1280 keeps it and costs less than half again as much as 960.
inline constexpr int kWholeSide = 1280;

/// The smallest scale the detector sees a picture at: the scale a 2560-pixel window is seen at,
/// where the detector reads every line of the reading corpora's high-density windows (text down to
/// 9 points at 2 pixels per point). Seen smaller, the 28-pixel text of a 7680x4320 window (at 1/6)
/// is found but its boxes are off by several pixels, and most lines are misread. At 1/3 that window
/// read as well as at 1/2 (1 and 2 characters wrong of 2100) in 0.8 times the time, and at 1 no
/// worse (none wrong) in 3 times the time; but at 1/3 the 9-point text of a high-density window
/// shrinks to where the detector loses it (see kWholeSide). A scale chosen from the text's size
/// would need the text found first; this one holds for every text a whole window reads.
inline constexpr double kFinestScale = 0.5;

/// The most pixels the detector is shown at once when it sees a picture whole: the canvas of a
/// square picture whose side fits kWholeSide (1312 x 1312), so that every picture that fits
/// kWholeSide once scaled is seen whole, as it always was. A smaller limit (the canvas of a 2560 x
/// 1440 window, 1312 x 768) put 16:10 and 4:3 windows in tiles, and their whole-window readings
/// got worse (1024 x 640 windows at 1.75x: 1.56% -> 1.60% Latin CER, 3.27% -> 3.38% CJK). The
/// detector's working memory grows with the area it is shown (about 160 bytes a pixel, 275 MB
/// here). ONNX Runtime itself sets no limit: it ran the detector on inputs up to 3840 x 2176
/// (1.4 GB).
inline constexpr int kWholeArea = 1312 * 1312;

/// The most pixels of one tile. A picture that needs tiles weighs 130 MB and more itself (7680 x
/// 4320), and the detector's memory follows the tile's area: reading that picture in a helper of
/// its own peaked at 520 MB with tiles of a whole look's size (1088 x 832), 422 MB at half that
/// (608 x 832) and 348 MB at a quarter (544 x 480), against 400 MB allowed. The price is the
/// overlap shown twice: the detector is shown 14.1 million pixels of that picture in all instead
/// of 10.9 (8.5 in its canvas).
inline constexpr int kTileArea = 512 * 512;

/// How far neighbouring tiles overlap at least: each keeps its probabilities up to the middle,
/// where it still sees 64 canvas pixels of the picture beyond, several times the height of the
/// text the detector reads best.
inline constexpr int kTileOverlap = 128;

/// Whether a part of the canvas of `view` can be shown to the detector pixel for pixel as the whole
/// view shows it: the view is one tile (the part is cut from the whole picture scaled). Tiles of a
/// larger view each see their own part.
bool showsPartsExactly(const DetectorView& view);

/// The canvas pixels that show the picture's `area` (in the picture's pixels), within the canvas.
cv::Rect canvasArea(const DetectorView& view, const cv::Rect& area);

/// The part of the canvas to show the detector so that it sees `area` (canvas pixels) with
/// `context` canvas pixels around it: grown by `context`, its corners on the detector's stride so
/// that the part's grid is the whole canvas's, within the canvas.
cv::Rect canvasPart(const DetectorView& view, const cv::Rect& area, int context);

}  // namespace wintext
