#include "picture/emf/playback.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace picture::emf {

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

std::int64_t WorkBudget(std::int64_t pixels, std::int64_t fileBytes) {
  // The pixels are within the 2^28 cap and nBytes is a 32-bit field, so no
  // product comes near overflowing.
  return std::min(kPaintedAreaFactor * pixels,
                  kPagesForAnyFile * pixels + kWorkPerFileByte * fileBytes) +
         kPaintedAreaExtra;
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
  areaBudget_ = WorkBudget(std::int64_t{image.width()} * image.height(), header.fileBytes);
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
    const RecordRule* rule = RuleFor(type);
    if (rule != nullptr && size >= rule->fixedSize) {
      recordRasterBytes_ = 0;
      (this->*rule->play)(RecordView(file.subspan(offset, size)));
    }
    if (workLimitReached_) break;
    offset += size;
  }
  painter_.end();
}

const Playback::RecordRule* Playback::RuleFor(std::uint32_t type) {
  // The record table: for each type this player plays, the size of the
  // record's fixed part and its handler. A record shorter than its fixed part
  // is skipped unread. Types without a row are skipped as well: comments
  // (EMF+ included), palettes, colour management and records that paint
  // nothing in true colour.
  static constexpr RecordRule kRules[] = {
      // Mapping, transforms and saved states
      {kSetMapMode, 12, &Playback::PlaySetMapMode},
      {kSetWindowExtEx, 16, &Playback::PlaySetExtent},
      {kSetViewportExtEx, 16, &Playback::PlaySetExtent},
      {kSetWindowOrgEx, 16, &Playback::PlaySetOrigin},
      {kSetViewportOrgEx, 16, &Playback::PlaySetOrigin},
      {kScaleViewportExtEx, 24, &Playback::PlayScaleExtent},
      {kScaleWindowExtEx, 24, &Playback::PlayScaleExtent},
      {kSetWorldTransform, 32, &Playback::PlaySetWorldTransform},
      {kModifyWorldTransform, 36, &Playback::PlayModifyWorldTransform},
      {kSaveDc, 8, &Playback::PlaySaveDc},
      {kRestoreDc, 12, &Playback::PlayRestoreDc},
      // Objects
      {kCreatePen, 28, &Playback::PlayCreateObject<&ReadPen>},
      {kExtCreatePen, 52, &Playback::PlayCreateObject<&ReadExtPen>},
      {kCreateBrushIndirect, 24, &Playback::PlayCreateObject<&ReadBrush>},
      {kExtCreateFontIndirectW, 104, &Playback::PlayCreateObject<&ReadFont>},  // index + LOGFONTW
      {kCreateMonoBrush, 32, &Playback::PlayPatternBrush},
      {kCreateDibPatternBrushPt, 32, &Playback::PlayPatternBrush},
      {kSelectObject, 12, &Playback::PlaySelectObject},
      {kDeleteObject, 12, &Playback::PlayDeleteObject},
      // Drawing attributes
      {kSetBkMode, 12, &Playback::PlaySetBkMode},
      {kSetBkColor, 12, &Playback::PlaySetBkColor},
      {kSetTextColor, 12, &Playback::PlaySetTextColor},
      {kSetTextAlign, 12, &Playback::PlaySetTextAlign},
      {kSetPolyFillMode, 12, &Playback::PlaySetPolyFillMode},
      {kSetRop2, 12, &Playback::PlaySetRop2},
      {kSetArcDirection, 12, &Playback::PlaySetArcDirection},
      {kSetMiterLimit, 12, &Playback::PlaySetMiterLimit},
      // Lines and shapes; poly records hold their bounds and point count
      {kMoveToEx, 16, &Playback::PlayMoveTo},
      {kLineTo, 16, &Playback::PlayLineTo},
      {kSetPixelV, 20, &Playback::PlaySetPixel},
      {kPolyBezier, 28, &Playback::PlayPoly},
      {kPolygon, 28, &Playback::PlayPoly},
      {kPolyline, 28, &Playback::PlayPoly},
      {kPolyBezierTo, 28, &Playback::PlayPoly},
      {kPolylineTo, 28, &Playback::PlayPoly},
      {kPolyBezier16, 28, &Playback::PlayPoly},
      {kPolygon16, 28, &Playback::PlayPoly},
      {kPolyline16, 28, &Playback::PlayPoly},
      {kPolyBezierTo16, 28, &Playback::PlayPoly},
      {kPolylineTo16, 28, &Playback::PlayPoly},
      // ... and poly-poly records their figure count as well
      {kPolyPolyline, 32, &Playback::PlayPolyPoly},
      {kPolyPolygon, 32, &Playback::PlayPolyPoly},
      {kPolyPolyline16, 32, &Playback::PlayPolyPoly},
      {kPolyPolygon16, 32, &Playback::PlayPolyPoly},
      {kRectangle, 24, &Playback::PlayBox},
      {kEllipse, 24, &Playback::PlayBox},
      {kRoundRect, 32, &Playback::PlayBox},
      {kArc, 40, &Playback::PlayArc},
      {kArcTo, 40, &Playback::PlayArc},
      {kChord, 40, &Playback::PlayArc},
      {kPie, 40, &Playback::PlayArc},
      {kAngleArc, 28, &Playback::PlayAngleArc},
      // Paths
      {kBeginPath, 8, &Playback::PlayPathRecord},
      {kEndPath, 8, &Playback::PlayPathRecord},
      {kCloseFigure, 8, &Playback::PlayPathRecord},
      {kAbortPath, 8, &Playback::PlayPathRecord},
      {kFlattenPath, 8, &Playback::PlayPathRecord},
      {kWidenPath, 8, &Playback::PlayPathRecord},
      {kFillPath, 24, &Playback::PlayPathRecord},
      {kStrokePath, 24, &Playback::PlayPathRecord},
      {kStrokeAndFillPath, 24, &Playback::PlayPathRecord},
      {kSelectClipPath, 12, &Playback::PlayPathRecord},
      // Regions and clipping
      {kFillRgn, 32, &Playback::PlayRegionPaint},
      {kPaintRgn, 28, &Playback::PlayRegionPaint},
      {kInvertRgn, 28, &Playback::PlayRegionPaint},
      {kIntersectClipRect, 24, &Playback::PlayClipRecord},
      {kExcludeClipRect, 24, &Playback::PlayClipRecord},
      {kExtSelectClipRgn, 16, &Playback::PlayClipRecord},
      {kOffsetClipRgn, 16, &Playback::PlayClipRecord},
      {kSetMetaRgn, 8, &Playback::PlayClipRecord},
      // Text, without the optional rectangle
      {kExtTextOutA, 60, &Playback::PlayText},
      {kExtTextOutW, 60, &Playback::PlayText},
      // Bitmaps
      {kBitBlt, 100, &Playback::PlayBitBlt},
      {kStretchBlt, 108, &Playback::PlayBitBlt},
      {kSetDiBitsToDevice, 76, &Playback::PlaySetDiBitsToDevice},
      {kStretchDiBits, 80, &Playback::PlayStretchDiBits},
  };
  // Record types are small numbers: indexed by type, finding a rule is one
  // array read, which matters at once for every record of the file.
  static constexpr std::uint32_t kLastType = std::ranges::max(kRules, {}, &RecordRule::type).type;
  static constexpr auto kByType = [] {
    std::array<const RecordRule*, kLastType + 1> byType{};
    for (const RecordRule& rule : kRules) byType[rule.type] = &rule;
    return byType;
  }();
  return type < kByType.size() ? kByType[type] : nullptr;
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

bool Playback::Charge(const QRectF& deviceBounds) {
  const QRectF visible = deviceBounds.normalized().adjusted(-1, -1, 1, 1) & QRectF(image_.rect());
  const double area = visible.isEmpty() ? 0 : visible.width() * visible.height();
  const double rows = visible.isEmpty() ? 0 : visible.height();
  const std::int64_t clipped =
      clipSpans_ > 1 ? static_cast<std::int64_t>(rows) * clipSpans_ * kClipSpanWork : 0;
  return ChargeUnits(1 + static_cast<std::int64_t>(area) + clipped);
}

bool Playback::ReserveRaster(std::int64_t width, std::int64_t height, int bytesPerPixel) {
  // Rows padded to 4 bytes, as QImage lays them out. The sizes are those of
  // bitmaps within the pixel cap, so nothing overflows.
  const std::int64_t bytes = (width * bytesPerPixel + 3) / 4 * 4 * height;
  if (bytes > kMaxRasterBytes - patternBytes_ - recordRasterBytes_) return false;
  recordRasterBytes_ += bytes;
  return ChargeUnits(width * height);
}

bool Playback::ChargeUnits(std::int64_t units) {
  areaBudget_ -= units;
  if (areaBudget_ < 0) workLimitReached_ = true;
  return !workLimitReached_;
}

}  // namespace picture::emf
