#include "picture/emf/records.h"

#include <bit>

namespace picture::emf {

float RecordView::f32(std::size_t offset) const { return std::bit_cast<float>(u32(offset)); }

std::size_t FixedRecordSize(std::uint32_t type) {
  switch (type) {
    case kHeader:
      return 88;
    case kPolyBezier:
    case kPolygon:
    case kPolyline:
    case kPolyBezierTo:
    case kPolylineTo:
    case kPolyBezier16:
    case kPolygon16:
    case kPolyline16:
    case kPolyBezierTo16:
    case kPolylineTo16:
      return 28;  // bounds, point count
    case kPolyPolyline:
    case kPolyPolygon:
    case kPolyPolyline16:
    case kPolyPolygon16:
      return 32;  // bounds, figure count, point count
    case kSetWindowExtEx:
    case kSetWindowOrgEx:
    case kSetViewportExtEx:
    case kSetViewportOrgEx:
    case kOffsetClipRgn:
    case kMoveToEx:
    case kLineTo:
    case kExtSelectClipRgn:
      return 16;
    case kSetPixelV:
      return 20;
    case kSetMapMode:
    case kSetBkMode:
    case kSetPolyFillMode:
    case kSetRop2:
    case kSetTextAlign:
    case kSetTextColor:
    case kSetBkColor:
    case kRestoreDc:
    case kSelectObject:
    case kDeleteObject:
    case kSetArcDirection:
    case kSetMiterLimit:
    case kSelectClipPath:
      return 12;
    case kExcludeClipRect:
    case kIntersectClipRect:
    case kScaleViewportExtEx:
    case kScaleWindowExtEx:
    case kCreateBrushIndirect:
    case kEllipse:
    case kRectangle:
    case kFillPath:
    case kStrokeAndFillPath:
    case kStrokePath:
      return 24;
    case kSetWorldTransform:
      return 32;
    case kModifyWorldTransform:
      return 36;
    case kCreatePen:
    case kAngleArc:
    case kInvertRgn:
    case kPaintRgn:
      return 28;
    case kRoundRect:
    case kFillRgn:
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt:
      return 32;
    case kArc:
    case kChord:
    case kPie:
    case kArcTo:
    case kFrameRgn:
      return 40;
    case kExtCreatePen:
      return 52;
    case kExtTextOutA:
    case kExtTextOutW:
      return 60;  // without the optional rectangle
    case kSetDiBitsToDevice:
      return 76;
    case kStretchDiBits:
      return 80;
    case kBitBlt:
      return 100;
    case kStretchBlt:
      return 108;
    case kExtCreateFontIndirectW:
      return 104;  // object index + LOGFONTW
    default:
      return 8;
  }
}

}  // namespace picture::emf
