// wintext-overlay: pictures of what wintext sees, for people choosing region rectangles: a window
// or image file at region-unit scale under a labelled grid, optionally with the regions, line boxes
// and word boxes of a reading drawn on top.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "app/error_reply.h"
#include "app/helper.h"
#include "app/image_mode.h"
#include "app/reply_writer.h"
#include "app/request.h"
#include "overlay/command_line.h"
#include "overlay/overlay_picture.h"
#include "platform/image_functions.h"
#include "platform/system_services.h"
#include "window/capture_road.h"
#include "window/find_window.h"
#include "window/window_capture.h"

namespace wintext {
namespace {

// run() prints this text unchanged on standard output. The exit statuses listed in it are the
// numbers that the functions below hand to Messages::say, so the two have to change together.
constexpr const char* kHelp = R"(Usage: wintext-overlay --window OWNER [READING OPTIONS] OUT.png
  or:  wintext-overlay --image FILE [--scale N] [--regions JSON] [--fast] [--min-scale N] OUT.png
  or:  wintext-overlay --help | --version

Draws what wintext sees, for choosing region rectangles: the window that an "ocr" request for
OWNER would read (or an image file), at one pixel per region unit, under a light grid labelled
every 100 units, written as a PNG file.

When regions are read (always for --image; for --window when a reading option is given), each
region's rectangle (yellow, numbered in reply order), each line box (cyan) and each word box
(magenta) is drawn on top, and the reply wintext would give is printed on standard output: the
"ocr" reply for --window, the image mode's reply for --image.

Reading options:
  --regions JSON     regions [[x,y,w,h],...] in region units (default: the whole picture)
  --fast             the fast recognition level
  --min-scale N      wanted pixels per region unit; smaller cut-outs are enlarged (default 2)
  --languages LIST   recognition languages for --window, e.g. zh-Hans,en-US (the default)
  --read             read the whole window with no other reading option
  --scale N          image pixels per region unit for --image (default 2)

Exit status:
  0                    the picture was written
  1                    failure: no display, no such window, an image that cannot be read, a failed
                       reading, an output file that cannot be written
  2                    bad arguments

Environment:
  DISPLAY              the X display whose windows are pictured
  WINTEXT_MODEL_DIR    the folder of the PP-OCR models, looked up as wintext does

Examples:
  wintext-overlay --window Player window.png
                     the window an "ocr" request for "Player" would read, to choose regions on
  wintext-overlay --window Player --regions '[[10,10,300,36]]' read.png
                     the same with what wintext reads in that region drawn on top
  wintext-overlay --image shot.png --scale 2 --regions '[[10,40,200,22]]' read.png
                     the same for a screenshot taken at 2 pixels per point
)";

/// Our own messages go to the standard error we were given; the libraries' chatter (libxcb,
/// libpng, Tesseract) goes nowhere, as it does in the helper.
class Messages {
 public:
  // The given standard error is duplicated before descriptor 2 is pointed at /dev/null; the other
  // way round it would be lost. The lowest number allowed is 3, which keeps the copy off the
  // standard streams.
  Messages() {
    const int ours = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    stream_ = ours >= 0 ? ::fdopen(ours, "w") : nullptr;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without /dev/null the libraries' output stays visible, but our own messages still work.
    if (devNull < 0) return;
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
  }
  ~Messages() {
    if (stream_) std::fclose(stream_);
  }
  // A copy would close the same stream a second time.
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  /// Writes "wintext-overlay: TEXT" and returns `status`.
  int say(const std::string& text, int status) {
    if (stream_) {
      std::fprintf(stream_, "wintext-overlay: %s\n", text.c_str());
      // Flushed at once, since a stream from fdopen may be buffered when it leads to a file or a
      // pipe.
      std::fflush(stream_);
    }
    return status;
  }

 private:
  // Null when the duplicate could not be made; say() then prints nothing but still returns the
  // status.
  std::FILE* stream_ = nullptr;
};

// An empty DISPLAY counts as unset. Callers use this once a display check or a capture has failed,
// so a DISPLAY with a value is reported as one that cannot be captured.
std::string displayProblem() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no X display: $DISPLAY is not set";
  return std::string("cannot capture the screen of X display '") + display + "'";
}

std::string noWindow(const std::string& owner) {
  // The size is only wording here; the window is chosen elsewhere, so this text has to follow the
  // limits used there.
  return "no window of at least 300 x 200 points belongs to '" + owner + "'";
}

/// What to tell the person about a failed reading or capture, with the reply's own message.
std::string problemOf(const Error& error) {
  const std::string wire = errorText(error);
  switch (error.code()) {
    case ErrorCode::kWindowNotShareable:
      return "the window cannot be captured (" + wire + ")";
    case ErrorCode::kScreenRecordingPermission:
      return displayProblem() + " (" + wire + ")";
    case ErrorCode::kCaptureFailed:
      return "capturing the window failed (" + wire + ")";
    default:
      return "reading failed: " + wire;
  }
}

// A status other than 0 means that the person has already been told. Status 0 with no image means
// that drawing failed, which run() still has to report.
struct Picture {
  std::optional<Image> image;
  int status = 0;
};

// Reads the file through the helper's image mode and draws the regions of that same reply, so the
// picture and the printed text cannot disagree.
Picture imagePicture(const OverlayCommand& command, Messages& messages) {
  std::unique_ptr<TextRecognizer> recognizer = makeTextRecognizer();
  ImageModeOutcome outcome = readImageMode(imageModeArguments(command), *command.imagePath,
                                           *recognizer, kDefaultLanguages);
  // The reply goes out before the checks, so a failed reading still prints its reply on standard
  // output.
  emit(outcome.reply);
  // Tested before the error, so that a file without a usable image gets the message with its path
  // and not the general one.
  if (!outcome.image) {
    return {std::nullopt, messages.say("cannot read image '" + *command.imagePath + "'", 1)};
  }
  if (outcome.error) return {std::nullopt, messages.say(problemOf(*outcome.error), 1)};
  return {drawOverlayPicture(*outcome.image, outcome.scale, outcome.reply["regions"]), 0};
}

// Pictures the window without reading it: no recognizer is made and no reply is printed.
Picture windowSnapshot(const OverlayCommand& command, SystemServices& services,
                       Messages& messages) {
  // Checked before the search, otherwise a missing display would be reported as a missing window.
  if (!services.permission->preflight()) return {std::nullopt, messages.say(displayProblem(), 1)};
  std::optional<Target> target = findWindow(*services.windowList, *command.owner);
  if (!target) return {std::nullopt, messages.say(noWindow(*command.owner), 1)};
  std::unique_ptr<WindowCapture> capture;
  // Without a capture service both pointers passed below are null, which leaves the legacy
  // function as the remaining argument to capture with.
  if (services.captureService) capture = std::make_unique<WindowCapture>(*services.captureService);
  Result<Image> image = captureWindowImage(*target, services.captureService.get(), capture.get(),
                                           lookupLegacyWindowImage());
  if (!image) return {std::nullopt, messages.say(problemOf(image.error()), 1)};
  // The null pointer becomes a JSON null, which is not an array, so only the grid is drawn and no
  // legend is added. The scale is measured from the captured pixels against the window's bounds.
  return {drawOverlayPicture(*image, pixelsPerPoint(*image, target->bounds), nullptr), 0};
}

// Sends the command through the request decoder as a text line, so the options are judged by the
// same rules as any "ocr" request.
Picture windowReading(const OverlayCommand& command, SystemServices& services, Messages& messages) {
  Helper helper(helperServicesFrom(services, lookupLegacyWindowImage(), kDefaultLanguages));
  Result<Request> request = decodeRequest(ocrRequestLine(command));
  // A refused request counts as bad arguments, hence status 2, and no reply has been printed yet.
  if (!request) return {std::nullopt, messages.say(request.error().text(), 2)};
  OcrOutcome outcome = helper.ocrWithImage(*request);
  emit(outcome.reply);
  if (outcome.error) return {std::nullopt, messages.say(problemOf(*outcome.error), 1)};
  // No error and no image leaves two causes, no matching window or no usable display; asking for
  // the permission again tells them apart.
  if (!outcome.image) {
    const bool display = services.permission->preflight();
    return {std::nullopt, messages.say(display ? noWindow(*command.owner) : displayProblem(), 1)};
  }
  return {drawOverlayPicture(*outcome.image, outcome.scale, outcome.reply["regions"]), 0};
}

// Messages comes first, so that standard error is already redirected when the libraries start to
// work. Help and version return before any service is made and so need no display.
int run(const std::vector<std::string>& arguments) {
  Messages messages;
  Result<OverlayCommand> command = parseOverlayCommand(arguments);
  if (!command) {
    return messages.say(command.error().text() + " (see wintext-overlay --help)", 2);
  }
  if (command->help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command->version) {
    std::fputs("wintext-overlay " WINTEXT_VERSION "\n", stdout);
    return 0;
  }

  Picture picture;
  if (command->imagePath) {
    picture = imagePicture(*command, messages);
  } else {
    // The services last only for this block, while the picture is declared outside it because it
    // is written afterwards.
    SystemServices services = makeSystemServices();
    picture = command->read ? windowReading(*command, services, messages)
                            : windowSnapshot(*command, services, messages);
  }
  // The message was already given where the status was set; another one here would report the
  // failure twice.
  if (picture.status != 0) return picture.status;
  if (!picture.image) return messages.say("cannot draw the picture", 1);
  // Writing comes last, so a failed capture or reading never touches the output path. If writing
  // itself fails, a reading's reply has already been printed.
  if (!writePngFile(*picture.image, command->outPath)) {
    return messages.say("cannot write '" + command->outPath + "'", 1);
  }
  return 0;
}

}  // namespace
}  // namespace wintext

int main(int argc, char** argv) {
  // With the signal ignored, a reader that closes standard output early causes a failed write
  // instead of ending the process before the PNG is written.
  std::signal(SIGPIPE, SIG_IGN);
  return wintext::run(std::vector<std::string>(argv + 1, argv + argc));
}
