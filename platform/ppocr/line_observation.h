#pragma once

#include <opencv2/core.hpp>

#include <memory>

#include "platform/ppocr/line_layout.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// A laid-out line as an observation of an image of `imageSize` pixels, with one candidate. The
/// line picture sat at `lineBox` in that image. The line's box is the box around its characters'
/// ink (the line picture's box when it has none); a range's box is the box around the ink of the
/// characters in it.
std::shared_ptr<const TextObservation> makeLineObservation(LaidOutLine line,
                                                           const cv::Rect& lineBox,
                                                           const cv::Size& imageSize);

}  // namespace wintext
