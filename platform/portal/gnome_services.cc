/*
 * Puts one shared PickedWindowSource behind the interfaces for listing windows, capturing them and
 * asking permission. Listing has the source take a picture and hold it; the capture that follows
 * hands out that same picture, so both speak of the same moment. This works only while the list
 * and the capture service are given the same source. A fixed window number ties the listed entry
 * to the capture filter.
 */
#include "platform/portal/gnome_services.h"

#include "platform/synchronous_capture_service.h"

namespace wintext {

namespace {

using portal::PickedWindowSource;

/// The picked window's number: outside X11's ids (below 0x20000000), like every compositor
/// window's, so that it never meets a window of XWayland.
constexpr std::uint32_t kPickedWindowNumber = 0x80000000u;

/// The owner name of a Shell application id: "org.example.Player.desktop" -> "org.example.Player".
std::string ownerOf(const std::string& applicationId) {
  constexpr std::string_view kSuffix = ".desktop";
  // The strict comparison leaves a bare ".desktop" whole, so that the owner does not become empty;
  // an id with no suffix, such as "window:7", also stays as it is.
  if (applicationId.size() > kSuffix.size() && applicationId.ends_with(kSuffix))
    return applicationId.substr(0, applicationId.size() - kSuffix.size());
  return applicationId;
}

class GnomeWindowList : public WindowList {
 public:
  explicit GnomeWindowList(std::shared_ptr<PickedWindowSource> source)
      : source_(std::move(source)) {}

  std::optional<nlohmann::json> copyWindowInfo() override {
    bool reachable = true;
    std::optional<PickedWindowSource::Look> look = source_->look(reachable);
    // Nothing tells the caller that the bus could not be asked, an empty list that there is no
    // window. A revoked selection still gives an entry: the source keeps the error, and the
    // capture reports it.
    if (!reachable) return std::nullopt;
    nlohmann::json list = nlohmann::json::array();
    if (!look) return list;
    list.push_back({{window_key::kOwnerName, ownerOf(look->applicationId)},
                    {window_key::kLayer, 0},
                    {window_key::kNumber, kPickedWindowNumber},
                    {window_key::kOwnerPid, 0},
                    {window_key::kBounds,
                     {{"x", 0}, {"y", 0}, {"width", look->width}, {"height", look->height}}},
                    {window_key::kOnScreen, true}});
    return list;
  }

 private:
  std::shared_ptr<PickedWindowSource> source_;
};

class PickedShareableWindow : public ShareableWindow {
 public:
  std::uint32_t windowID() const override { return kPickedWindowNumber; }
};

class GnomeCaptureService : public SynchronousCaptureService {
 public:
  explicit GnomeCaptureService(std::shared_ptr<PickedWindowSource> source)
      : source_(std::move(source)) {}

  bool isAvailable() override { return true; }

 protected:
  // Names the window without asking the source, so a window that is missing or gone shows up only
  // in capture.
  Result<ShareableWindows> shareableWindows() override {
    return ShareableWindows{std::make_shared<PickedShareableWindow>()};
  }

  Result<Image> capture(const ContentFilter& filter,
                        const StreamConfiguration& configuration) override {
    if (filter.window == nullptr || filter.window->windowID() != kPickedWindowNumber)
      return Error::failure("portal: not the picked window");
    // Spends the picture kept by the last listing; a second capture without a new listing starts a
    // cast of its own.
    Result<Image> picture = source_->takePicture();
    if (!picture) return picture;
    return atConfiguredSize(*picture, configuration);
  }

 private:
  std::shared_ptr<PickedWindowSource> source_;
};

class GnomePermission : public ScreenCapturePermission {
 public:
  explicit GnomePermission(std::shared_ptr<PickedWindowSource> source)
      : source_(std::move(source)) {}
  bool preflight() override { return source_->isGranted(); }
  bool request() override { return source_->pick(); }

 private:
  std::shared_ptr<PickedWindowSource> source_;
};

}  // namespace

std::unique_ptr<WindowList> makeGnomeWindowList(std::shared_ptr<PickedWindowSource> source) {
  return std::make_unique<GnomeWindowList>(std::move(source));
}

std::unique_ptr<CaptureService> makeGnomeCaptureService(
    std::shared_ptr<PickedWindowSource> source) {
  return std::make_unique<GnomeCaptureService>(std::move(source));
}

std::unique_ptr<ScreenCapturePermission> makeGnomePermission(
    std::shared_ptr<PickedWindowSource> source) {
  return std::make_unique<GnomePermission>(std::move(source));
}

}  // namespace wintext
