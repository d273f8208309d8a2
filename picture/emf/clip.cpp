// Clipping: regions in image pixels, combined the way the graphics interface
// combines clip regions, and paths turned into regions.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "picture/emf/playback.h"

namespace picture::emf {

namespace {

enum : std::uint32_t {
  kRgnAnd = 1,
  kRgnOr = 2,
  kRgnXor = 3,
  kRgnDiff = 4,
  kRgnCopy = 5,
};

// Integers stay exact in doubles up to 2^53; clip coordinates are kept well
// inside the int range before they become QRect corners.
constexpr double kRegionCoordLimit = 1 << 30;

int RegionCoord(double v) {
  return static_cast<int>(std::clamp(std::round(v), -kRegionCoordLimit, kRegionCoordLimit));
}

// Unites many rectangles in O(n log n) region operations instead of the
// O(n^2) that one-by-one union costs on long lists.
QRegion UniteAll(const std::vector<QRegion>& parts, std::size_t begin, std::size_t end) {
  if (begin >= end) return {};
  if (end - begin == 1) return parts[begin];
  const std::size_t middle = begin + (end - begin) / 2;
  return UniteAll(parts, begin, middle).united(UniteAll(parts, middle, end));
}

}  // namespace

void Playback::PlayClipRecord(const RecordView& r) {
  switch (r.type()) {
    case kIntersectClipRect:
    case kExcludeClipRect:
      CombineClip(LogicalRectRegion(r.i32(8), r.i32(12), r.i32(16), r.i32(20)),
                  r.type() == kIntersectClipRect ? kRgnAnd : kRgnDiff);
      return;
    case kExtSelectClipRgn: {
      const std::uint32_t bytes = r.u32(8);
      const std::uint32_t mode = r.u32(12);
      if (bytes == 0) {
        // No region: only "copy" means something, and it removes clipping.
        if (mode == kRgnCopy) {
          dc_.clip.reset();
          ApplyClip();
        }
        return;
      }
      QRegion region;
      if (!ReadRegion(r, 16, bytes, base_, region)) return;
      CombineClip(region, mode);
      return;
    }
    case kOffsetClipRgn: {
      if (!dc_.clip) return;
      const QTransform t = Transform();
      const QPointF d = t.map(QPointF(r.i32(8), r.i32(12))) - t.map(QPointF(0, 0));
      dc_.clip->translate(RegionCoord(d.x()), RegionCoord(d.y()));
      *dc_.clip &= QRegion(image_.rect());
      ApplyClip();
      return;
    }
    case kSetMetaRgn: {
      if (dc_.clip) dc_.metaClip = dc_.metaClip ? (*dc_.metaClip & *dc_.clip) : *dc_.clip;
      dc_.clip.reset();
      ApplyClip();
      return;
    }
    default:
      return;
  }
}

void Playback::ApplyClip() {
  std::optional<QRegion> effective = dc_.clip;
  if (dc_.metaClip) effective = effective ? (*effective & *dc_.metaClip) : *dc_.metaClip;
  clipSpans_ = 1;
  if (effective) {
    // Setting a region costs in proportion to its rectangles.
    ChargeUnits(effective->rectCount());
    painter_.setClipRegion(*effective);
    // The rectangles come in rows (bands) sharing their top edge.
    std::int64_t inRow = 0;
    int rowTop = 0;
    for (const QRect& r : *effective) {
      inRow = (inRow > 0 && r.top() == rowTop) ? inRow + 1 : 1;
      rowTop = r.top();
      clipSpans_ = std::max(clipSpans_, inRow);
    }
  } else {
    painter_.setClipping(false);
  }
}

void Playback::CombineClip(const QRegion& region, std::uint32_t mode) {
  const QRegion whole(image_.rect());
  const QRegion current = dc_.clip.value_or(whole);
  QRegion result;
  switch (mode) {
    case kRgnAnd:
      result = current & region;
      break;
    case kRgnOr:
      result = current | region;
      break;
    case kRgnXor:
      result = current ^ region;
      break;
    case kRgnDiff:
      result = current - region;
      break;
    case kRgnCopy:
      result = region;
      break;
    default:
      return;
  }
  dc_.clip = result & whole;
  ApplyClip();
}

QRegion Playback::LogicalRectRegion(double left, double top, double right, double bottom) const {
  const QTransform t = Transform();
  if (t.isRotating()) {
    const QPolygonF corners = t.map(QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom))));
    QPolygon rounded;
    for (const QPointF& p : corners) rounded << QPoint(RegionCoord(p.x()), RegionCoord(p.y()));
    return QRegion(rounded);
  }
  const QPointF a = t.map(QPointF(left, top));
  const QPointF b = t.map(QPointF(right, bottom));
  // Right and bottom edges are excluded, as for every rectangle of the
  // graphics interface.
  const int x0 = RegionCoord(std::min(a.x(), b.x())), x1 = RegionCoord(std::max(a.x(), b.x()));
  const int y0 = RegionCoord(std::min(a.y(), b.y())), y1 = RegionCoord(std::max(a.y(), b.y()));
  return QRegion(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)));
}

bool Playback::ReadRegion(const RecordView& record, std::size_t offset, std::uint64_t bytes,
                          const QTransform& transform, QRegion& region) const {
  // RGNDATA: a 32-byte header (size, type, count, byte size, bounds), then
  // count rectangles of four 32-bit values.
  if (bytes < 32 || !record.Fits(offset, bytes, 1)) return false;
  const std::uint32_t count = record.u32(offset + 8);
  if (!record.Fits(offset + 32, count, 16) || std::uint64_t{count} * 16 > bytes - 32) return false;
  std::vector<QRegion> parts;
  parts.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = offset + 32 + 16 * static_cast<std::size_t>(i);
    const QRectF r(QPointF(record.i32(at), record.i32(at + 4)),
                   QPointF(record.i32(at + 8), record.i32(at + 12)));
    if (transform.isRotating()) {
      QPolygon rounded;
      for (const QPointF& p : transform.map(QPolygonF(r)))
        rounded << QPoint(RegionCoord(p.x()), RegionCoord(p.y()));
      parts.emplace_back(rounded);
    } else {
      const QRectF d = transform.mapRect(r);
      const int x0 = RegionCoord(d.left()), x1 = RegionCoord(d.right());
      const int y0 = RegionCoord(d.top()), y1 = RegionCoord(d.bottom());
      if (x1 > x0 && y1 > y0) parts.emplace_back(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)));
    }
  }
  region = UniteAll(parts, 0, parts.size());
  return true;
}

QRegion Playback::PathRegion(const QPainterPath& path) {
  // The path is filled, aliased, into a mask over the part of the image it
  // covers; the mask's runs become the region.
  if (!WithinDeviceLimit(path.controlPointRect())) return {};
  const QRect box = path.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1) & image_.rect();
  if (box.isEmpty() || !Charge(box) || !ChargeUnits(ScanWork(path, QRectF(box), PathWork::Fill)))
    return {};
  QImage mask(box.size(), QImage::Format_Grayscale8);
  if (mask.isNull()) return {};
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-box.topLeft());
    p.fillPath(path, Qt::white);
  }
  std::vector<QRect> runs;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < mask.width();) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < mask.width() && row[x] != 0) ++x;
      runs.emplace_back(box.left() + start, box.top() + y, x - start, 1);
    }
  }
  QRegion region;
  // Rows of height 1, each sorted left to right, are already the y-x banded
  // form that setRects expects.
  if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

}  // namespace picture::emf
