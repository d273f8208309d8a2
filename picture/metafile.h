// The reader of the loader table's ".emf" row: the metafile player, reached
// one of two ways chosen when a program is linked.
//
// Contract:
// - Loads like picture::LoadEmf (picture/emf/player.h), whose contract holds
//   for every load that reaches the player.
// - Linked with dotrelief_picture, it is the player itself, in the process;
//   text draws only where the program made a QGuiApplication (the window).
// - Linked with dotrelief_picture_qtfree, the player is a module
//   (picture/emf/module.h) opened on the first metafile and kept for the
//   process's life, so that a program that reads no metafile never maps Qt.
//   The module makes the QGuiApplication that text needs. It is looked for in
//   one place only, derived from the running executable (/proc/self/exe):
//   DOTRELIEF_METAFILE_MODULE, a path relative to the executable's folder
//   (../lib/dotrelief/ both in the build tree and where it is installed); the
//   library search path and the current folder are never searched, so no
//   module planted there runs. Only the module this build linked is loaded:
//   the file is opened without waiting (a FIFO there is refused at once) and
//   must be a regular file of the size and SHA-256 that the build recorded
//   when it linked the module; it is then loaded from that open file, so
//   what runs is what was checked. A module that is missing, is not that
//   file (truncated, changed, another build's), does not load, lacks the
//   entry point or answers for another build fails that load (a LoadResult
//   that is not ok, saying why: "cannot load the metafile player: <path>:
//   <reason>") and leaves the working bitmap as it was; the next metafile
//   tries again.
#pragma once

#include <cstdint>
#include <span>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

LoadResult LoadMetafile(std::span<const std::uint8_t> file, Raster& working);

}  // namespace picture
