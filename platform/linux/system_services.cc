// The Linux build: windows and capture through X11, and in a Wayland session through the
// compositor too; recognition by PP-OCR and Tesseract, images through Leptonica, application facts
// from /proc and the package database.

#include "platform/system_services.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/linux/merged_capture_service.h"
#include "platform/linux/merged_window_list.h"
#include "platform/linux/proc_application_directory.h"
#include "platform/linux/recognizer_router.h"
#include "platform/portal/gnome_services.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/ppocr_recognizer.h"
#include "platform/reuse/reusing_recognizer.h"
#include "platform/tesseract/tesseract_recognizer.h"
#include "platform/wayland/kwin_services.h"
#include "platform/x11/x11_services.h"

namespace wintext {

namespace {

bool inWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && *display != '\0';
}

/// GNOME is recognised by `XDG_CURRENT_DESKTOP` (a colon-separated list that names "GNOME" in
/// GNOME's sessions and in those of desktops built on it) rather than by the Shell's bus name:
/// the ScreenCast portal picks GNOME's backend by the same variable, so the portal path is taken
/// exactly when the portal will serve it, and the choice does not hang on whether the Shell is up
/// at the moment the helper starts.
bool inGnomeSession() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  std::stringstream list(desktops);
  for (std::string desktop; std::getline(list, desktop, ':');)
    if (desktop == "GNOME") return true;
  return false;
}

/// How long a PipeWire stream of the portal may take to deliver its first picture: some 0.1 s as
/// a rule, a second or two on a machine under load.
constexpr std::chrono::seconds kFirstPictureTimeout{3};

/// In a Wayland session: KWin's authorisation while KWin runs (it covers every window, X11 ones
/// included), else the X11 check of XWayland's display.
class WaylandSessionPermission : public ScreenCapturePermission {
 public:
  bool preflight() override { return kwinIsRunning() ? kwin_->preflight() : x11_->preflight(); }
  bool request() override { return kwinIsRunning() ? kwin_->request() : x11_->request(); }

 private:
  std::unique_ptr<ScreenCapturePermission> kwin_ = makeKWinPermission();
  std::unique_ptr<ScreenCapturePermission> x11_ = makeX11Permission();
};

/// The windows of the compositor and of its XWayland (through the X11 backend, as in an X11
/// session), the compositor's first. X11 window ids and the compositor's window numbers never meet.
void mergeWithXWayland(SystemServices& services, std::unique_ptr<WindowList> compositorList,
                       std::unique_ptr<CaptureService> compositorCapture) {
  std::vector<std::unique_ptr<WindowList>> lists;
  lists.push_back(std::move(compositorList));
  lists.push_back(makeX11WindowList());
  services.windowList = std::make_unique<MergedWindowList>(std::move(lists));
  std::vector<std::unique_ptr<CaptureService>> capture;
  capture.push_back(std::move(compositorCapture));
  capture.push_back(makeX11CaptureService());
  services.captureService = std::make_unique<MergedCaptureService>(std::move(capture));
}

/// Any other Wayland session (KDE Plasma; wlroots, whose windows no program can capture alone):
/// KWin's windows while KWin runs, and XWayland's.
void chooseKdeSessionBackends(SystemServices& services) {
  auto numbers = std::make_shared<wayland::KWinWindowNumbers>();
  mergeWithXWayland(services, makeKWinWindowList(numbers), makeKWinCaptureService(numbers));
  services.permission = std::make_unique<WaylandSessionPermission>();
}

/// In GNOME no program may list the compositor's windows: its part is the window the user picked
/// in the ScreenCast portal's picker, beside XWayland's windows. The portal's grant answers
/// `access`, as KWin's authorisation does in a KDE session.
void chooseGnomeSessionBackends(SystemServices& services) {
  auto source = std::make_shared<portal::PickedWindowSource>(portal::PickedWindowFile::forUser(),
                                                             kFirstPictureTimeout);
  std::vector<std::unique_ptr<WindowList>> lists;
  lists.push_back(makeGnomeWindowList(source));
  lists.push_back(makeX11WindowList());
  services.windowList = std::make_unique<MergedWindowList>(std::move(lists));
  std::vector<std::unique_ptr<CaptureService>> capture;
  capture.push_back(makeGnomeCaptureService(source));
  capture.push_back(makeX11CaptureService());
  services.captureService = std::make_unique<MergedCaptureService>(std::move(capture));
  services.permission = makeGnomePermission(source);
}

}  // namespace

LegacyWindowImageFunction lookupLegacyWindowImage() {
  return &createX11WindowImage;
}

std::unique_ptr<TextRecognizer> makeTextRecognizer() {
  return std::make_unique<ReusingRecognizer>(std::make_unique<RecognizerRouter>(
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kDefaultLineMemory,
                          std::make_unique<TesseractRecognizer>()),
      std::make_unique<TesseractRecognizer>()));
}

std::unique_ptr<TextRecognizer> makeTextRecognizerWithoutReuse() {
  return std::make_unique<RecognizerRouter>(
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kNoLineMemory,
                          std::make_unique<TesseractRecognizer>()),
      std::make_unique<TesseractRecognizer>());
}

SystemServices makeSystemServices() {
  SystemServices services;
  if (inWaylandSession() && inGnomeSession()) {
    chooseGnomeSessionBackends(services);
  } else if (inWaylandSession()) {
    chooseKdeSessionBackends(services);
  } else {
    services.windowList = makeX11WindowList();
    services.permission = makeX11Permission();
    services.captureService = makeX11CaptureService();
  }
  services.applications = makeProcApplicationDirectory();
  services.recognizer = makeTextRecognizer();
  return services;
}

}  // namespace wintext
