#include "picture/emf/player.h"

#include <QImage>
#include <limits>

#include "picture/emf/header.h"
#include "picture/emf/playback.h"

namespace picture {

LoadResult LoadEmf(std::span<const std::uint8_t> file, Raster& working) {
  emf::EmfHeader header;
  std::string error;
  if (!emf::ReadEmfHeader(file, header, error)) return {false, error};

  const std::int64_t width = emf::NaturalExtent(header.frameLeft, header.frameRight,
                                                header.devicePixelsX, header.deviceMillimetresX);
  const std::int64_t height = emf::NaturalExtent(header.frameTop, header.frameBottom,
                                                 header.devicePixelsY, header.deviceMillimetresY);
  if (width < 1 || height < 1) {
    // A frame below one pixel (or a device of 0 mm) is an empty picture.
    working.Resize(0, 0);
    return {};
  }
  if (!SizeWithinLimit(width, height)) return {false, "metafile picture too large"};

  working.Resize(static_cast<int>(width), static_cast<int>(height));
  // QPainter draws straight into the working bitmap's rows: Qt's RGB888 is
  // the same packed R, G, B layout, so nothing is copied.
  QImage image(working.data(), working.width(), working.height(),
               static_cast<qsizetype>(working.stride()), QImage::Format_RGB888);
  if (image.isNull()) return {false, "out of memory"};
  emf::Playback playback(header, image);
  // Damage after the header is not a failure: what the records up to it drew
  // is the picture.
  playback.Play(file);
  return {};
}

}  // namespace picture
