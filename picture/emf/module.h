// The metafile player as a module of its own, for a program that must not
// link Qt (dotrelief-cli opens it with dlopen on its first metafile; see
// picture/metafile.h). The boundary is one exported function.
//
// Contract:
// - The module exports kMetafileEntryName, of type MetafileEntry, and
//   nothing else that callers may use.
// - Its first argument is the caller's kMetafileBuild. A module of another
//   version or compiler returns kMetafileOtherBuild and touches nothing: the
//   rest of the boundary passes C++ types (Raster, LoadResult) by pointer,
//   which only a module built from the same tree with the same compiler may
//   do. The module is built and installed with the program that opens it;
//   the check catches a stale copy, not every change between two commits.
// - Otherwise it returns kMetafilePlayed after playing the `size` bytes at
//   `bytes` into *working as picture::LoadEmf does, with the outcome in
//   *result. The raster's pixels and the result's text are allocated by the
//   same C and C++ runtimes the caller uses: the caller owns and frees them
//   as its own, and keeps nothing else of the module.
// - No exception crosses the boundary: running out of memory is a result
//   ("out of memory", "picture too large"), as the loader reports it.
// - Text needs a QGuiApplication. Unless the process has one, the module
//   makes one for the length of the call, on the offscreen platform whatever
//   the environment asks for (no window is ever shown, and xcb without a
//   display would abort), seeing only the program's name. Qt's own
//   diagnostics are silenced for the process: they are no business of the
//   caller's output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

inline constexpr char kMetafileEntryName[] = "dotrelief_play_metafile";

// Names the build (DOTRELIEF_VERSION is the project's version, given by the
// build): a module answers only a caller whose text is equal.
inline constexpr char kMetafileBuild[] = "dotrelief " DOTRELIEF_VERSION " " __VERSION__;

inline constexpr int kMetafilePlayed = 0;
inline constexpr int kMetafileOtherBuild = 1;

using MetafileEntry = int (*)(const char* callerBuild, const std::uint8_t* bytes, std::size_t size,
                              Raster* working, LoadResult* result) noexcept;

}  // namespace picture
