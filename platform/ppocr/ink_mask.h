#pragma once

#include <opencv2/core.hpp>

namespace wintext {

/// The commonest grey level of an 8-bit, one-channel picture: its background.
int commonestLevel(const cv::Mat& grey);

/// 255 where `grey` differs from `background` by at least `share` of the largest difference in the
/// picture, and never by less than kMinInkContrast; 0 elsewhere. Works whatever the polarity.
cv::Mat inkAgainst(const cv::Mat& grey, int background, double share);

/// Differences smaller than this are never ink: the noise of gradients and compression stays out
/// even in a picture whose largest difference is small.
inline constexpr int kMinInkContrast = 24;

}  // namespace wintext
