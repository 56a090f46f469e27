#pragma once

#include <memory>

#include "platform/app_info.h"
#include "platform/capture_service.h"
#include "platform/permission.h"
#include "platform/text_recognizer.h"
#include "platform/window_list.h"

namespace wintext {

/// The operating-system services of one process, as the chosen backend provides them.
struct SystemServices {
  std::unique_ptr<WindowList> windowList;
  std::unique_ptr<ScreenCapturePermission> permission;
  /// The newer capture road; null when the build has none.
  std::unique_ptr<CaptureService> captureService;
  std::unique_ptr<ApplicationDirectory> applications;
  std::unique_ptr<TextRecognizer> recognizer;
};

/// Looks up the legacy window-image entry point; null when the system has none. Cheap: connects to
/// nothing.
LegacyWindowImageFunction lookupLegacyWindowImage();

/// Makes the services of the backend this build was configured with. Cheap: connections to the
/// display and recogniser models are made when first needed.
SystemServices makeSystemServices();

/// Makes only the text recogniser (for runs that read image files). It reuses what it read in
/// pictures it has recently seen, pixel for pixel; the answers are the same either way.
std::unique_ptr<TextRecognizer> makeTextRecognizer();

/// The same recogniser reading every picture afresh: for measuring what recognition costs.
std::unique_ptr<TextRecognizer> makeTextRecognizerWithoutReuse();

}  // namespace wintext
