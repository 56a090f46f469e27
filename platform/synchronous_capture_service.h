#pragma once

#include <string>

#include "platform/capture_service.h"
#include "platform/image_functions.h"

namespace wintext {

/// A capture service whose listing and capture are done before they return (a display
/// connection, a bus call): completions come on the calling thread. Backends fill in the two
/// blocking steps; filters take the window at one pixel per point.
class SynchronousCaptureService : public CaptureService {
 public:
  void getShareableContent(bool, bool, ContentHandler completion) final {
    completion(shareableWindows());
  }
  ContentFilter filterForWindow(std::shared_ptr<const ShareableWindow> window) final {
    return ContentFilter{std::move(window), 1.0f};
  }
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    ImageHandler completion) final {
    completion(capture(filter, configuration));
  }

 protected:
  /// Every window the service can capture now, or why none can be listed.
  virtual Result<ShareableWindows> shareableWindows() = 0;
  /// The image of the window `filter` names, at `configuration`'s size.
  virtual Result<Image> capture(const ContentFilter& filter,
                                const StreamConfiguration& configuration) = 0;

  /// `captured` at `configuration`'s size: as it is when it has that size (the window did not
  /// change size since it was listed), else scaled to it. Callers link the image backend.
  static Result<Image> atConfiguredSize(const Image& captured,
                                        const StreamConfiguration& configuration) {
    if (captured.width() == configuration.width && captured.height() == configuration.height)
      return captured;
    if (!isAllowedImageSize(configuration.width, configuration.height))
      return Error::failure("capture: size " + std::to_string(configuration.width) + "x" +
                            std::to_string(configuration.height) + " out of range");
    std::optional<Image> scaled =
        scaleImage(captured, int(configuration.width), int(configuration.height));
    if (!scaled) return Error::failure("capture: cannot scale the window image");
    return *scaled;
  }
};

}  // namespace wintext
