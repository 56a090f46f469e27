// wintext: reads the text shown in another application's window, for a parent application that
// talks to it over standard input and output, one JSON object per line each way.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/defaults.h"
#include "app/helper.h"
#include "app/image_mode.h"
#include "app/service_mode.h"
#include "platform/system_services.h"

namespace {

// Printed exactly as it stands. The raw literal keeps the quotes of the JSON samples and the
// backslash in the printf example without escapes. A closing parenthesis directly followed by a
// double quote would end the literal, so the text must not contain that pair.
constexpr const char* kHelp = R"(Usage: wintext
  or:  wintext --image FILE [--scale N] [--regions JSON] [--fast] [--min-scale N]
  or:  wintext --help | --version

Reads the text shown in another application's window.

Without arguments, wintext serves a parent application: it reads one JSON request per line on
standard input and writes one JSON reply per line on standard output, until standard input ends.
  {"cmd":"access"}     whether the screen may be captured: {"granted":true} or {"granted":false}
  {"cmd":"request"}    the same, asking for it where the system can
  {"cmd":"ocr","owner":"Name"}
                       the text of the largest window of application "Name"; optional keys:
                       "regions":[[x,y,w,h],...] in window points (default: the whole window),
                       "languages":["zh-Hans","en-US"], "level":"fast", "minScale":2
Replies are compact JSON objects. An "ocr" reply holds "running", "pid", "window", "bundle",
"version", "sampledAtMs", "captureMs", "scale", "ocrMs" and "regions": for each region its "rect"
and the "texts" read there (box "x" "y" "w" "h", text "t", confidence "c", "words"). A failure is
{"error":...} with "UNKNOWN_COMMAND", "SCREEN_RECORDING_PERMISSION", "WINDOW_NOT_SHAREABLE",
"CAPTURE_FAILED", "FAILED: " and a description, or "encode". Nothing is written to standard error.

With --image, wintext reads an image file instead of a window, prints one JSON line and exits:
  --scale N        image pixels per region unit (default 2)
  --regions JSON   regions to read, [[x,y,w,h],...] in region units (default: the whole image)
  --fast           the fast recognition level
  --min-scale N    wanted pixels per region unit; smaller cut-outs are enlarged (default 2)

Exit status:
  0                    standard input ended, the image was read, or --help or --version
  1                    the image cannot be read or its text cannot be recognised

Environment:
  DISPLAY              the X display whose windows are read
  WINTEXT_MODEL_DIR    the folder of the PP-OCR models; when it is unset or empty, share/wintext/models
                       beside the folder that holds wintext (bin/), else the folder wintext was built for

Files:
  PREFIX/bin/wintext                the helper (PREFIX: /usr for the Debian package)
  PREFIX/share/wintext/models       the PP-OCR text models: det.onnx, rec.onnx, ppocr_keys_v1.txt
  PREFIX/share/doc/wintext          the licences of wintext and of what it bundles

Examples:
  wintext --image shot.png --regions '[[10,40,200,22]]'
                     reads one region of a screenshot taken at 2 pixels per point
  printf '%s\n' '{"cmd":"ocr","owner":"Player"}' | wintext
                     reads the whole largest window of the application "Player"
)";

// Libraries below us (libxcb, libpng, Tesseract's asserts) write to file descriptor 2 on their own;
// the parent reads only standard output and must never see noise, so standard error goes nowhere.
void silenceStandardError() {
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without /dev/null, standard error stays as it was and the program runs on.
  if (devNull < 0) return;
  ::dup2(devNull, STDERR_FILENO);
  // open() returns the lowest free number, so 2 or less means that a standard descriptor was
  // closed at the start and /dev/null has taken its place. It then stays open: closing it would
  // hand that number to the next file or socket opened.
  if (devNull > STDERR_FILENO) ::close(devNull);
}

void writeToStandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // emit() writes to the same descriptor past the stdio buffer, so text left in that buffer could
  // come out late and out of order.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first so that nothing called below can write to the inherited standard error.
  silenceStandardError();
  // A parent that goes away must not kill the helper with a signal in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);

  const wintext::LegacyWindowImageFunction legacyCreateWindowImage =
      wintext::lookupLegacyWindowImage();
  const std::vector<std::string> arguments(argv, argv + argc);

  // Element 0 is the program name, so a size of 2 means that the option stands alone. With
  // "--image a.png --help" the size is 4, and this check is passed over.
  if (arguments.size() == 2 && arguments[1] == "--help") {
    writeToStandardOutput(kHelp);
    return 0;
  }
  if (arguments.size() == 2 && arguments[1] == "--version") {
    writeToStandardOutput(std::string("wintext ") + WINTEXT_VERSION + "\n");
    return 0;
  }

  // Image mode ends here with the status that runImageMode() returns; the system services and the
  // helper below are not created for it.
  if (std::optional<std::string> imagePath = wintext::flagValue(arguments, "--image")) {
    std::unique_ptr<wintext::TextRecognizer> recognizer = wintext::makeTextRecognizer();
    return wintext::runImageMode(arguments, *imagePath, *recognizer, wintext::kDefaultLanguages);
  }

  // Declared before the helper built from it, so it would also be destroyed after it.
  wintext::SystemServices services = wintext::makeSystemServices();
  wintext::Helper helper(
      wintext::helperServicesFrom(services, legacyCreateWindowImage, wintext::kDefaultLanguages));
  // Does not return, which is why no status follows. The request thread holds a reference to
  // helper, and since this stack frame is never left, that reference stays valid until std::exit()
  // ends the process.
  wintext::runServiceMode(helper);
}
