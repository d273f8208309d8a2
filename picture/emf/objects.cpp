/*
 * Builds pens, brushes and fonts from their creation records and from stock-object indexes. Each
 * reader returns std::monostate when the record is too short for its fixed fields, and turns
 * styles the drawing code does not handle into solid ones. The cap, join and colour helpers are
 * shared by the pen readers.
 */
#include "picture/emf/objects.h"

#include <algorithm>
#include <cmath>

namespace picture::emf {

namespace {

// User dash styles longer than this are refused by the operating system too.
constexpr std::uint32_t kMaxUserDashes = 16;

// Any end-cap bits other than square or flat, including unknown values, give round caps.
Qt::PenCapStyle CapFromStyle(std::uint32_t style) {
  switch (style & kPsEndCapMask) {
    case kPsEndCapSquare:
      return Qt::SquareCap;
    case kPsEndCapFlat:
      return Qt::FlatCap;
    default:
      return Qt::RoundCap;
  }
}

Qt::PenJoinStyle JoinFromStyle(std::uint32_t style) {
  switch (style & kPsJoinMask) {
    case kPsJoinBevel:
      return Qt::BevelJoin;
    case kPsJoinMiter:
      return Qt::MiterJoin;
    default:
      return Qt::RoundJoin;
  }
}

Pen SolidPen(QColor colour, bool null = false) {
  Pen pen;
  pen.colour = colour;
  pen.null = null;
  return pen;
}

Brush SolidBrush(QColor colour, bool null = false) {
  Brush brush;
  brush.colour = colour;
  if (null) brush.kind = Brush::Kind::Null;
  return brush;
}

Font StockFont(std::int32_t height, std::int32_t weight, std::uint8_t pitchAndFamily,
               const char* face) {
  Font font;
  font.height = height;
  font.weight = weight;
  font.pitchAndFamily = pitchAndFamily;
  font.face = QString::fromLatin1(face);
  return font;
}

}  // namespace

// Byte 0 is red, byte 1 green, byte 2 blue. Example: 0x00FF8000 gives red 0x00, green 0x80, blue
// 0xFF.
QColor ColorFromRef(std::uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}

Font SystemFont() { return StockFont(16, 700, 0x22, "System"); }

GdiObject ReadPen(const RecordView& record) {
  // 28 bytes covers the last fixed read, the colour at offset 24.
  if (record.size() < 28) return std::monostate{};
  const std::uint32_t style = record.u32(12);
  const std::int32_t width = record.i32(16);
  Pen pen;
  pen.colour = ColorFromRef(record.u32(24));
  pen.style = style & kPsStyleMask;
  pen.null = pen.style == kPsNull;
  // insideFrame is recorded before the style is forced to solid, so that flag survives the change.
  pen.insideFrame = pen.style == kPsInsideFrame;
  // Simple pens are styled only when at most one unit wide; wider ones, and
  // styles that CREATEPEN does not know, draw solid.
  if (pen.insideFrame || pen.style > kPsDashDotDot || std::abs(std::int64_t{width}) > 1) {
    pen.style = kPsSolid;
  }
  // A pen of width 0 is one device pixel wide under every transform; wider
  // ones scale with it. Both kinds have round ends and joins.
  pen.cosmetic = width == 0;
  pen.width = std::abs(static_cast<double>(width));
  return pen;
}

GdiObject ReadExtPen(const RecordView& record) {
  // 52 bytes covers the fixed fields up to the dash count at offset 48; the dash entries after it
  // are checked separately by Fits.
  if (record.size() < 52) return std::monostate{};
  const std::uint32_t style = record.u32(28);
  Pen pen;
  pen.style = style & kPsStyleMask;
  pen.cosmetic = (style & kPsGeometric) == 0;
  pen.width = std::abs(static_cast<double>(record.i32(32)));
  const std::uint32_t brushStyle = record.u32(36);
  pen.colour = ColorFromRef(record.u32(40));
  // Either a null pen style or a null brush style makes the pen draw nothing.
  pen.null = pen.style == kPsNull || brushStyle == kBsNull;
  pen.insideFrame = pen.style == kPsInsideFrame;
  // User style (7) and alternate (8) are the highest styles kept; anything above them becomes
  // solid.
  if (pen.insideFrame || pen.style > kPsAlternate) pen.style = kPsSolid;
  pen.cap = CapFromStyle(style);
  pen.join = JoinFromStyle(style);
  if (pen.style == kPsUserStyle) {
    const std::uint32_t count = record.u32(48);
    // A missing, empty or overlong dash list, or one that runs past the record, falls back to
    // solid.
    if (count == 0 || count > kMaxUserDashes || !record.Fits(52, count, 4)) {
      pen.style = kPsSolid;
    } else {
      for (std::uint32_t i = 0; i < count; ++i) pen.userDashes.push_back(record.u32(52 + 4 * i));
      // An all-zero pattern draws nothing useful; treat it as solid.
      if (std::all_of(pen.userDashes.begin(), pen.userDashes.end(),
                      [](double d) { return d == 0; })) {
        pen.style = kPsSolid;
        pen.userDashes.clear();
      }
    }
  }
  return pen;
}

GdiObject ReadBrush(const RecordView& record) {
  if (record.size() < 24) return std::monostate{};
  Brush brush;
  brush.colour = ColorFromRef(record.u32(16));
  switch (record.u32(12)) {
    case kBsNull:
      brush.kind = Brush::Kind::Null;
      break;
    case kBsHatched:
      brush.kind = Brush::Kind::Hatched;
      brush.hatch = record.u32(20);
      // Hatch indexes above 5 fall back to a solid brush of the same colour.
      if (brush.hatch > 5) brush.kind = Brush::Kind::Solid;
      break;
    // All other styles, the pattern styles included, give a solid brush of the record's colour.
    default:
      brush.kind = Brush::Kind::Solid;
      break;
  }
  return brush;
}

GdiObject ReadFont(const RecordView& record) {
  // 104 bytes covers the face name: 32 two-byte units starting at offset 40.
  if (record.size() < 104) return std::monostate{};
  Font font;
  font.height = record.i32(12);
  font.width = record.i32(16);
  font.escapement = record.i32(20);
  font.weight = record.i32(28);
  font.italic = record.u8(32) != 0;
  font.underline = record.u8(33) != 0;
  font.strikeOut = record.u8(34) != 0;
  font.pitchAndFamily = record.u8(39);
  // The face name is up to 32 UTF-16 units and need not be terminated.
  for (std::size_t i = 0; i < 32; ++i) {
    // Units are appended one by one, so a surrogate pair enters the string as its two halves.
    const char16_t unit = record.u16(40 + 2 * i);
    if (unit == 0) break;
    font.face.append(QChar(unit));
  }
  return font;
}

std::optional<GdiObject> StockObject(std::uint32_t index) {
  // The stock flag is masked off, so a flagged index and the bare number select the same object.
  switch (index & ~kStockFlag) {
    case 0:
      return SolidBrush(Qt::white);
    case 1:
      return SolidBrush(QColor(0xC0, 0xC0, 0xC0));
    case 2:
      return SolidBrush(QColor(0x80, 0x80, 0x80));
    case 3:
      return SolidBrush(QColor(0x40, 0x40, 0x40));
    case 4:
      return SolidBrush(Qt::black);
    case 5:
      // The hollow brush keeps a black colour but is marked Null.
      return SolidBrush(Qt::black, true);
    case 6:
      return SolidPen(Qt::white);
    case 7:
      return SolidPen(Qt::black);
    case 8:
      return SolidPen(Qt::black, true);
    case 10:  // OEM_FIXED_FONT
    case 11:  // ANSI_FIXED_FONT
    case 16:  // SYSTEM_FIXED_FONT
      return StockFont(12, 400, 0x31, "Courier New");
    case 12:  // ANSI_VAR_FONT
      return StockFont(12, 400, 0x22, "MS Sans Serif");
    case 13:  // SYSTEM_FONT
    case 14:  // DEVICE_DEFAULT_FONT
      return SystemFont();
    case 17:  // DEFAULT_GUI_FONT
      return StockFont(-11, 400, 0x22, "MS Shell Dlg");
    case 18:  // DC_BRUSH, white until changed
      return SolidBrush(Qt::white);
    case 19:  // DC_PEN, black until changed
      return SolidPen(Qt::black);
    // Indexes 9 and 15 and everything from 20 up have no case and fall here.
    default:  // palettes and unknown indexes select nothing
      return std::nullopt;
  }
}

}  // namespace picture::emf
