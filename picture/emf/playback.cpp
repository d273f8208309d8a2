#include "picture/emf/playback.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace picture::emf {

namespace {

enum : std::uint32_t {
  kMmText = 1,
  kMmLoMetric = 2,
  kMmHiMetric = 3,
  kMmLoEnglish = 4,
  kMmHiEnglish = 5,
  kMmTwips = 6,
  kMmIsotropic = 7,
  kMmAnisotropic = 8,
  kMwtIdentity = 1,
  kMwtLeftMultiply = 2,
  kMwtRightMultiply = 3,
  kMwtSet = 4,
};

bool ReadTransform(const RecordView& record, std::size_t offset, QTransform& out) {
  double m[6];
  for (int i = 0; i < 6; ++i) {
    m[i] = record.f32(offset + 4 * static_cast<std::size_t>(i));
    if (!std::isfinite(m[i]) || std::abs(m[i]) > 1e12) return false;
  }
  out = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  return true;
}

}  // namespace

bool WithinDeviceLimit(const QRectF& r) {
  const QRectF n = r.normalized();
  return std::isfinite(n.left()) && std::isfinite(n.top()) && std::isfinite(n.right()) &&
         std::isfinite(n.bottom()) && std::abs(n.left()) <= kDeviceCoordLimit &&
         std::abs(n.right()) <= kDeviceCoordLimit && std::abs(n.top()) <= kDeviceCoordLimit &&
         std::abs(n.bottom()) <= kDeviceCoordLimit;
}

std::int64_t ScanWork(const QPainterPath& path, const QRectF& clip, PathWork kind,
                      double penReach) {
  // Large enough to exhaust any budget, small enough that sums cannot overflow.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 60;
  const double reach = kind == PathWork::WideStroke ? penReach + 1 : 0;
  const std::int64_t edgesPerSegment = kind == PathWork::WideStroke ? 4 : 1;
  std::int64_t work = 0;
  // One straight edge from a to b: the clipped pixels of a one-pixel line, or
  // the clipped rows its outline edges cross.
  auto edge = [&](QPointF a, QPointF b) {
    if (work >= kSaturated) return;
    const double top = std::max(std::min(a.y(), b.y()) - reach, clip.top());
    const double bottom = std::min(std::max(a.y(), b.y()) + reach, clip.bottom());
    if (!(bottom >= top)) return;  // also false for NaN
    const double rows = std::floor(bottom) - std::floor(top) + 1;
    if (kind == PathWork::CosmeticStroke) {
      const double left = std::max(std::min(a.x(), b.x()), clip.left());
      const double right = std::min(std::max(a.x(), b.x()), clip.right());
      if (!(right >= left)) return;
      const double columns = std::floor(right) - std::floor(left) + 1;
      work += kLinePixelWork * static_cast<std::int64_t>(std::max(rows, columns));
    } else {
      work += kEdgeRowWork * edgesPerSegment * static_cast<std::int64_t>(rows);
    }
  };
  QPointF start;
  QPointF previous;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    const QPointF p(e.x, e.y);
    if (e.isMoveTo()) {
      if (kind == PathWork::Fill && i > 0) edge(previous, start);
      start = p;
    } else {
      edge(previous, p);
    }
    previous = p;
  }
  if (kind == PathWork::Fill && path.elementCount() > 0) edge(previous, start);
  return std::min(work, kSaturated);
}

Playback::Playback(const EmfHeader& header, QImage& image) : header_(header), image_(image) {
  // The frame, converted to reference-device pixels, is stretched over the
  // whole image. The caller guarantees a non-empty image and a frame whose
  // natural size is at least one pixel, so no divisor below is zero.
  const double pixelsPerFrameUnitX =
      static_cast<double>(header.devicePixelsX) / (header.deviceMillimetresX * 100.0);
  const double pixelsPerFrameUnitY =
      static_cast<double>(header.devicePixelsY) / (header.deviceMillimetresY * 100.0);
  const double left = header.frameLeft * pixelsPerFrameUnitX;
  const double top = header.frameTop * pixelsPerFrameUnitY;
  const double width =
      (static_cast<double>(header.frameRight) - header.frameLeft) * pixelsPerFrameUnitX;
  const double height =
      (static_cast<double>(header.frameBottom) - header.frameTop) * pixelsPerFrameUnitY;
  const double sx = image.width() / width;
  const double sy = image.height() / height;
  base_ = QTransform(sx, 0, 0, sy, -left * sx, -top * sy);

  objects_.resize(std::max<std::size_t>(1, header.handles));
  areaBudget_ = kPaintedAreaFactor * image.width() * image.height() + kPaintedAreaExtra;
  textEnabled_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void Playback::Play(std::span<const std::uint8_t> file) {
  if (!painter_.begin(&image_)) return;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);

  const std::size_t end = std::min<std::size_t>(header_.fileBytes, file.size());
  std::size_t offset = header_.headerSize;
  for (std::int64_t count = 0; count < kMaxRecords; ++count) {
    if (offset > end || end - offset < 8) break;
    const RecordView head(file.subspan(offset, 8));
    const std::uint32_t type = head.u32(0);
    const std::uint32_t size = head.u32(4);
    if (size < 8 || size % 4 != 0 || size > end - offset || type == kEof) break;
    // A record whose own contents are malformed is skipped, as the system's
    // player skips a record it cannot play; its size is sound, so the next
    // record is still found.
    if (size >= FixedRecordSize(type)) PlayRecord(RecordView(file.subspan(offset, size)));
    if (workLimitReached_) break;
    offset += size;
  }
  painter_.end();
}

void Playback::PlayRecord(const RecordView& r) {
  const bool scalableMode = dc_.mapMode == kMmIsotropic || dc_.mapMode == kMmAnisotropic;
  switch (r.type()) {
    case kSetMapMode:
      SetMapMode(r.u32(8));
      return;
    case kSetWindowExtEx:
    case kSetViewportExtEx: {
      const std::int32_t cx = r.i32(8), cy = r.i32(12);
      if (!scalableMode || cx == 0 || cy == 0) return;
      (r.type() == kSetWindowExtEx ? dc_.windowExtent : dc_.viewportExtent) = QSizeF(cx, cy);
      FixIsotropicExtents();
      return;
    }
    case kSetWindowOrgEx:
      dc_.windowOrigin = QPointF(r.i32(8), r.i32(12));
      return;
    case kSetViewportOrgEx:
      dc_.viewportOrigin = QPointF(r.i32(8), r.i32(12));
      return;
    case kScaleViewportExtEx:
    case kScaleWindowExtEx: {
      const double xNum = r.i32(8), xDenom = r.i32(12), yNum = r.i32(16), yDenom = r.i32(20);
      if (!scalableMode || xDenom == 0 || yDenom == 0) return;
      QSizeF& extent = r.type() == kScaleWindowExtEx ? dc_.windowExtent : dc_.viewportExtent;
      const double cx = std::trunc(extent.width() * xNum / xDenom);
      const double cy = std::trunc(extent.height() * yNum / yDenom);
      if (cx == 0 || cy == 0 || std::abs(cx) > 2147483647.0 || std::abs(cy) > 2147483647.0) return;
      extent = QSizeF(cx, cy);
      FixIsotropicExtents();
      return;
    }
    case kSetWorldTransform: {
      QTransform t;
      if (ReadTransform(r, 8, t)) dc_.world = t;
      return;
    }
    case kModifyWorldTransform: {
      QTransform t;
      const std::uint32_t mode = r.u32(32);
      if (mode == kMwtIdentity) {
        dc_.world = QTransform();
      } else if (ReadTransform(r, 8, t)) {
        if (mode == kMwtLeftMultiply) dc_.world = t * dc_.world;
        if (mode == kMwtRightMultiply) dc_.world = dc_.world * t;
        if (mode == kMwtSet) dc_.world = t;
      }
      return;
    }
    case kSaveDc:
      if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
      return;
    case kRestoreDc: {
      // Negative: relative to the top of the stack (-1 is the last save);
      // positive: an absolute save level counted from 1.
      const std::int64_t relative = r.i32(8);
      const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
      const std::int64_t target = relative < 0 ? depth + relative : relative - 1;
      if (target < 0 || target >= depth) return;
      dc_ = saved_[static_cast<std::size_t>(target)];
      saved_.resize(static_cast<std::size_t>(target));
      ApplyClip();
      return;
    }
    case kCreatePen:
    case kExtCreatePen:
    case kCreateBrushIndirect:
    case kExtCreateFontIndirectW: {
      const std::uint32_t index = r.u32(8);
      if (index == 0 || index >= objects_.size()) return;
      switch (r.type()) {
        case kCreatePen:
          objects_[index] = ReadPen(r);
          break;
        case kExtCreatePen:
          objects_[index] = ReadExtPen(r);
          break;
        case kCreateBrushIndirect:
          objects_[index] = ReadBrush(r);
          break;
        default:
          objects_[index] = ReadFont(r);
          break;
      }
      return;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt:
      return PlayPatternBrush(r);
    case kSelectObject: {
      const std::uint32_t index = r.u32(8);
      GdiObject object;
      if (index & kStockFlag) {
        if (auto stock = StockObject(index)) object = *stock;
      } else if (index < objects_.size()) {
        object = objects_[index];
      }
      if (auto* pen = std::get_if<Pen>(&object)) dc_.pen = *pen;
      if (auto* brush = std::get_if<Brush>(&object)) dc_.brush = *brush;
      if (auto* font = std::get_if<Font>(&object)) dc_.font = *font;
      return;
    }
    case kDeleteObject: {
      const std::uint32_t index = r.u32(8);
      if (index != 0 && index < objects_.size()) objects_[index] = std::monostate{};
      return;
    }
    case kSetBkMode:
      if (r.u32(8) == kTransparent || r.u32(8) == kOpaque) dc_.backgroundMode = r.u32(8);
      return;
    case kSetBkColor:
      dc_.backgroundColour = ColorFromRef(r.u32(8));
      return;
    case kSetTextColor:
      dc_.textColour = ColorFromRef(r.u32(8));
      return;
    case kSetTextAlign:
      dc_.textAlign = r.u32(8);
      return;
    case kSetPolyFillMode:
      if (r.u32(8) == kAlternate || r.u32(8) == kWinding) dc_.polyFillMode = r.u32(8);
      return;
    case kSetRop2:
      if (r.u32(8) >= 1 && r.u32(8) <= 16) dc_.rop2 = r.u32(8);
      return;
    case kSetArcDirection:
      dc_.clockwiseArcs = r.u32(8) == 2;
      return;
    case kSetMiterLimit: {
      // Written as a float by the operating system and as an integer by
      // some other writers.
      const float asFloat = r.f32(8);
      const double limit = (std::isfinite(asFloat) && asFloat >= 1 && asFloat <= 1000)
                               ? static_cast<double>(asFloat)
                               : static_cast<double>(r.u32(8));
      if (limit >= 1 && limit <= 1000) dc_.miterLimit = limit;
      return;
    }
    case kMoveToEx:
      dc_.currentPosition = QPointF(r.i32(8), r.i32(12));
      if (inPath_) {
        const QPointF p = ToDevice(dc_.currentPosition);
        if (WithinDeviceLimit(QRectF(p, QSizeF(0, 0)))) path_.moveTo(p);
      }
      return;
    case kLineTo:
      PlayLineTo(QPointF(r.i32(8), r.i32(12)));
      return;
    case kSetPixelV: {
      const QPointF p = ToDevice(QPointF(r.i32(8), r.i32(12)));
      if (!Charge(QRectF(p, QSizeF(1, 1)))) return;
      if (WithinDeviceLimit(QRectF(p, QSizeF(1, 1)))) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.fillRect(QRectF(p, QSizeF(1, 1)), ColorFromRef(r.u32(16)));
      }
      return;
    }
    case kPolygon:
    case kPolyline:
    case kPolyBezier:
    case kPolylineTo:
    case kPolyBezierTo:
    case kPolygon16:
    case kPolyline16:
    case kPolyBezier16:
    case kPolylineTo16:
    case kPolyBezierTo16:
      return PlayPoly(r);
    case kPolyPolygon:
    case kPolyPolyline:
    case kPolyPolygon16:
    case kPolyPolyline16:
      return PlayPolyPoly(r);
    case kRectangle:
    case kEllipse:
    case kRoundRect:
      return PlayBox(r);
    case kArc:
    case kArcTo:
    case kChord:
    case kPie:
      return PlayArc(r);
    case kAngleArc:
      return PlayAngleArc(r);
    case kBeginPath:
    case kEndPath:
    case kCloseFigure:
    case kFillPath:
    case kStrokePath:
    case kStrokeAndFillPath:
    case kSelectClipPath:
    case kAbortPath:
    case kFlattenPath:
    case kWidenPath:
      return PlayPathRecord(r);
    case kFillRgn:
    case kPaintRgn:
    case kInvertRgn:
      return PlayRegionPaint(r);
    case kIntersectClipRect:
    case kExcludeClipRect:
    case kExtSelectClipRgn:
    case kOffsetClipRgn:
    case kSetMetaRgn:
      return PlayClipRecord(r);
    case kExtTextOutA:
    case kExtTextOutW:
      return PlayText(r);
    case kBitBlt:
    case kStretchBlt:
      return PlayBitBlt(r);
    case kStretchDiBits:
      return PlayStretchDiBits(r);
    case kSetDiBitsToDevice:
      return PlaySetDiBitsToDevice(r);
    default:
      // Comments (EMF+ included), palettes, colour management and records
      // that paint nothing in true colour are skipped.
      return;
  }
}

QTransform Playback::PageTransform() const {
  const double sx = dc_.viewportExtent.width() / dc_.windowExtent.width();
  const double sy = dc_.viewportExtent.height() / dc_.windowExtent.height();
  return QTransform(sx, 0, 0, sy, dc_.viewportOrigin.x() - dc_.windowOrigin.x() * sx,
                    dc_.viewportOrigin.y() - dc_.windowOrigin.y() * sy);
}

QTransform Playback::Transform() const { return dc_.world * PageTransform() * base_; }

QPointF Playback::ToDevice(QPointF logical) const {
  const QPointF p = Transform().map(logical);
  return QPointF(std::round(p.x()), std::round(p.y()));
}

void Playback::SetMapMode(std::uint32_t mode) {
  // Fixed modes take their extents from the reference device, in whole
  // units as the operating system computes them.
  const std::int64_t mmX = header_.deviceMillimetresX, mmY = header_.deviceMillimetresY;
  const double devX = header_.devicePixelsX, devY = header_.devicePixelsY;
  auto fixed = [&](std::int64_t unitsX, std::int64_t unitsY) {
    dc_.windowExtent = QSizeF(static_cast<double>(unitsX), static_cast<double>(unitsY));
    dc_.viewportExtent = QSizeF(devX, -devY);
  };
  switch (mode) {
    case kMmText:
      dc_.windowExtent = QSizeF(1, 1);
      dc_.viewportExtent = QSizeF(1, 1);
      break;
    case kMmLoMetric:
    case kMmIsotropic:
      fixed(mmX * 10, mmY * 10);
      break;
    case kMmHiMetric:
      fixed(mmX * 100, mmY * 100);
      break;
    case kMmLoEnglish:
      fixed(mmX * 1000 / 254, mmY * 1000 / 254);
      break;
    case kMmHiEnglish:
      fixed(mmX * 10000 / 254, mmY * 10000 / 254);
      break;
    case kMmTwips:
      fixed(mmX * 14400 / 254, mmY * 14400 / 254);
      break;
    case kMmAnisotropic:
      break;
    default:
      return;
  }
  if (dc_.windowExtent.width() == 0 || dc_.windowExtent.height() == 0) {
    dc_.windowExtent = QSizeF(1, 1);
    dc_.viewportExtent = QSizeF(1, 1);
  }
  dc_.mapMode = mode;
}

void Playback::FixIsotropicExtents() {
  if (dc_.mapMode != kMmIsotropic) return;
  // Logical units must have the same physical size along both axes: the
  // longer viewport extent shrinks to match the shorter one.
  const double mmPerPixelX =
      static_cast<double>(header_.deviceMillimetresX) / header_.devicePixelsX;
  const double mmPerPixelY =
      static_cast<double>(header_.deviceMillimetresY) / header_.devicePixelsY;
  const double xdim = std::abs(dc_.viewportExtent.width() * mmPerPixelX / dc_.windowExtent.width());
  const double ydim =
      std::abs(dc_.viewportExtent.height() * mmPerPixelY / dc_.windowExtent.height());
  if (!(xdim > 0) || !(ydim > 0)) return;
  if (xdim > ydim) {
    double cx = std::floor(dc_.viewportExtent.width() * ydim / xdim + 0.5);
    if (cx == 0) cx = dc_.viewportExtent.width() >= 0 ? 1 : -1;
    dc_.viewportExtent.setWidth(cx);
  } else if (ydim > xdim) {
    double cy = std::floor(dc_.viewportExtent.height() * xdim / ydim + 0.5);
    if (cy == 0) cy = dc_.viewportExtent.height() >= 0 ? 1 : -1;
    dc_.viewportExtent.setHeight(cy);
  }
}

bool Playback::Charge(const QRectF& deviceBounds) {
  const QRectF visible = deviceBounds.normalized().adjusted(-1, -1, 1, 1) & QRectF(image_.rect());
  const double area = visible.isEmpty() ? 0 : visible.width() * visible.height();
  const double rows = visible.isEmpty() ? 0 : visible.height();
  const std::int64_t clipped =
      clipSpans_ > 1 ? static_cast<std::int64_t>(rows) * clipSpans_ * kClipSpanWork : 0;
  return ChargeUnits(1 + static_cast<std::int64_t>(area) + clipped);
}

bool Playback::ChargeUnits(std::int64_t units) {
  areaBudget_ -= units;
  if (areaBudget_ < 0) workLimitReached_ = true;
  return !workLimitReached_;
}

}  // namespace picture::emf
