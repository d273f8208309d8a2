// Picture loading into the working bitmap, chosen by the name's extension.
//
// The reader is picked from the lower-cased extension alone, by the loader
// table (one row per extension, naming its reader); the content is never
// sniffed, so a JPEG named ".bmp" fails to load.
//
// Drawn loads (".bmp", ".jpg", ".jpeg", ".png", ".emf") first give the working
// bitmap the picture's natural size by the size change rule, then draw the
// picture at (0, 0). Bitmaps, JPEGs and PNGs cover every pixel (a PNG cut
// short is white where it holds no data); a metafile paints only what its
// records paint. A GIF load replaces the whole working bitmap with the GIF
// raster (empty when the file holds no frame).
//
// Every load ends in a LoadResult (picture/load_result.h), the readers' own
// or the loader's for a file that cannot be read or a picture that runs out
// of memory. A failure leaves the working bitmap as it was, except for a JPEG
// whose header reads but whose data does not, and a PNG whose image data
// begin but fail: those fail while drawing, after the working bitmap took the
// new size.
//
// Metafiles go to the reader picture/metafile.h names: the player itself
// (dotrelief_picture) or the player as a module opened on the first metafile
// (dotrelief_picture_qtfree, for a program that must not map Qt otherwise).
//
// File bytes are read whole into memory in one go (files/whole_file.h: only a
// regular file, never waited on) and only for the length of the call; neither
// the loader nor a reader keeps them. A file larger than kMaxFileBytes fails
// on its size alone, with "file too large".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/load_result.h"
#include "picture/raster.h"

namespace picture {

enum class Format { None, Bmp, Jpeg, Gif, Emf, Png };

// The largest picture file read: nothing bigger can hold a picture within
// kMaxPixels in any format the loader reads (an uncompressed 32-bit bitmap of
// kMaxPixels is 1 GiB), so a larger file is refused before it is read.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;

// The part of the name from its last "." that stands after the last "\", "/"
// or ":", lower-cased; empty when no such "." exists. "C:\Pics\Rose.JPG" gives
// ".jpg", "Rose" gives "", "Rose." gives ".".
std::string PictureExtension(std::string_view name);

// The format of the loader table's row for the extension: ".bmp", ".jpg",
// ".jpeg", ".gif", ".emf", ".png"; anything else is Format::None, which loads
// nothing.
Format FormatForExtension(std::string_view extension);

// One row of the loader table as a caller sees it: an extension (lower-case,
// with its dot) and the format it loads as.
struct LoadableExtension {
  std::string_view extension;
  Format format;
};

// The loader table's rows in its order, so that what lists the loadable files
// (a file dialog's filter, a help text) names exactly what loads. A format
// with several spellings has one row for each.
std::vector<LoadableExtension> LoadableExtensions();

// Loads the named file into the working bitmap by its extension. Format::None
// succeeds without reading the file or touching the bitmap.
LoadResult LoadPictureFile(const std::string& path, Raster& working);

// The same on a file's bytes already in memory: the reader of the format's
// row decodes them.
LoadResult LoadPictureData(Format format, std::span<const std::uint8_t> bytes, Raster& working);

}  // namespace picture
