// Drawing objects of a metafile (pens, brushes, fonts) and the device-context
// state that its records change.
//
// Contract:
// - Objects are read from their creation records with every size checked;
//   a record too short for its object yields std::monostate, which selects
//   nothing.
// - Stock objects (index 0x80000000 | n) have the operating system's
//   defaults: white, light grey, grey, dark grey, black and hollow brushes,
//   white, black and null pens, the system fonts.
// - DcState starts as a fresh device context: white brush, black one-pixel
//   pen, system font, black text on an opaque white background, alternate
//   fill, copy-pen mix, MM_TEXT with unit extents, identity world transform,
//   no clipping.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <Qt>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "picture/emf/records.h"

namespace picture::emf {

// Constants of the graphics device interface that the records carry.
enum : std::uint32_t {
  kStockFlag = 0x80000000,
  kPsSolid = 0,
  kPsDash = 1,
  kPsDot = 2,
  kPsDashDot = 3,
  kPsDashDotDot = 4,
  kPsNull = 5,
  kPsInsideFrame = 6,
  kPsUserStyle = 7,
  kPsAlternate = 8,
  kPsStyleMask = 0xF,
  kPsEndCapMask = 0xF00,
  kPsEndCapSquare = 0x100,
  kPsEndCapFlat = 0x200,
  kPsJoinMask = 0xF000,
  kPsJoinBevel = 0x1000,
  kPsJoinMiter = 0x2000,
  kPsGeometric = 0x10000,
  kBsSolid = 0,
  kBsNull = 1,
  kBsHatched = 2,
  kBsPattern = 3,
  kBsDibPattern = 5,
  kBsDibPatternPt = 6,
  kTransparent = 1,
  kOpaque = 2,
  kAlternate = 1,
  kWinding = 2,
  kR2CopyPen = 13,
  kR2Nop = 11,
};

// A colour from a COLORREF (0x00bbggrr); the top byte (palette flags) is
// ignored because the picture is drawn in true colour.
QColor ColorFromRef(std::uint32_t ref);

struct Pen {
  bool null = false;
  bool cosmetic = true;  // one device pixel whatever the transform
  double width = 0;      // logical units; used when not cosmetic
  QColor colour = Qt::black;
  std::uint32_t style = kPsSolid;  // kPsSolid ... kPsAlternate
  std::vector<double> userDashes;  // for kPsUserStyle
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  bool insideFrame = false;
};

struct Brush {
  enum class Kind { Solid, Null, Hatched, Pattern };
  Kind kind = Kind::Solid;
  QColor colour = Qt::white;
  std::uint32_t hatch = 0;
  QImage pattern;  // Kind::Pattern
};

struct Font {
  std::int32_t height = 0;  // logical units; < 0 character height, > 0 cell height
  std::int32_t width = 0;
  std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t pitchAndFamily = 0;
  QString face;
};

using GdiObject = std::variant<std::monostate, Pen, Brush, Font>;

// The font a fresh device context holds: the bold 16-pixel system font.
Font SystemFont();

GdiObject ReadPen(const RecordView& record);                // CREATEPEN
GdiObject ReadExtPen(const RecordView& record);             // EXTCREATEPEN
GdiObject ReadBrush(const RecordView& record);              // CREATEBRUSHINDIRECT
GdiObject ReadFont(const RecordView& record);               // EXTCREATEFONTINDIRECTW
std::optional<GdiObject> StockObject(std::uint32_t index);  // index with kStockFlag set

struct DcState {
  std::uint32_t mapMode = 1;  // MM_TEXT
  QPointF windowOrigin;
  QPointF viewportOrigin;
  QSizeF windowExtent{1, 1};
  QSizeF viewportExtent{1, 1};
  QTransform world;

  Pen pen;
  Brush brush;
  Font font = SystemFont();
  QColor textColour = Qt::black;
  QColor backgroundColour = Qt::white;
  std::uint32_t backgroundMode = kOpaque;
  std::uint32_t polyFillMode = kAlternate;
  std::uint32_t rop2 = kR2CopyPen;
  std::uint32_t textAlign = 0;
  bool clockwiseArcs = false;
  double miterLimit = 10;
  QPointF currentPosition;  // logical units

  // Clipping in destination pixels; nullopt means none.
  std::optional<QRegion> clip;
  std::optional<QRegion> metaClip;
};

}  // namespace picture::emf
