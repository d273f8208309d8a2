// libFuzzer entry point: feeds arbitrary bytes to one picture reader through
// the same call the window makes, onto a working bitmap that already holds a
// small picture (so the size change rule and partial drawing are exercised).
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/loader.h"

namespace {

#define DOTRELIEF_STRINGIFY2(x) #x
#define DOTRELIEF_STRINGIFY(x) DOTRELIEF_STRINGIFY2(x)

picture::Format FuzzFormat() {
  const std::string_view name = DOTRELIEF_STRINGIFY(DOTRELIEF_FUZZ_FORMAT);
  return picture::FormatForExtension(std::string(".") + std::string(name));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The metafile player renders text, which needs a GUI application object.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const picture::Format format = FuzzFormat();
  picture::Raster working(7, 5);
  picture::LoadPictureData(format, std::span<const std::uint8_t>(data, size), working);
  // The working bitmap must stay within its contract whatever happened.
  if ((working.width() == 0) != (working.height() == 0)) std::abort();
  return 0;
}
