// EXTTEXTOUTW and EXTTEXTOUTA: text at a reference point with the text
// alignment, the font's escapement and the record's own character spacing.
// Fonts are matched by name through the system's font configuration
// (Arial to Liberation Sans and so on) and drawn without antialiasing.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "picture/emf/playback.h"

namespace picture::emf {

namespace {

enum : std::uint32_t {
  kEtoOpaque = 0x2,
  kEtoClipped = 0x4,
  kEtoGlyphIndex = 0x10,
  kEtoNoRect = 0x100,
  kEtoPdy = 0x2000,
  kTaUpdateCp = 1,
  kTaHorizontalMask = 6,
  kTaRight = 2,
  kTaCenter = 6,
  kTaVerticalMask = 24,
  kTaBottom = 8,
  kTaBaseline = 24,
};

// Text smaller than a pixel is not drawn; text larger than this is refused,
// since a single glyph of it would cost more than any picture is worth.
constexpr double kMaxFontPixels = 1 << 14;
// Used when a font asks for height 0 ("any size").
constexpr double kDefaultFontPixels = 12;

QFont::StyleHint HintFor(std::uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10:
      return QFont::Serif;
    case 0x20:
      return QFont::SansSerif;
    case 0x30:
      return QFont::TypeWriter;
    case 0x40:
      return QFont::Cursive;
    case 0x50:
      return QFont::Decorative;
    default:
      return QFont::AnyStyle;
  }
}

QFont MakeFont(const Font& f, int pixels) {
  QFont font;
  if (!f.face.isEmpty()) font.setFamily(f.face);
  font.setStyleHint(HintFor(f.pitchAndFamily), QFont::NoAntialias);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setFixedPitch((f.pitchAndFamily & 3) == 1);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  font.setKerning(false);
  font.setPixelSize(std::max(1, pixels));
  return font;
}

}  // namespace

void Playback::PlayText(const RecordView& r) {
  const bool wide = r.type() == kExtTextOutW;
  const std::uint32_t options = r.u32(52);
  const bool hasRect = (options & kEtoNoRect) == 0;
  const std::size_t dxField = hasRect ? 72 : 56;
  if (r.size() < dxField + 4) return;
  const std::uint32_t count = r.u32(44);
  const std::uint32_t offString = r.u32(48);
  const std::uint32_t offDx = r.u32(dxField);
  if (!r.Fits(offString, count, wide ? 2 : 1)) return;
  const bool pdy = (options & kEtoPdy) != 0;
  const std::uint64_t dxEntries = std::uint64_t{count} * (pdy ? 2 : 1);
  const bool hasDx = offDx != 0 && count != 0;
  if (hasDx && !r.Fits(offDx, dxEntries, 4)) return;

  const QTransform t = Transform();
  const QRectF logicalRect =
      hasRect ? QRectF(QPointF(r.i32(56), r.i32(60)), QPointF(r.i32(64), r.i32(68))) : QRectF();
  const QRectF deviceRect = hasRect ? DeviceRect(logicalRect.x(), logicalRect.y(),
                                                 logicalRect.width(), logicalRect.height())
                                          .normalized()
                                    : QRectF();
  if (hasRect && (options & kEtoOpaque) && !deviceRect.isEmpty() && WithinDeviceLimit(deviceRect)) {
    if (!Charge(deviceRect)) return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(deviceRect, dc_.backgroundColour);
  }
  // Glyph indexes belong to the font the metafile was made with, which is
  // not the font that draws here; such text is left out.
  if (count == 0 || !textEnabled_ || (options & kEtoGlyphIndex)) return;

  QString text;
  text.reserve(static_cast<qsizetype>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (wide) {
      text.append(QChar(static_cast<char16_t>(r.u16(offString + 2 * static_cast<std::size_t>(i)))));
    } else {
      // Single-byte text is taken as Latin-1, the common Windows code page's
      // close relative.
      text.append(QChar(static_cast<char16_t>(r.u8(offString + i))));
    }
  }

  // Font size: the logical height along the transformed y axis.
  const Font& f = dc_.font;
  const QPointF yAxis = t.map(QPointF(0, 1)) - t.map(QPointF(0, 0));
  const QPointF xAxis = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
  const double yScale = std::hypot(yAxis.x(), yAxis.y());
  const double xScale = std::hypot(xAxis.x(), xAxis.y());
  double pixels =
      f.height == 0 ? kDefaultFontPixels : std::abs(static_cast<double>(f.height)) * yScale;
  if (!std::isfinite(pixels) || pixels > kMaxFontPixels) return;
  QFont font = MakeFont(f, static_cast<int>(std::lround(pixels)));
  if (f.height > 0) {
    // A positive height is the cell height (ascent + descent), not the em.
    const QFontMetricsF cell(font);
    const double cellHeight = cell.ascent() + cell.descent();
    if (cellHeight > 0) pixels = pixels * pixels / cellHeight;
    if (!(pixels <= kMaxFontPixels)) return;
    font = MakeFont(f, static_cast<int>(std::lround(pixels)));
  }
  if (pixels < 1) return;
  if (f.width != 0) {
    const double average = QFontMetricsF(font).averageCharWidth();
    const double wanted = std::abs(static_cast<double>(f.width)) * xScale;
    if (average > 0 && std::isfinite(wanted)) {
      const double stretch = std::clamp(std::round(100 * wanted / average), 1.0, 4000.0);
      font.setStretch(static_cast<int>(stretch));
    }
  }
  const QFontMetricsF metrics(font);

  // Advances along the baseline, in pixels.
  std::vector<double> advances(count, 0);
  if (hasDx) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const double dx = r.i32(offDx + 4 * static_cast<std::size_t>(i) * (pdy ? 2 : 1));
      advances[i] = dx * xScale;
    }
  }
  double total = 0;
  if (hasDx) {
    for (double a : advances) total += a;
  } else {
    total = metrics.horizontalAdvance(text);
  }

  const bool updateCp = (dc_.textAlign & kTaUpdateCp) != 0;
  const QPointF reference = updateCp ? dc_.currentPosition : QPointF(r.i32(36), r.i32(40));
  const QPointF origin = t.map(reference);
  if (!WithinDeviceLimit(QRectF(origin, QSizeF(0, 0))) || !std::isfinite(total) ||
      std::abs(total) > kDeviceCoordLimit) {
    return;
  }

  double x0 = 0;
  switch (dc_.textAlign & kTaHorizontalMask) {
    case kTaRight:
      x0 = -total;
      break;
    case kTaCenter:
      x0 = -total / 2;
      break;
    default:
      break;
  }
  double baseline = 0;
  switch (dc_.textAlign & kTaVerticalMask) {
    case kTaBaseline:
      break;
    case kTaBottom:
      baseline = -metrics.descent();
      break;
    default:
      baseline = metrics.ascent();
      break;
  }
  if (updateCp) {
    const double logicalAdvance = xScale > 0 ? total / xScale : 0;
    const std::uint32_t horizontal = dc_.textAlign & kTaHorizontalMask;
    if (horizontal == kTaRight) dc_.currentPosition.rx() -= logicalAdvance;
    if (horizontal != kTaRight && horizontal != kTaCenter)
      dc_.currentPosition.rx() += logicalAdvance;
  }

  // The baseline runs along the transformed x axis, turned by the
  // escapement (counter-clockwise on the screen); glyphs stay upright even
  // when the mapping turns the y axis upwards.
  const double axisAngle = std::atan2(xAxis.y(), xAxis.x()) * 180 / std::numbers::pi;
  const double angle = axisAngle - f.escapement / 10.0;

  const QRectF box(x0, baseline - metrics.ascent(), std::abs(total),
                   metrics.ascent() + metrics.descent());
  QTransform placement;
  placement.translate(origin.x(), origin.y());
  placement.rotate(angle);
  if (!Charge(placement.mapRect(box))) return;

  painter_.save();
  if (hasRect && (options & kEtoClipped)) painter_.setClipRect(deviceRect, Qt::IntersectClip);
  painter_.setTransform(placement);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (dc_.backgroundMode == kOpaque) painter_.fillRect(box, dc_.backgroundColour);
  painter_.setFont(font);
  painter_.setPen(dc_.textColour);
  if (!hasDx) {
    painter_.drawText(QPointF(x0, baseline), text);
  } else {
    // The spacing may pile glyphs onto one another, so each one is charged
    // for a cell of its own, not only for its share of the string's box.
    const double cellWidth = std::max(metrics.maxWidth(), 1.0);
    double x = x0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (!Charge(placement.mapRect(QRectF(x, box.top(), cellWidth, box.height())))) {
        painter_.restore();
        return;
      }
      // A surrogate pair is one character with two spacing entries.
      const bool pair =
          text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
      painter_.drawText(QPointF(x, baseline), text.mid(i, pair ? 2 : 1));
      x += advances[static_cast<std::size_t>(i)];
      if (pair) x += advances[static_cast<std::size_t>(++i)];
    }
  }
  painter_.restore();
}

}  // namespace picture::emf
