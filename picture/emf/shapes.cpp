// Lines, shapes, paths and regions: pens and brushes turned into QPainter
// terms, with the pixel rules of the graphics interface (lines leave out
// their last pixel, rectangles their right and bottom edges).
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "picture/emf/playback.h"

namespace picture::emf {

namespace {

constexpr double kMaxPenWidth = 32767;
constexpr double kDashWork = 16384;

// Dash and gap lengths of the stock pen styles, as the graphics interface
// draws them: in pixels for one-pixel pens, in pen widths (Qt's unit) for
// wider ones. Solid and unknown styles have no row.
struct DashStyle {
  std::uint32_t style;
  std::size_t count;  // lengths used of each pattern
  std::array<double, 6> thin;
  std::array<double, 6> wide;
};
constexpr DashStyle kDashStyles[] = {
    {kPsDash, 2, {18, 6}, {3, 1}},
    {kPsDot, 2, {3, 3}, {1, 1}},
    {kPsDashDot, 4, {9, 6, 3, 6}, {3, 1, 1, 1}},
    {kPsDashDotDot, 6, {9, 3, 3, 3, 3, 3}, {3, 1, 1, 1, 1, 1}},
    {kPsAlternate, 2, {1, 1}, {1, 1}},
};

// Length of a path's lines (curves by their control polygons) inside a
// rectangle, each segment clipped to it.
double VisibleLength(const QPainterPath& path, const QRectF& clip) {
  double length = 0;
  for (int i = 1; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    if (e.isMoveTo()) continue;
    const QPointF a = path.elementAt(i - 1);
    const QPointF d = QPointF(e) - a;
    // Liang-Barsky: the part t0..t1 of a + t d inside the rectangle.
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      if (p > 0) t1 = std::min(t1, t);
      return t0 <= t1;
    };
    if (edge(-d.x(), a.x() - clip.left()) && edge(d.x(), clip.right() - a.x()) &&
        edge(-d.y(), a.y() - clip.top()) && edge(d.y(), clip.bottom() - a.y())) {
      length += (t1 - t0) * std::hypot(d.x(), d.y());
    }
  }
  return std::isfinite(length) ? length : 0;
}

QPointF ReadPoint(const RecordView& r, std::size_t offset, bool small) {
  if (small) return QPointF(r.i16(offset), r.i16(offset + 2));
  return QPointF(r.i32(offset), r.i32(offset + 4));
}

QPainter::CompositionMode ModeForRop2(std::uint32_t rop2) {
  switch (rop2) {
    case 1:
      return QPainter::RasterOp_ClearDestination;  // R2_BLACK
    case 2:
      return QPainter::RasterOp_NotSourceAndNotDestination;  // R2_NOTMERGEPEN
    case 3:
      return QPainter::RasterOp_NotSourceAndDestination;  // R2_MASKNOTPEN
    case 4:
      return QPainter::RasterOp_NotSource;  // R2_NOTCOPYPEN
    case 5:
      return QPainter::RasterOp_SourceAndNotDestination;  // R2_MASKPENNOT
    case 6:
      return QPainter::RasterOp_NotDestination;  // R2_NOT
    case 7:
      return QPainter::RasterOp_SourceXorDestination;  // R2_XORPEN
    case 8:
      return QPainter::RasterOp_NotSourceOrNotDestination;  // R2_NOTMASKPEN
    case 9:
      return QPainter::RasterOp_SourceAndDestination;  // R2_MASKPEN
    case 10:
      return QPainter::RasterOp_NotSourceXorDestination;  // R2_NOTXORPEN
    case 12:
      return QPainter::RasterOp_NotSourceOrDestination;  // R2_MERGENOTPEN
    case 14:
      return QPainter::RasterOp_SourceOrNotDestination;  // R2_MERGEPENNOT
    case 15:
      return QPainter::RasterOp_SourceOrDestination;  // R2_MERGEPEN
    case 16:
      return QPainter::RasterOp_SetDestination;  // R2_WHITE
    default:
      return QPainter::CompositionMode_SourceOver;  // R2_COPYPEN
  }
}

// The 8 x 8 hatch patterns, drawn in the brush colour on a transparent
// ground so that the background shows (or is painted first when opaque).
QImage HatchImage(std::uint32_t hatch, QColor colour) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool horizontal = y == 7, vertical = x == 7;
      const bool down = x == y, up = x + y == 7;
      bool on = false;
      switch (hatch) {
        case 0:
          on = horizontal;
          break;
        case 1:
          on = vertical;
          break;
        case 2:
          on = down;
          break;
        case 3:
          on = up;
          break;
        case 4:
          on = horizontal || vertical;
          break;
        default:
          on = down || up;
          break;
      }
      if (on) image.setPixelColor(x, y, colour);
    }
  }
  return image;
}

}  // namespace

QPen Playback::DevicePen() const {
  const Pen& p = dc_.pen;
  if (p.null) return Qt::NoPen;
  double width = 0;
  if (!p.cosmetic) {
    const QTransform t = Transform();
    const QPointF v = t.map(QPointF(p.width, 0)) - t.map(QPointF(0, 0));
    width = std::round(std::hypot(v.x(), v.y()));
    // Qt refuses pen widths from 32768 on; such a pen covers any picture
    // this player can make anyway.
    if (!std::isfinite(width) || width > kMaxPenWidth) width = kMaxPenWidth;
  }
  QPen pen(p.colour);
  const bool thin = width <= 1;
  if (thin) {
    // One-pixel lines: Qt's cosmetic pen with flat ends leaves out the last
    // pixel exactly as the graphics interface does.
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
  } else {
    pen.setWidthF(width);
    pen.setCapStyle(p.cap);
    pen.setJoinStyle(p.join);
    // Qt measures the miter from the joint, the graphics interface across
    // the whole miter.
    pen.setMiterLimit(dc_.miterLimit / 2);
  }
  std::vector<double> dashes;
  if (p.style == kPsUserStyle) {
    // A one-pixel pen takes the user's lengths as pixels; a wider one turns
    // them from logical units into Qt's pen widths.
    for (double d : p.userDashes) dashes.push_back(thin ? d : d / std::max(1.0, p.width));
  } else {
    for (const DashStyle& style : kDashStyles) {
      if (style.style != p.style) continue;
      const std::array<double, 6>& lengths = thin ? style.thin : style.wide;
      dashes.assign(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(style.count));
    }
  }
  if (!dashes.empty()) {
    if (dashes.size() % 2 != 0) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    QList<qreal> pattern;
    for (double d : dashes) pattern.append(std::max(d, thin ? 1.0 : 0.05));
    pen.setDashPattern(pattern);
  }
  return pen;
}

QBrush Playback::DeviceBrush() const {
  const Brush& b = dc_.brush;
  switch (b.kind) {
    case Brush::Kind::Null:
      return Qt::NoBrush;
    case Brush::Kind::Hatched:
      return QBrush(HatchImage(b.hatch, b.colour));
    case Brush::Kind::Pattern:
      return b.pattern.isNull() ? QBrush(b.colour) : QBrush(b.pattern);
    default:
      return QBrush(b.colour);
  }
}

bool Playback::SetRasterOperation() {
  if (dc_.rop2 == kR2Nop) return false;
  painter_.setCompositionMode(ModeForRop2(dc_.rop2));
  return true;
}

void Playback::DrawPath(const QPainterPath& devicePath, bool fill, bool stroke) {
  const QBrush brush = fill ? DeviceBrush() : QBrush(Qt::NoBrush);
  const QPen pen = stroke ? DevicePen() : QPen(Qt::NoPen);
  if (brush.style() == Qt::NoBrush && pen.style() == Qt::NoPen) return;
  const double reach = pen.style() == Qt::NoPen ? 1 : pen.widthF() + 1;
  const QRectF bounds = devicePath.controlPointRect().adjusted(-reach, -reach, reach, reach);
  if (!WithinDeviceLimit(bounds) || !Charge(bounds) || !ChargeUnits(devicePath.elementCount())) {
    return;
  }
  const QRectF drawn(image_.rect());
  std::int64_t work = 0;
  if (brush.style() != Qt::NoBrush) work += ScanWork(devicePath, drawn, PathWork::Fill);
  if (pen.style() != Qt::NoPen) {
    work += pen.widthF() == 0 ? ScanWork(devicePath, drawn, PathWork::CosmeticStroke)
                              : ScanWork(devicePath, drawn, PathWork::WideStroke, pen.widthF() / 2);
  }
  if (pen.style() == Qt::CustomDashLine && pen.widthF() > 0) {
    // Each dash of a wide pen is an outline of its own: four edges over the
    // rows of the pen's width at least, and some sixteen microseconds of
    // dashing and outlining whatever its size.
    double period = 0;
    for (qreal d : pen.dashPattern()) period += d;
    period *= pen.widthF();
    const double w = pen.widthF();
    const double periods =
        VisibleLength(devicePath, drawn.adjusted(-w, -w, w, w)) / std::max(period, 1.0);
    const double dashes = periods * static_cast<double>(pen.dashPattern().size()) / 2 + 1;
    work += static_cast<std::int64_t>(
        std::min(dashes * (4 * kEdgeRowWork * (w + 2) + kDashWork), 1e18));
  }
  if (!ChargeUnits(work) || !SetRasterOperation()) return;
  QPainterPath path = devicePath;
  path.setFillRule(dc_.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
  if (brush.style() != Qt::NoBrush) {
    if (dc_.brush.kind == Brush::Kind::Hatched && dc_.backgroundMode == kOpaque) {
      painter_.fillPath(path, dc_.backgroundColour);
    }
    painter_.fillPath(path, brush);
  }
  if (pen.style() != Qt::NoPen) {
    if (pen.style() == Qt::CustomDashLine && dc_.backgroundMode == kOpaque) {
      // The gaps of styled lines show the background colour.
      QPen gaps = pen;
      gaps.setStyle(Qt::SolidLine);
      gaps.setColor(dc_.backgroundColour);
      painter_.strokePath(path, gaps);
    }
    painter_.strokePath(path, pen);
  }
}

void Playback::AddOrDraw(const QPainterPath& figure, bool closedShape, bool fill) {
  if (inPath_) {
    if (WithinDeviceLimit(figure.controlPointRect())) path_.addPath(figure);
    if (closedShape) path_.closeSubpath();
    return;
  }
  DrawPath(figure, fill, true);
}

void Playback::PlayPoly(const RecordView& r) {
  const std::uint32_t type = r.type();
  const bool small = type >= kPolyBezier16;
  const std::uint32_t kind = small ? type - (kPolyBezier16 - kPolyBezier) : type;
  const std::size_t size = small ? 4 : 8;
  const std::uint32_t count = r.u32(24);
  if (!r.Fits(28, count, size)) return;
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(count));
  for (std::uint32_t i = 0; i < count; ++i) points << ToDevice(ReadPoint(r, 28 + size * i, small));

  const bool continues = kind == kPolylineTo || kind == kPolyBezierTo;
  const bool bezier = kind == kPolyBezier || kind == kPolyBezierTo;
  const bool polygon = kind == kPolygon;
  // Béziers need 3n + 1 points, or 3n when they continue from the current
  // position; the graphics interface draws nothing otherwise.
  if (bezier && (continues ? count % 3 != 0 : count % 3 != 1)) return;
  if (count == 0 || (!continues && count < 2)) return;

  const QPointF from = continues ? ToDevice(dc_.currentPosition) : points[0];
  if (continues) dc_.currentPosition = ReadPoint(r, 28 + size * (count - 1), small);
  auto appendSegments = [&](QPainterPath& target) {
    qsizetype next = continues ? 0 : 1;
    if (bezier) {
      for (; next + 2 < points.size(); next += 3)
        target.cubicTo(points[next], points[next + 1], points[next + 2]);
    } else {
      for (; next < points.size(); ++next) target.lineTo(points[next]);
    }
    if (polygon) target.closeSubpath();
  };
  if (inPath_) {
    if (!WithinDeviceLimit(points.boundingRect().united(QRectF(from, QSizeF(0, 0))))) return;
    // A continuing figure extends the open one; others start a new figure.
    if (!continues || path_.elementCount() == 0 || path_.currentPosition() != from)
      path_.moveTo(from);
    appendSegments(path_);
    return;
  }
  QPainterPath figure;
  figure.moveTo(from);
  appendSegments(figure);
  DrawPath(figure, polygon, true);
}

void Playback::PlayPolyPoly(const RecordView& r) {
  const std::uint32_t type = r.type();
  const bool small = type >= kPolyPolyline16;
  const bool polygons = type == kPolyPolygon || type == kPolyPolygon16;
  const std::size_t size = small ? 4 : 8;
  const std::uint32_t figures = r.u32(24);
  const std::uint32_t total = r.u32(28);
  if (!r.Fits(32, figures, 4)) return;
  const std::uint64_t pointsAt = 32 + std::uint64_t{figures} * 4;
  if (!r.Fits(pointsAt, total, size)) return;
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < figures; ++i) sum += r.u32(32 + 4 * i);
  if (sum > total) return;

  QPainterPath path;
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < figures; ++i) {
    const std::uint32_t n = r.u32(32 + 4 * i);
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(n));
    for (std::uint32_t k = 0; k < n; ++k, ++at) {
      points << ToDevice(ReadPoint(r, static_cast<std::size_t>(pointsAt + at * size), small));
    }
    if (n < 2) continue;
    path.moveTo(points[0]);
    for (qsizetype k = 1; k < points.size(); ++k) path.lineTo(points[k]);
    if (polygons) path.closeSubpath();
  }
  AddOrDraw(path, false, polygons);
}

void Playback::PlayMoveTo(const RecordView& r) {
  dc_.currentPosition = QPointF(r.i32(8), r.i32(12));
  if (inPath_) {
    const QPointF p = ToDevice(dc_.currentPosition);
    if (WithinDeviceLimit(QRectF(p, QSizeF(0, 0)))) path_.moveTo(p);
  }
}

void Playback::PlayLineTo(const RecordView& r) {
  const QPointF to(r.i32(8), r.i32(12));
  const QPointF from = ToDevice(dc_.currentPosition);
  const QPointF end = ToDevice(to);
  dc_.currentPosition = to;
  if (inPath_) {
    if (!WithinDeviceLimit(QRectF(from, end).normalized())) return;
    if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
    path_.lineTo(end);
    return;
  }
  QPainterPath line;
  line.moveTo(from);
  line.lineTo(end);
  DrawPath(line, false, true);
}

void Playback::PlaySetPixel(const RecordView& r) {
  const QPointF p = ToDevice(QPointF(r.i32(8), r.i32(12)));
  if (!Charge(QRectF(p, QSizeF(1, 1)))) return;
  if (WithinDeviceLimit(QRectF(p, QSizeF(1, 1)))) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(QRectF(p, QSizeF(1, 1)), ColorFromRef(r.u32(16)));
  }
}

QRectF Playback::DeviceBox(double left, double top, double right, double bottom,
                           bool shrinkForPen) const {
  const QTransform t = Transform();
  const QPointF a = t.map(QPointF(left, top));
  const QPointF b = t.map(QPointF(right, bottom));
  const double x0 = std::round(std::min(a.x(), b.x())), x1 = std::round(std::max(a.x(), b.x()));
  const double y0 = std::round(std::min(a.y(), b.y())), y1 = std::round(std::max(a.y(), b.y()));
  // The right and bottom edges are not part of the figure.
  QRectF box(x0, y0, std::max(0.0, x1 - x0 - 1), std::max(0.0, y1 - y0 - 1));
  if (shrinkForPen) {
    const double half = std::floor(DevicePen().widthF() / 2);
    box.adjust(half, half, -half, -half);
    if (box.width() < 0 || box.height() < 0) box = QRectF(box.center(), QSizeF(0, 0));
  }
  return box;
}

void Playback::PlayBox(const RecordView& r) {
  const double left = r.i32(8), top = r.i32(12), right = r.i32(16), bottom = r.i32(20);
  const QTransform t = Transform();
  QPainterPath figure;
  if (t.isRotating()) {
    // Rotated or sheared: the shape is built in logical units and mapped.
    QPainterPath logical;
    const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    if (r.type() == kRectangle) logical.addRect(box);
    if (r.type() == kEllipse) logical.addEllipse(box);
    if (r.type() == kRoundRect)
      logical.addRoundedRect(box, std::abs(static_cast<double>(r.i32(24))) / 2.0,
                             std::abs(static_cast<double>(r.i32(28))) / 2.0);
    figure = t.map(logical);
  } else {
    const QRectF box = DeviceBox(left, top, right, bottom, dc_.pen.insideFrame && !inPath_);
    if (r.type() == kRectangle) figure.addRect(box);
    if (r.type() == kEllipse) figure.addEllipse(box);
    if (r.type() == kRoundRect) {
      const double rx = std::abs(r.i32(24) * t.m11()) / 2, ry = std::abs(r.i32(28) * t.m22()) / 2;
      figure.addRoundedRect(box, std::min(rx, box.width() / 2), std::min(ry, box.height() / 2));
    }
  }
  AddOrDraw(figure, true, true);
}

void Playback::PlayArc(const RecordView& r) {
  const QRectF logicalBox =
      QRectF(QPointF(r.i32(8), r.i32(12)), QPointF(r.i32(16), r.i32(20))).normalized();
  const QPointF startRadial(r.i32(24), r.i32(28));
  const QPointF endRadial(r.i32(32), r.i32(36));
  const QTransform t = Transform();
  const bool rotated = t.isRotating();
  // Without rotation the ellipse is built in pixels, so that its box obeys
  // the right-and-bottom rule; otherwise in logical units, then mapped.
  const QRectF box = rotated ? logicalBox
                             : DeviceBox(logicalBox.left(), logicalBox.top(), logicalBox.right(),
                                         logicalBox.bottom(), false);
  const QPointF start = rotated ? startRadial : t.map(startRadial);
  const QPointF end = rotated ? endRadial : t.map(endRadial);
  const double rx = box.width() / 2, ry = box.height() / 2;
  if (!(rx > 0) || !(ry > 0)) return;
  const QPointF c = box.center();
  // Parametric angles (Qt's arc angles) of the points where the rays from
  // the centre through the radial points meet the ellipse; counter-clockwise
  // on the screen is positive, as in Qt.
  auto angle = [&](QPointF p) {
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
  };
  const double a0 = angle(start), a1 = angle(end);
  double sweep = a1 - a0;
  // The arc direction holds in logical space; a transform that mirrors the
  // picture (y up) turns it round on the screen.
  bool counterClockwise = !dc_.clockwiseArcs;
  if (!rotated && t.determinant() < 0) counterClockwise = !counterClockwise;
  if (counterClockwise) {
    while (sweep <= 0) sweep += 360;
  } else {
    while (sweep >= 0) sweep -= 360;
  }

  QPainterPath figure;
  const std::uint32_t type = r.type();
  if (type == kPie) {
    figure.moveTo(c);
    figure.arcTo(box, a0, sweep);
    figure.closeSubpath();
  } else {
    figure.arcMoveTo(box, a0);
    if (type == kArcTo) {
      QPainterPath line;
      line.moveTo(rotated ? dc_.currentPosition : ToDevice(dc_.currentPosition));
      line.lineTo(figure.currentPosition());
      line.arcTo(box, a0, sweep);
      figure = line;
    } else {
      figure.arcTo(box, a0, sweep);
    }
    if (type == kChord) figure.closeSubpath();
  }
  if (type == kArcTo) {
    const QPointF last = figure.currentPosition();
    dc_.currentPosition = rotated ? last : t.inverted().map(last);
  }
  if (rotated) figure = t.map(figure);
  const bool closed = type == kChord || type == kPie;
  if (inPath_ && type == kArcTo && path_.elementCount() > 0) {
    path_.connectPath(figure);
    return;
  }
  AddOrDraw(figure, closed, closed);
}

void Playback::PlayAngleArc(const RecordView& r) {
  const QPointF centre(r.i32(8), r.i32(12));
  const double radius = r.u32(16);
  const float start = r.f32(20), sweep = r.f32(24);
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath logical;
  logical.moveTo(dc_.currentPosition);
  QPainterPath arc;
  arc.arcMoveTo(box, start);
  logical.lineTo(arc.currentPosition());
  logical.arcTo(box, start, std::clamp(static_cast<double>(sweep), -360.0, 360.0));
  dc_.currentPosition = logical.currentPosition();
  const QPainterPath figure = Transform().map(logical);
  if (inPath_ && path_.elementCount() > 0) {
    path_.connectPath(figure);
    return;
  }
  AddOrDraw(figure, false, false);
}

void Playback::PlayPathRecord(const RecordView& r) {
  const std::uint32_t type = r.type();
  switch (type) {
    case kBeginPath:
      path_ = QPainterPath();
      inPath_ = true;
      return;
    case kEndPath:
      inPath_ = false;
      return;
    case kAbortPath:
      path_ = QPainterPath();
      inPath_ = false;
      return;
    case kCloseFigure:
      if (inPath_) path_.closeSubpath();
      return;
    case kFlattenPath:
      return;  // curves are flattened when drawn anyway
    default:
      break;
  }
  // The remaining records use a finished path and discard it.
  if (inPath_) return;
  QPainterPath path = path_;
  path_ = QPainterPath();
  path.setFillRule(dc_.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
  switch (type) {
    case kFillPath:
      DrawPath(path, true, false);
      break;
    case kStrokePath:
      DrawPath(path, false, true);
      break;
    case kStrokeAndFillPath:
      DrawPath(path, true, true);
      break;
    case kWidenPath: {
      const QPen pen = DevicePen();
      if (pen.style() == Qt::NoPen) break;
      if (!ChargeUnits(path.elementCount())) return;
      QPainterPathStroker stroker(pen);
      stroker.setWidth(std::max<qreal>(1, pen.widthF()));
      path_ = stroker.createStroke(path);
      // Widening the widened path again and again would grow it without end.
      if (path_.elementCount() > kMaxPathElements) {
        path_ = QPainterPath();
        workLimitReached_ = true;
        return;
      }
      break;
    }
    case kSelectClipPath:
      CombineClip(PathRegion(path), r.u32(8));
      break;
    default:
      break;
  }
}

void Playback::PlayRegionPaint(const RecordView& r) {
  const std::uint32_t type = r.type();
  const std::uint32_t bytes = r.u32(24);
  const std::size_t dataAt = type == kFillRgn ? 32 : 28;
  QRegion region;
  if (!ReadRegion(r, dataAt, bytes, Transform(), region)) return;
  if (region.isEmpty() || !Charge(region.boundingRect())) return;
  QPainterPath path;
  path.addRegion(region);
  if (!ChargeUnits(ScanWork(path, QRectF(image_.rect()), PathWork::Fill))) return;
  if (type == kInvertRgn) {
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.fillPath(path, Qt::black);
    return;
  }
  Brush brush = dc_.brush;
  if (type == kFillRgn) {
    const std::uint32_t index = r.u32(28);
    GdiObject object;
    if (index & kStockFlag) {
      if (auto stock = StockObject(index)) object = *stock;
    } else if (index < objects_.size()) {
      object = objects_[index];
    }
    const Brush* chosen = std::get_if<Brush>(&object);
    if (chosen == nullptr) return;
    brush = *chosen;
  }
  std::swap(dc_.brush, brush);
  if (SetRasterOperation()) {
    const QBrush qbrush = DeviceBrush();
    if (qbrush.style() != Qt::NoBrush) painter_.fillPath(path, qbrush);
  }
  std::swap(dc_.brush, brush);
}

}  // namespace picture::emf
