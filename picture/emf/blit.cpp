// Bitmap records: STRETCHDIBITS, SETDIBITSTODEVICE, BITBLT and STRETCHBLT
// with the common raster operations, and DIB pattern brushes. Bitmaps are
// decoded by the same DIB decoder as Windows bitmap files.
#include <QPainter>
#include <cmath>

#include "picture/dib.h"
#include "picture/emf/playback.h"

namespace picture::emf {

namespace {

// A pattern brush keeps its bitmap for as long as the brush lives, so its
// size is capped; larger patterns select a hollow brush instead.
constexpr std::int64_t kMaxPatternPixels = std::int64_t{1} << 20;

// The raster operations met in practice, named by the operation index (the
// third byte of the 32-bit code), which is what identifies them.
enum class Rop {
  SrcCopy,      // S
  SrcPaint,     // S | D
  SrcAnd,       // S & D
  SrcInvert,    // S ^ D
  SrcErase,     // S & ~D
  NotSrcCopy,   // ~S
  NotSrcErase,  // ~(S | D)
  MergePaint,   // ~S | D
  MergeCopy,    // P & S
  PatCopy,      // P
  PatInvert,    // P ^ D
  DstInvert,    // ~D
  Blackness,
  Whiteness,
  Nop,  // D
  Unsupported,
};

Rop ClassifyRop(std::uint32_t code) {
  switch ((code >> 16) & 0xFF) {
    case 0xCC:
      return Rop::SrcCopy;
    case 0xEE:
      return Rop::SrcPaint;
    case 0x88:
      return Rop::SrcAnd;
    case 0x66:
      return Rop::SrcInvert;
    case 0x44:
      return Rop::SrcErase;
    case 0x33:
      return Rop::NotSrcCopy;
    case 0x11:
      return Rop::NotSrcErase;
    case 0xBB:
      return Rop::MergePaint;
    case 0xC0:
      return Rop::MergeCopy;
    case 0xF0:
      return Rop::PatCopy;
    case 0x5A:
      return Rop::PatInvert;
    case 0x55:
      return Rop::DstInvert;
    case 0x00:
      return Rop::Blackness;
    case 0xFF:
      return Rop::Whiteness;
    case 0xAA:
      return Rop::Nop;
    default:
      return Rop::Unsupported;
  }
}

bool UsesSource(Rop rop) {
  switch (rop) {
    case Rop::SrcCopy:
    case Rop::SrcPaint:
    case Rop::SrcAnd:
    case Rop::SrcInvert:
    case Rop::SrcErase:
    case Rop::NotSrcCopy:
    case Rop::NotSrcErase:
    case Rop::MergePaint:
    case Rop::MergeCopy:
      return true;
    default:
      return false;
  }
}

QPainter::CompositionMode SourceMode(Rop rop) {
  switch (rop) {
    case Rop::SrcPaint:
      return QPainter::RasterOp_SourceOrDestination;
    case Rop::SrcAnd:
      return QPainter::RasterOp_SourceAndDestination;
    case Rop::SrcInvert:
      return QPainter::RasterOp_SourceXorDestination;
    case Rop::SrcErase:
      return QPainter::RasterOp_SourceAndNotDestination;
    case Rop::NotSrcCopy:
      return QPainter::RasterOp_NotSource;
    case Rop::NotSrcErase:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case Rop::MergePaint:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

// A decoded bitmap and a QImage that reads its rows in place.
struct SourceBitmap {
  Raster raster;
  DibFormat format;
  QImage image() const {
    return QImage(raster.data(), raster.width(), raster.height(),
                  static_cast<qsizetype>(raster.stride()), QImage::Format_RGB888);
  }
};

// True when a record's `bits` bytes can hold the pixels of `format`. The
// rows of an uncompressed or bit-field bitmap must all be there, bar the
// padding of the last: the decoder lets pixel data fall short so that a
// bitmap file cut short keeps the rows it has, but no record is played cut
// short (a record whose size passes the data ends play), so a short bitmap
// in a whole record claims pixels it does not carry; a 124-byte record
// claimed 2^28 of them. An RLE stream may stop early, by its end-of-bitmap
// code or where its data ends, leaving the rest to colour 0 as the decoder
// documents; its pixels are bounded by the work budget that pays for them
// instead.
bool BitsHoldBitmap(const DibFormat& format, std::size_t bits) {
  if (format.compression == kBiRle8 || format.compression == kBiRle4) return bits > 0;
  const std::uint64_t rowBits = std::uint64_t{static_cast<std::uint32_t>(format.width)} *
                                static_cast<std::uint32_t>(format.bitCount);
  const std::uint64_t stride = (rowBits + 31) / 32 * 4;
  const std::uint64_t lastRow = (rowBits + 7) / 8;
  return bits >= stride * static_cast<std::uint32_t>(format.height - 1) + lastRow;
}

enum class DibResult { Ok, Malformed, Unusable };

// Reads the format of the bitmap a record carries at the given offset fields
// and finds its bits, without decoding them. Offsets or sizes outside the
// record make the record malformed; a bitmap the decoder refuses, or that
// its bits cannot hold, only makes this one record draw nothing.
DibResult ReadRecordDib(const RecordView& r, std::size_t fields, DibFormat& format,
                        std::span<const std::uint8_t>& bits) {
  const std::uint32_t offBmi = r.u32(fields), cbBmi = r.u32(fields + 4);
  const std::uint32_t offBits = r.u32(fields + 8), cbBits = r.u32(fields + 12);
  if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1)) return DibResult::Malformed;
  std::string error;
  if (cbBmi == 0 || !ReadDibFormat(r.Slice(offBmi, cbBmi), format, error))
    return DibResult::Unusable;
  bits = r.Slice(offBits, cbBits);
  return BitsHoldBitmap(format, bits.size()) ? DibResult::Ok : DibResult::Unusable;
}

}  // namespace

QRectF Playback::DeviceRect(double x, double y, double cx, double cy) const {
  const QTransform t = Transform();
  const QPointF a = t.map(QPointF(x, y));
  const QPointF b = t.map(QPointF(x + cx, y + cy));
  const QPointF ra(std::round(a.x()), std::round(a.y()));
  const QPointF rb(std::round(b.x()), std::round(b.y()));
  // Width and height keep their signs: a negative one mirrors the bitmap.
  return QRectF(ra, QSizeF(rb.x() - ra.x(), rb.y() - ra.y()));
}

void Playback::FillWithRop(const QRectF& deviceRect, std::uint32_t code) {
  const Rop rop = ClassifyRop(code);
  const QRectF rect = deviceRect.normalized();
  if (rect.isEmpty() || !WithinDeviceLimit(rect)) return;
  if (rop == Rop::Nop || rop == Rop::Unsupported || UsesSource(rop)) return;
  if (!Charge(rect)) return;
  switch (rop) {
    case Rop::Blackness:
    case Rop::Whiteness:
      painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_.fillRect(rect, rop == Rop::Blackness ? Qt::black : Qt::white);
      break;
    case Rop::DstInvert:
      painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
      painter_.fillRect(rect, Qt::black);
      break;
    case Rop::PatCopy:
    case Rop::PatInvert: {
      const QBrush brush = DeviceBrush();
      if (brush.style() == Qt::NoBrush) break;
      if (rop == Rop::PatCopy) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (dc_.brush.kind == Brush::Kind::Hatched && dc_.backgroundMode == kOpaque) {
          painter_.fillRect(rect, dc_.backgroundColour);
        }
      } else {
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      }
      painter_.fillRect(rect, brush);
      break;
    }
    default:
      break;
  }
}

void Playback::DrawSourceWithRop(const QRectF& target, const QImage& source,
                                 const QRectF& sourceRect, std::uint32_t code) {
  const Rop rop = ClassifyRop(code);
  if (!UsesSource(rop)) {
    FillWithRop(target, code);
    return;
  }
  if (sourceRect.width() <= 0 || sourceRect.height() <= 0 || target.width() == 0 ||
      target.height() == 0)
    return;
  // Clip the source to the bitmap and the target in proportion.
  const QRectF clipped = sourceRect & QRectF(source.rect());
  if (clipped.isEmpty()) return;
  const double sx = target.width() / sourceRect.width(), sy = target.height() / sourceRect.height();
  QRectF dest(target.x() + (clipped.x() - sourceRect.x()) * sx,
              target.y() + (clipped.y() - sourceRect.y()) * sy, clipped.width() * sx,
              clipped.height() * sy);
  const QRect pieceRect = clipped.toAlignedRect();
  const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
  dest = dest.normalized();
  if (!WithinDeviceLimit(dest) || !Charge(dest)) return;
  // Source AND brush is done on the bitmap, then copied.
  const bool mergeCopy = rop == Rop::MergeCopy;
  if (mergeCopy && dc_.brush.kind == Brush::Kind::Null) return;
  // A bitmap drawn whole is drawn from its decoded rows: a copy would double
  // the memory of the largest bitmaps for nothing. Every other raster made
  // on the way is reserved before it is made.
  const bool whole = pieceRect == source.rect();
  const int w = pieceRect.width(), h = pieceRect.height();
  if ((!whole && !ReserveRaster(w, h, 3)) || ((mirrorX || mirrorY) && !ReserveRaster(w, h, 3)) ||
      (mergeCopy && !ReserveRaster(w, h, 4))) {
    return;
  }
  QImage piece = whole ? source : source.copy(pieceRect);
  if (piece.isNull()) return;
  if (mirrorX || mirrorY) piece = piece.mirrored(mirrorX, mirrorY);
  if (mergeCopy) {
    piece = piece.convertToFormat(QImage::Format_RGB32);
    const QRgb mask = dc_.brush.colour.rgb();
    for (int y = 0; y < piece.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(piece.scanLine(y));
      for (int x = 0; x < piece.width(); ++x) row[x] &= mask;
    }
  }
  painter_.setCompositionMode(SourceMode(rop));
  painter_.drawImage(dest, piece);
}

bool Playback::DecodeBitmap(const DibFormat& format, std::span<const std::uint8_t> bits,
                            Raster& out) {
  // Decoding costs about a unit a pixel, whatever part of the bitmap is
  // drawn and wherever: it is paid for before anything of its size exists.
  if (!ReserveRaster(format.width, format.height, 3)) return false;
  std::string error;
  return DecodeDibPixels(format, bits, out, error);
}

void Playback::PlayStretchDiBits(const RecordView& r) {
  const std::int32_t xDest = r.i32(24), yDest = r.i32(28);
  const std::int32_t xSrc = r.i32(32), ySrc = r.i32(36), cxSrc = r.i32(40), cySrc = r.i32(44);
  const std::uint32_t rop = r.u32(68);
  const std::int32_t cxDest = r.i32(72), cyDest = r.i32(76);
  if (!UsesSource(ClassifyRop(rop))) {
    FillWithRop(DeviceRect(xDest, yDest, cxDest, cyDest), rop);
    return;
  }
  SourceBitmap bitmap;
  std::span<const std::uint8_t> bits;
  if (ReadRecordDib(r, 48, bitmap.format, bits) != DibResult::Ok) return;
  if (!DecodeBitmap(bitmap.format, bits, bitmap.raster)) return;
  // The source rectangle of a bottom-up bitmap is measured from its bottom.
  const double top =
      bitmap.format.topDown ? ySrc : static_cast<double>(bitmap.raster.height()) - ySrc - cySrc;
  const QRectF sourceRect(xSrc, top, cxSrc, cySrc);
  if (Transform().isRotating()) {
    painter_.save();
    painter_.setTransform(Transform());
    painter_.setCompositionMode(SourceMode(ClassifyRop(rop)));
    if (Charge(Transform().mapRect(QRectF(xDest, yDest, cxDest, cyDest)))) {
      painter_.drawImage(QRectF(xDest, yDest, cxDest, cyDest).normalized(), bitmap.image(),
                         sourceRect);
    }
    painter_.restore();
    return;
  }
  DrawSourceWithRop(DeviceRect(xDest, yDest, cxDest, cyDest), bitmap.image(), sourceRect, rop);
}

void Playback::PlaySetDiBitsToDevice(const RecordView& r) {
  const std::int32_t xDest = r.i32(24), yDest = r.i32(28);
  const std::int32_t xSrc = r.i32(32), ySrc = r.i32(36), cxSrc = r.i32(40), cySrc = r.i32(44);
  const std::uint32_t startScan = r.u32(68), scans = r.u32(72);
  SourceBitmap bitmap;
  const std::uint32_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56),
                      cbBits = r.u32(60);
  if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1)) return;
  std::string error;
  if (cbBmi == 0 || !ReadDibFormat(r.Slice(offBmi, cbBmi), bitmap.format, error)) return;
  // The record holds only the scan lines [startScan, startScan + scans),
  // counted from the bitmap's first stored row.
  const std::int64_t fullHeight = bitmap.format.height;
  if (scans == 0 || startScan >= fullHeight) return;
  const std::int64_t chunk = std::min<std::int64_t>(scans, fullHeight - startScan);
  bitmap.format.height = static_cast<int>(chunk);
  const std::span<const std::uint8_t> bits = r.Slice(offBits, cbBits);
  if (!BitsHoldBitmap(bitmap.format, bits.size())) return;
  if (!DecodeBitmap(bitmap.format, bits, bitmap.raster)) return;
  // Source rows in chunk coordinates, top row first.
  const double top = bitmap.format.topDown ? static_cast<double>(ySrc) - startScan
                                           : static_cast<double>(startScan) + chunk - ySrc - cySrc;
  const QRectF sourceRect(xSrc, top, cxSrc, cySrc);
  DrawSourceWithRop(DeviceRect(xDest, yDest, cxSrc, cySrc), bitmap.image(), sourceRect, 0x00CC0020);
}

void Playback::PlayBitBlt(const RecordView& r) {
  const bool stretch = r.type() == kStretchBlt;
  const std::int32_t xDest = r.i32(24), yDest = r.i32(28), cxDest = r.i32(32), cyDest = r.i32(36);
  const std::uint32_t rop = r.u32(40);
  const std::int32_t xSrc = r.i32(44), ySrc = r.i32(48);
  const std::int32_t cxSrc = stretch ? r.i32(100) : cxDest, cySrc = stretch ? r.i32(104) : cyDest;
  const QRectF target = DeviceRect(xDest, yDest, cxDest, cyDest);
  if (r.u32(88) == 0 || !UsesSource(ClassifyRop(rop))) {
    FillWithRop(target, rop);
    return;
  }
  SourceBitmap bitmap;
  std::span<const std::uint8_t> bits;
  if (ReadRecordDib(r, 84, bitmap.format, bits) != DibResult::Ok) return;
  if (!DecodeBitmap(bitmap.format, bits, bitmap.raster)) return;
  // The source transform maps the source rectangle onto bitmap pixels;
  // anything but a finite scale and offset is taken as identity.
  QRectF sourceRect(xSrc, ySrc, cxSrc, cySrc);
  double m[6];
  bool usable = true;
  for (int i = 0; i < 6; ++i) {
    m[i] = r.f32(52 + 4 * static_cast<std::size_t>(i));
    usable = usable && std::isfinite(m[i]) && std::abs(m[i]) < 1e9;
  }
  if (usable && m[1] == 0 && m[2] == 0 && m[0] != 0 && m[3] != 0) {
    sourceRect = QTransform(m[0], 0, 0, m[3], m[4], m[5]).mapRect(sourceRect);
  }
  // The source of a blit is addressed from its top row, however stored.
  DrawSourceWithRop(target, bitmap.image(), sourceRect, rop);
}

void Playback::PlayPatternBrush(const RecordView& r) {
  const std::uint32_t index = r.u32(8);
  if (index == 0 || index >= objects_.size()) return;
  Brush brush;
  brush.kind = Brush::Kind::Null;
  DibFormat format;
  std::span<const std::uint8_t> bits;
  const DibResult read = ReadRecordDib(r, 16, format, bits);
  if (read == DibResult::Malformed) return;
  Raster raster;
  // The pattern is reserved before the bitmap it is made of, so that a
  // pattern that will not fit is not decoded.
  if (read == DibResult::Ok && std::int64_t{format.width} * format.height <= kMaxPatternPixels &&
      ReserveRaster(format.width, format.height, 4) && DecodeBitmap(format, bits, raster)) {
    const QImage view(raster.data(), raster.width(), raster.height(),
                      static_cast<qsizetype>(raster.stride()), QImage::Format_RGB888);
    brush.kind = Brush::Kind::Pattern;
    brush.pattern =
        view.convertToFormat(QImage::Format_RGB32);  // a deep copy that outlives the raster
    if (brush.pattern.isNull()) brush.kind = Brush::Kind::Null;
    patternBytes_ += brush.pattern.sizeInBytes();
  }
  objects_[index] = brush;
}

}  // namespace picture::emf
