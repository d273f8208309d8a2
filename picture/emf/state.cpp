// Records that set the device context's state: the mapping from logical units
// to pixels, the world transform, saved states, the object table and the
// drawing attributes. None of them paints.
#include <algorithm>
#include <cmath>

#include "picture/emf/playback.h"

namespace picture::emf {

namespace {

// The mapping-mode numbers that PlaySetMapMode and ScalableMode compare against, and the modes
// that PlayModifyWorldTransform reads.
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

// Six floats four bytes apart, in QTransform's order (m11, m12, m21, m22, dx, dy); a non-finite
// value or one beyond 1e12 rejects the whole matrix and leaves out untouched, so callers keep
// their old transform.
bool ReadTransform(const RecordView& record, std::size_t offset, QTransform& out) {
  double m[6];
  for (int i = 0; i < 6; ++i) {
    m[i] = record.f32(offset + 4 * static_cast<std::size_t>(i));
    if (!std::isfinite(m[i]) || std::abs(m[i]) > 1e12) return false;
  }
  out = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  return true;
}

// Extents count only in the two mapping modes that scale freely.
bool ScalableMode(std::uint32_t mapMode) {
  return mapMode == kMmIsotropic || mapMode == kMmAnisotropic;
}

}  // namespace

void Playback::PlaySetMapMode(const RecordView& r) {
  // An unknown mode returns before mapMode is set, so it changes nothing.
  const std::uint32_t mode = r.u32(8);
  // Fixed modes take their extents from the reference device, in whole
  // units as the operating system computes them.
  const std::int64_t mmX = header_.deviceMillimetresX, mmY = header_.deviceMillimetresY;
  const double devX = header_.devicePixelsX, devY = header_.devicePixelsY;
  // The window spans the device's size in the mode's units, the viewport its pixels with a
  // negative height so that y grows upward; e.g. 200 mm over 1000 pixels in LoMetric gives a
  // window of 2000 units, half a pixel per unit.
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
    // Isotropic starts from the LoMetric extents; later extent records reshape them through
    // FixIsotropicExtents.
    case kMmIsotropic:
      fixed(mmX * 10, mmY * 10);
      break;
    case kMmHiMetric:
      fixed(mmX * 100, mmY * 100);
      break;
    case kMmLoEnglish:
      // Integer division truncates: 200 mm gives 200 * 1000 / 254 = 787 units, not 787.4.
      fixed(mmX * 1000 / 254, mmY * 1000 / 254);
      break;
    case kMmHiEnglish:
      fixed(mmX * 10000 / 254, mmY * 10000 / 254);
      break;
    case kMmTwips:
      fixed(mmX * 14400 / 254, mmY * 14400 / 254);
      break;
    // Anisotropic keeps whatever extents are current.
    case kMmAnisotropic:
      break;
    default:
      return;
  }
  // A header with zero millimetres would give a zero window extent; falling back to one to one
  // keeps the mapping from dividing by zero.
  if (dc_.windowExtent.width() == 0 || dc_.windowExtent.height() == 0) {
    dc_.windowExtent = QSizeF(1, 1);
    dc_.viewportExtent = QSizeF(1, 1);
  }
  dc_.mapMode = mode;
}

// Runs after every extent change but acts only in isotropic mode.
void Playback::FixIsotropicExtents() {
  if (dc_.mapMode != kMmIsotropic) return;
  // Logical units must have the same physical size along both axes: the
  // longer viewport extent shrinks to match the shorter one.
  const double mmPerPixelX =
      static_cast<double>(header_.deviceMillimetresX) / header_.devicePixelsX;
  const double mmPerPixelY =
      static_cast<double>(header_.deviceMillimetresY) / header_.devicePixelsY;
  // Millimetres per logical unit along each axis; e.g. equal pixel sizes, a 1000 x 1000 viewport
  // and a 100 x 50 window give y twice x, so the height becomes floor(1000 * 1 / 2 + 0.5) = 500.
  const double xdim = std::abs(dc_.viewportExtent.width() * mmPerPixelX / dc_.windowExtent.width());
  const double ydim =
      std::abs(dc_.viewportExtent.height() * mmPerPixelY / dc_.windowExtent.height());
  // Zero, negative or NaN sizes (a header with zero pixels, say) leave the extents as they are.
  if (!(xdim > 0) || !(ydim > 0)) return;
  if (xdim > ydim) {
    double cx = std::floor(dc_.viewportExtent.width() * ydim / xdim + 0.5);
    // An extent that rounds to zero becomes one pixel of the same sign, so extents never reach
    // zero.
    if (cx == 0) cx = dc_.viewportExtent.width() >= 0 ? 1 : -1;
    dc_.viewportExtent.setWidth(cx);
  } else if (ydim > xdim) {
    double cy = std::floor(dc_.viewportExtent.height() * xdim / ydim + 0.5);
    if (cy == 0) cy = dc_.viewportExtent.height() >= 0 ? 1 : -1;
    dc_.viewportExtent.setHeight(cy);
  }
}

void Playback::PlaySetExtent(const RecordView& r) {
  const std::int32_t cx = r.i32(8), cy = r.i32(12);
  // Extents count only in the scalable modes, and a zero extent is refused so that extents stay
  // nonzero.
  if (!ScalableMode(dc_.mapMode) || cx == 0 || cy == 0) return;
  (r.type() == kSetWindowExtEx ? dc_.windowExtent : dc_.viewportExtent) = QSizeF(cx, cy);
  FixIsotropicExtents();
}

void Playback::PlaySetOrigin(const RecordView& r) {
  (r.type() == kSetWindowOrgEx ? dc_.windowOrigin : dc_.viewportOrigin) =
      QPointF(r.i32(8), r.i32(12));
}

void Playback::PlayScaleExtent(const RecordView& r) {
  const double xNum = r.i32(8), xDenom = r.i32(12), yNum = r.i32(16), yDenom = r.i32(20);
  if (!ScalableMode(dc_.mapMode) || xDenom == 0 || yDenom == 0) return;
  QSizeF& extent = r.type() == kScaleWindowExtEx ? dc_.windowExtent : dc_.viewportExtent;
  // Truncates toward zero: an extent of 1000 scaled by 3/2 becomes 1500, and by 1/3 becomes 333.
  const double cx = std::trunc(extent.width() * xNum / xDenom);
  const double cy = std::trunc(extent.height() * yNum / yDenom);
  // Results that are zero or outside the 32-bit range are dropped and the old extent stays.
  if (cx == 0 || cy == 0 || std::abs(cx) > 2147483647.0 || std::abs(cy) > 2147483647.0) return;
  extent = QSizeF(cx, cy);
  FixIsotropicExtents();
}

void Playback::PlaySetWorldTransform(const RecordView& r) {
  QTransform t;
  // A rejected matrix leaves the world transform as it was.
  if (ReadTransform(r, 8, t)) dc_.world = t;
}

void Playback::PlayModifyWorldTransform(const RecordView& r) {
  QTransform t;
  // The mode follows the six floats at offsets 8 to 31.
  const std::uint32_t mode = r.u32(32);
  if (mode == kMwtIdentity) {
    dc_.world = QTransform();
  } else if (ReadTransform(r, 8, t)) {
    // In Qt's row-vector order t * world maps points through t first, then through the current
    // world transform.
    if (mode == kMwtLeftMultiply) dc_.world = t * dc_.world;
    if (mode == kMwtRightMultiply) dc_.world = dc_.world * t;
    if (mode == kMwtSet) dc_.world = t;
  }
}

void Playback::PlaySaveDc(const RecordView&) {
  // Saves past kMaxSavedStates are dropped, so later restores address the older saves.
  if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
}

void Playback::PlayRestoreDc(const RecordView& r) {
  // Negative: relative to the top of the stack (-1 is the last save);
  // positive: an absolute save level counted from 1.
  const std::int64_t relative = r.i32(8);
  const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
  // With three saves, -1 gives index 2 (the last save) and 1 gives index 0 (the first).
  const std::int64_t target = relative < 0 ? depth + relative : relative - 1;
  if (target < 0 || target >= depth) return;
  dc_ = saved_[static_cast<std::size_t>(target)];
  // The restored save and every save above it leave the stack, and ApplyClip then runs on the
  // restored state.
  saved_.resize(static_cast<std::size_t>(target));
  ApplyClip();
}

void Playback::PlaySelectObject(const RecordView& r) {
  const std::uint32_t index = r.u32(8);
  GdiObject object;
  if (index & kStockFlag) {
    // An unknown stock index, an index out of range or a deleted slot leaves object empty, and
    // then no attribute changes.
    if (auto stock = StockObject(index)) object = *stock;
  } else if (index < objects_.size()) {
    object = objects_[index];
  }
  if (auto* pen = std::get_if<Pen>(&object)) dc_.pen = *pen;
  if (auto* brush = std::get_if<Brush>(&object)) dc_.brush = *brush;
  if (auto* font = std::get_if<Font>(&object)) dc_.font = *font;
}

void Playback::PlayDeleteObject(const RecordView& r) {
  const std::uint32_t index = r.u32(8);
  // Slot 0 is never cleared; a cleared slot becomes empty, so selecting it later does nothing.
  if (index != 0 && index < objects_.size()) objects_[index] = std::monostate{};
}

void Playback::PlaySetBkMode(const RecordView& r) {
  if (r.u32(8) == kTransparent || r.u32(8) == kOpaque) dc_.backgroundMode = r.u32(8);
}

void Playback::PlaySetBkColor(const RecordView& r) {
  dc_.backgroundColour = ColorFromRef(r.u32(8));
}

void Playback::PlaySetTextColor(const RecordView& r) { dc_.textColour = ColorFromRef(r.u32(8)); }

void Playback::PlaySetTextAlign(const RecordView& r) { dc_.textAlign = r.u32(8); }

void Playback::PlaySetPolyFillMode(const RecordView& r) {
  if (r.u32(8) == kAlternate || r.u32(8) == kWinding) dc_.polyFillMode = r.u32(8);
}

void Playback::PlaySetRop2(const RecordView& r) {
  // The accepted range matches the codes ModeForRop2 handles, including kR2Nop; anything else
  // keeps the current value.
  if (r.u32(8) >= 1 && r.u32(8) <= 16) dc_.rop2 = r.u32(8);
}

// Only 2 means clockwise; any other value means counter-clockwise.
void Playback::PlaySetArcDirection(const RecordView& r) { dc_.clockwiseArcs = r.u32(8) == 2; }

void Playback::PlaySetMiterLimit(const RecordView& r) {
  // Written as a float by the operating system and as an integer by
  // some other writers.
  const float asFloat = r.f32(8);
  // An integer such as 10 read as a float gives a tiny denormal that fails the range test, so the
  // same bytes are then read as an unsigned integer.
  const double limit = (std::isfinite(asFloat) && asFloat >= 1 && asFloat <= 1000)
                           ? static_cast<double>(asFloat)
                           : static_cast<double>(r.u32(8));
  if (limit >= 1 && limit <= 1000) dc_.miterLimit = limit;
}

}  // namespace picture::emf
