// Plays the records of an enhanced metafile onto an image with QPainter, the
// way the operating system's graphics interface plays them onto a bitmap.
//
// Contract:
// - The image is drawn on in place; pixels that no record paints keep their
//   colours. Drawing is aliased, as the operating system draws.
// - The picture frame of the header fills the whole image: the frame's
//   left-top corner goes to (0, 0) and its right-bottom corner to
//   (width, height), so that the frame covers pixels 0 .. width - 1 and
//   0 .. height - 1.
// - Every record's size is checked against the data before the record is
//   read, and every count inside a record against the record's size. A
//   record shorter than its type's fixed part (the record table in
//   playback.cpp) or whose contents are malformed is skipped, as are types
//   the table does not list. Play stops, keeping what was drawn, at EOF, at
//   the end of the data, at a record whose size does not fit, or when the
//   work limits are reached; none of these is a failure.
// - The work limits: a record count, and a budget that grows with the
//   image's size and, past a few pages' worth, only with the file's size
//   (WorkBudget below), so that neither a big claimed page nor a small file
//   buys more work than its drawing can take. Every bitmap a record
//   decodes, a brush's pattern too, pays for its pixels before it is
//   decoded, and one that its record's bits cannot hold is refused unread
//   (blit.cpp says which can be short). The record that would pass the
//   budget is not drawn, and play stops there.
// - Memory besides the image is bounded as well: the rasters that bitmaps
//   and patterns need stay within kMaxRasterBytes (below).
// - Text is drawn only when a QGuiApplication exists (Qt's fonts need one);
//   without it, text records are skipped.
// - The image is the caller's and must outlive the Playback, which draws on
//   it in place; nothing of the file is kept after Play returns.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/emf/header.h"
#include "picture/emf/objects.h"
#include "picture/emf/records.h"

namespace picture {
struct DibFormat;
class Raster;
}  // namespace picture

namespace picture::emf {

// Limits on the work one metafile may cause, so that a hostile file cannot
// make a load run for hours. Real drawings stay far below them.
inline constexpr std::int64_t kMaxRecords = std::int64_t{1} << 24;
// The painted-area budget: the pixels that all drawing records together may
// cover, with the other work charged in the same units (below), is
//   min(256 x W x H, 4 x W x H + 2^14 x nBytes) + 2^26
// for an image of W x H pixels and a file of nBytes. The page's size is the
// header's claim, a few bytes, so it cannot set the budget alone: with it a
// 7 KB file of a 16384 x 16384 page bought 2^36 units, 256 fills of the page
// and twenty seconds. Any file may cover its page a few times (a background
// and a drawing over it: the 3 KB libUEMF pages of 139 M pixels use 1.3
// pages' worth); past that its work grows with its size, 2^14 units (some
// sixteen microseconds) a byte, more than real drawings spend: the test
// fixtures stay 3.6 to 600 times below their budgets. The constant serves
// tiny images and tiny files.
inline constexpr std::int64_t kPaintedAreaFactor = 256;
inline constexpr std::int64_t kPagesForAnyFile = 4;
inline constexpr std::int64_t kWorkPerFileByte = std::int64_t{1} << 14;
inline constexpr std::int64_t kPaintedAreaExtra = std::int64_t{1} << 26;
// The budget of an image of `pixels` pixels played from a file of `fileBytes`.
std::int64_t WorkBudget(std::int64_t pixels, std::int64_t fileBytes);
// Memory the player holds besides the image, in rasters: those a record
// makes (a decoded bitmap, the copy, mirror image or 32-bit conversion of it
// that a raster operation works on, a brush's pattern) together with the
// patterns of every brush made so far, kept as a brush may be selected until
// play ends. Each raster counts before it is made, and pays its pixels to
// the budget; a record whose rasters would pass the cap makes none from
// there on and draws nothing, and play goes on. Stretching makes no raster
// of the destination's size: Qt scales as it paints, inside the image. A
// quarter of a gigabyte holds a decoded bitmap of 89 M pixels drawn whole,
// or 44 M mirrored, far beyond what real files embed; without it one bitmap
// of 2^28 pixels took 3.4 GB in copies.
inline constexpr std::int64_t kMaxRasterBytes = std::int64_t{1} << 28;
// Depth of the SAVEDC stack; deeper saves are ignored.
inline constexpr std::size_t kMaxSavedStates = 4096;
// Elements a path may hold; WIDENPATH could otherwise grow it without end.
inline constexpr int kMaxPathElements = 1 << 22;
// Device coordinates beyond this are refused by the operating system's
// graphics engine as well; shapes reaching further are not drawn.
inline constexpr double kDeviceCoordLimit = 1 << 27;

// True when a rectangle of device coordinates is finite and inside the
// device coordinate limit.
bool WithinDeviceLimit(const QRectF& deviceRect);

// Work Qt's raster engine does on a path beyond the pixels it covers, in the
// units of the painted-area budget (about a nanosecond each, measured with
// Qt 6.4 drawing aliased into RGB888): a one-pixel pen blends every pixel of
// a line on its own, and a filled outline costs per row that each edge
// crosses. Without this charge a polyline of a hundred thousand points zigzag
// across the picture, a few hundred kilobytes, stayed within the area budget
// and kept a load busy for many minutes.
inline constexpr std::int64_t kLinePixelWork = 256;
inline constexpr std::int64_t kEdgeRowWork = 512;
// Each piece of a row that a clip region of several rectangles cuts off.
inline constexpr std::int64_t kClipSpanWork = 128;
enum class PathWork {
  Fill,            // its edges, each subpath closed
  CosmeticStroke,  // its lines, pixel by pixel
  WideStroke,      // its outline: some four edges a segment, widened by the pen
};
// `clip` is the device rectangle drawn into; `penReach` is half the width of a
// wide pen. Curves count as their control polygons, which enclose them.
std::int64_t ScanWork(const QPainterPath& devicePath, const QRectF& clip, PathWork kind,
                      double penReach = 0);

class Playback {
 public:
  Playback(const EmfHeader& header, QImage& image);
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Plays the records that follow the header in the file's first
  // header.fileBytes bytes.
  void Play(std::span<const std::uint8_t> file);

 private:
  // Plays one record whose size has been checked against the data. A handler
  // may rely on the record holding its type's fixed part; it checks anything
  // beyond that itself and skips the rest of a record that does not fit.
  using Handler = void (Playback::*)(const RecordView& record);
  struct RecordRule {
    std::uint32_t type;
    std::size_t fixedSize;  // bytes, the 8-byte type and size included
    Handler play;
  };
  // The rule of a record type, from the record table in playback.cpp; null
  // for the types this player skips.
  static const RecordRule* RuleFor(std::uint32_t type);

  // playback.cpp: mapping and the work limits.
  QTransform PageTransform() const;
  QTransform Transform() const;             // logical units to image pixels
  QPointF ToDevice(QPointF logical) const;  // rounded to whole pixels
  // Counts work against the limits; false once they are reached, and from
  // then on nothing more is drawn.
  bool Charge(const QRectF& deviceBounds);
  bool ChargeUnits(std::int64_t units);

  // state.cpp: records that set the device context's state.
  void PlaySetMapMode(const RecordView& record);
  void FixIsotropicExtents();
  void PlaySetExtent(const RecordView& record);  // of the window or the viewport
  void PlaySetOrigin(const RecordView& record);  // of the window or the viewport
  void PlayScaleExtent(const RecordView& record);
  void PlaySetWorldTransform(const RecordView& record);
  void PlayModifyWorldTransform(const RecordView& record);
  void PlaySaveDc(const RecordView& record);
  void PlayRestoreDc(const RecordView& record);
  // Pens, brushes and fonts go to the slot the record names; slot 0 is
  // reserved for the metafile itself.
  template <GdiObject (*Read)(const RecordView&)>
  void PlayCreateObject(const RecordView& record) {
    const std::uint32_t index = record.u32(8);
    if (index != 0 && index < objects_.size()) objects_[index] = Read(record);
  }
  void PlaySelectObject(const RecordView& record);
  void PlayDeleteObject(const RecordView& record);
  void PlaySetBkMode(const RecordView& record);
  void PlaySetBkColor(const RecordView& record);
  void PlaySetTextColor(const RecordView& record);
  void PlaySetTextAlign(const RecordView& record);
  void PlaySetPolyFillMode(const RecordView& record);
  void PlaySetRop2(const RecordView& record);
  void PlaySetArcDirection(const RecordView& record);
  void PlaySetMiterLimit(const RecordView& record);

  // clip.cpp
  void PlayClipRecord(const RecordView& record);
  void ApplyClip();
  void CombineClip(const QRegion& region, std::uint32_t mode);
  QRegion LogicalRectRegion(double left, double top, double right, double bottom) const;
  bool ReadRegion(const RecordView& record, std::size_t offset, std::uint64_t bytes,
                  const QTransform& transform, QRegion& region) const;
  QRegion PathRegion(const QPainterPath& path);

  // shapes.cpp: pens, brushes, lines, shapes and paths.
  QPen DevicePen() const;
  QBrush DeviceBrush() const;
  bool SetRasterOperation();  // false when the mix draws nothing
  void DrawPath(const QPainterPath& path, bool fill, bool stroke);
  void AddOrDraw(const QPainterPath& figure, bool closedShape, bool fill);
  void PlayPoly(const RecordView& record);
  void PlayPolyPoly(const RecordView& record);
  void PlayMoveTo(const RecordView& record);
  void PlayLineTo(const RecordView& record);
  void PlaySetPixel(const RecordView& record);
  void PlayBox(const RecordView& record);
  void PlayArc(const RecordView& record);
  void PlayAngleArc(const RecordView& record);
  void PlayPathRecord(const RecordView& record);
  void PlayRegionPaint(const RecordView& record);
  QRectF DeviceBox(double left, double top, double right, double bottom, bool shrinkForPen) const;

  // text.cpp
  void PlayText(const RecordView& record);

  // blit.cpp
  void PlayBitBlt(const RecordView& record);
  void PlayStretchDiBits(const RecordView& record);
  void PlaySetDiBitsToDevice(const RecordView& record);
  void PlayPatternBrush(const RecordView& record);
  // Counts a raster of width x height pixels of `bytesPerPixel` that the
  // current record is about to make against the memory cap, then charges its
  // pixels; false, and it must not be made, when either would be passed.
  bool ReserveRaster(std::int64_t width, std::int64_t height, int bytesPerPixel);
  // Reserves a bitmap's decoded raster, then decodes it; false when the
  // reservation or the decoder fails.
  bool DecodeBitmap(const DibFormat& format, std::span<const std::uint8_t> bits, Raster& out);
  void FillWithRop(const QRectF& deviceRect, std::uint32_t rop);
  void DrawSourceWithRop(const QRectF& target, const QImage& source, const QRectF& sourceRect,
                         std::uint32_t rop);
  QRectF DeviceRect(double x, double y, double cx, double cy) const;

  EmfHeader header_;
  QImage& image_;
  QPainter painter_;
  QTransform base_;  // reference-device pixels to image pixels
  DcState dc_;
  std::vector<DcState> saved_;
  std::vector<GdiObject> objects_;
  QPainterPath path_;
  bool inPath_ = false;
  bool textEnabled_ = false;
  std::int64_t areaBudget_ = 0;
  // Most rectangles the clip region has in one row: Qt blends every piece of
  // a drawn row between them on its own, so each drawn row costs that many.
  std::int64_t clipSpans_ = 1;
  bool workLimitReached_ = false;
  // Bytes of the rasters the record being played has made, and of the
  // patterns of the brushes made so far (kMaxRasterBytes).
  std::int64_t recordRasterBytes_ = 0;
  std::int64_t patternBytes_ = 0;
};

}  // namespace picture::emf
