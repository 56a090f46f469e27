// The Linux build: windows and capture through X11, recognition by PP-OCR and Tesseract, images
// through Leptonica, application facts from /proc and the package database.

#include "platform/system_services.h"

#include "platform/linux/proc_application_directory.h"
#include "platform/linux/recognizer_router.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/ppocr_recognizer.h"
#include "platform/reuse/reusing_recognizer.h"
#include "platform/tesseract/tesseract_recognizer.h"
#include "platform/x11/x11_services.h"

namespace wintext {

LegacyWindowImageFunction lookupLegacyWindowImage() {
  return &createX11WindowImage;
}

std::unique_ptr<TextRecognizer> makeTextRecognizer() {
  return std::make_unique<ReusingRecognizer>(std::make_unique<RecognizerRouter>(
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kDefaultLineMemory),
      std::make_unique<TesseractRecognizer>()));
}

std::unique_ptr<TextRecognizer> makeTextRecognizerWithoutReuse() {
  return std::make_unique<RecognizerRouter>(
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kNoLineMemory),
      std::make_unique<TesseractRecognizer>());
}

SystemServices makeSystemServices() {
  SystemServices services;
  services.windowList = makeX11WindowList();
  services.permission = makeX11Permission();
  services.captureService = makeX11CaptureService();
  services.applications = makeProcApplicationDirectory();
  services.recognizer = makeTextRecognizer();
  return services;
}

}  // namespace wintext
