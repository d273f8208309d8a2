#include "picture/emf/module.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "picture/emf/player.h"

namespace picture {

namespace {

// The application text needs, made only when the process has none.
std::unique_ptr<QGuiApplication> GuiForText() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // QGuiApplication keeps references to both for its whole life; it sees the
  // program's name only, never the program's arguments.
  static int qtArgc = 1;
  static char* qtArgv[] = {program_invocation_name, nullptr};
  return std::make_unique<QGuiApplication>(qtArgc, qtArgv);
}

LoadResult Play(std::span<const std::uint8_t> file, Raster& working) {
  try {
    const std::unique_ptr<QGuiApplication> gui = GuiForText();
    return LoadEmf(file, working);
  } catch (const std::bad_alloc&) {
    return {false, "out of memory"};
  } catch (const std::length_error&) {
    return {false, "picture too large"};
  }
}

}  // namespace

}  // namespace picture

extern "C" __attribute__((visibility("default"))) int dotrelief_play_metafile(
    const char* callerBuild, const std::uint8_t* bytes, std::size_t size, picture::Raster* working,
    picture::LoadResult* result) noexcept {
  if (std::strcmp(callerBuild, picture::kMetafileBuild) != 0) return picture::kMetafileOtherBuild;
  try {
    *result = picture::Play({bytes, size}, *working);
  } catch (...) {
    // Memory ran out even for the reason's text.
    result->ok = false;
    result->error.clear();
  }
  return picture::kMetafilePlayed;
}

// The exported name and type are the header's.
static_assert(std::is_same_v<decltype(&dotrelief_play_metafile), picture::MetafileEntry>);
