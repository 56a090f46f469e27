#include "platform/ppocr/detector_view.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(DetectorView, ScalesDownToTheWholeSideButNoFurtherThanTheFinestScale) {
  struct Case {
    cv::Size picture;
    double scale;
    cv::Size canvas;
    std::size_t tiles;
    cv::Size tile;
  } cases[] = {
      // Seen whole, as before: small pictures at their size, up to 2560 pixels scaled to 1280,
      // whatever their shape.
      {{640, 360}, 1, {672, 416}, 1, {672, 416}},
      {{1280, 720}, 1, {1312, 768}, 1, {1312, 768}},
      {{2560, 1440}, 0.5, {1312, 768}, 1, {1312, 768}},
      {{1440, 2560}, 0.5, {768, 1312}, 1, {768, 1312}},
      {{1, 1}, 1, {64, 64}, 1, {64, 64}},
      {{1792, 1120}, 1280.0 / 1792, {1312, 832}, 1, {1312, 832}},
      {{2560, 2560}, 0.5, {1312, 1312}, 1, {1312, 1312}},
      // Larger: at the finest scale, in tiles.
      {{3840, 2160}, 0.5, {1952, 1120}, 15, {512, 480}},
      {{7680, 4320}, 0.5, {3872, 2208}, 54, {544, 480}},
      // A long line: one tile as long as it fits the area, then several along it.
      {{9500, 60}, 0.5, {4800, 64}, 1, {4800, 64}},
      {{32768, 80}, 0.5, {16416, 96}, 1, {16416, 96}},
      {{65536, 80}, 0.5, {32800, 96}, 14, {2464, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.picture));
    const DetectorView view = detectorView(c.picture);
    EXPECT_DOUBLE_EQ(view.scale, c.scale);
    EXPECT_EQ(view.canvas, c.canvas);
    ASSERT_EQ(view.tiles.size(), c.tiles);
    EXPECT_EQ(view.tiles[0].area.size(), c.tile);
  }
}

TEST(DetectorView, TilesOverlapAndKeepEveryCanvasPixelOnceAwayFromTheirInnerEdges) {
  for (const cv::Size picture :
       {cv::Size(2560, 1440), cv::Size(3000, 1800), cv::Size(3840, 2160), cv::Size(7680, 4320),
        cv::Size(4321, 7681), cv::Size(32768, 80), cv::Size(20000, 20000)}) {
    SCOPED_TRACE(::testing::PrintToString(picture));
    const DetectorView view = detectorView(picture);
    const cv::Rect canvas(cv::Point(0, 0), view.canvas);
    cv::Mat kept = cv::Mat::zeros(view.canvas, CV_8U);
    for (const DetectorTile& tile : view.tiles) {
      EXPECT_EQ(tile.area.size(), view.tiles[0].area.size());
      EXPECT_LE(tile.area.area(), view.tiles.size() == 1 ? kWholeArea : kTileArea);
      EXPECT_EQ(tile.area.width % DetectorView::kStride, 0);
      EXPECT_EQ(tile.area.height % DetectorView::kStride, 0);
      EXPECT_EQ(tile.area & canvas, tile.area);
      EXPECT_EQ(tile.kept & tile.area, tile.kept);
      // Where a tile's edge is inside the canvas, what it keeps stays half the overlap away.
      const int context = kTileOverlap / 2;
      if (tile.area.x > 0) {
        EXPECT_GE(tile.kept.x - tile.area.x, context);
      }
      if (tile.area.y > 0) {
        EXPECT_GE(tile.kept.y - tile.area.y, context);
      }
      if (tile.area.br().x < canvas.width) {
        EXPECT_GE(tile.area.br().x - tile.kept.br().x, context);
      }
      if (tile.area.br().y < canvas.height) {
        EXPECT_GE(tile.area.br().y - tile.kept.br().y, context);
      }
      kept(tile.kept) += 1;
    }
    double least = 0, most = 0;
    cv::minMaxLoc(kept, &least, &most);
    EXPECT_EQ(least, 1);
    EXPECT_EQ(most, 1);
  }
}

}  // namespace
}  // namespace wintext
