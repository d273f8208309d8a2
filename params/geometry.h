// The cut geometry: where the pixels lie on the work and how deep each one is
// plunged. The parameter check, the run plan and everything that reads a plan
// (a preview, an estimate) take these numbers from here and nowhere else.
//
// Contract:
// - Lengths are in the job's unit (mm or inches), angles in degrees; no unit
//   is converted here.
// - Products, differences and quotients that the check compares are taken in
//   extended precision and held as doubles afterwards, so the check and the
//   run get the same bits from the same inputs.
// - Pure functions: no failure; an input that is not a number gives a result
//   that is not a number, which the callers treat as their rules say.
//
// A depth law decides how deep a pixel of a given brightness goes. A new law
// is one class implementing DepthLaw, one Kind and one case in MakeDepthLaw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace params {

// Brightness of a pixel: R + G + B, from 0 (black) to 765 (white).
inline constexpr int kWhiteBrightness = 765;

// The picture's size in dots: its own pixels when `dots` is 0, else `dots`
// along the chosen side and the other side in proportion (rounded half up,
// at least 1). Sizes are 64-bit so that a caller can test them against the
// picture cap before anything is made.
struct DotGrid {
  std::int64_t width = 0;
  std::int64_t height = 0;
};
DotGrid DotsFor(int pictureWidth, int pictureHeight, int dots, bool widthSpecified);

// Largest dot count a job may ask for along its chosen side.
inline constexpr int kMaxDots = 65535;

// Distance between neighbouring pixel centres: the dimension less the tool's
// diameter, shared among the pixels along the side that the dimension names.
double Step(double dimension, double toolDiameter, int pixelsAlongSide);

// The top diameter of the round hole that a V tool plunged `depth` below the
// work surface leaves: tip + 2 x depth x tan(angle / 2). A plunge that does
// not go below the surface (depth 0 or less, or not a number) leaves none: 0.
double HoleDiameter(double depth, double toolEndDiameter, double vAngle);

// What every law may read of the job.
struct CutInputs {
  double step = 0;
  double toolEndDiameter = 0;  // flat tip of the V tool
  double vAngle = 0;           // included angle of the V, degrees
  bool inches = false;
  // The shallowest hole True tone cuts; 0 or less: the default of the unit
  // (TrueToneLaw::kMinimumMarkMm or kMinimumMarkIn).
  double minimumMark = 0;
};

// The heights a run moves between and the brightest pixel the survey found.
struct DepthFrame {
  double workZ = 0;
  double clearanceZ = 0;
  int surveyMax = 0;  // brightest pixel as stored, before any inversion, > 0
};

class DepthLaw {
 public:
  virtual ~DepthLaw() = default;
  // The depth below the work surface that a black pixel gets; the parameter
  // check compares it with the maximum depth of cut.
  virtual double FullPlungeDepth() const = 0;
  // The Z that a pixel of brightness `b` (0..765, after any inversion) is
  // plunged to, or nothing when the pixel is not cut.
  virtual std::optional<double> DepthFor(int b, const DepthFrame& frame) const = 0;
  // For a grey too light for a hole of its own, which DepthFor gives the
  // law's shallowest hole: the share of its dots (0 to 1) that are to carry
  // that hole so that, spread among them, the holes cover its darkness. The
  // run plan leaves the others uncut (toolpath/light_tones.h). Nothing for
  // a grey the law reaches, and for white.
  virtual std::optional<double> MarkShare(int /*b*/) const { return std::nullopt; }
};

// The law users know: the full plunge is (1.128 x step - tip) / tan(angle /
// 2), 1.128 x step being the diameter of the circle with the area of the
// pixel's square; as the hole's top diameter is tip + 2 x depth x tan(angle
// / 2), black's hole is 2 x 1.128 x step - tip wide, about two steps. The
// depth is linear in brightness from there up to the survey's brightest
// pixel, which touches the surface. White is not cut, nor is any pixel whose Z
// comes out equal to the clearance height or not a number.
class ClassicLaw final : public DepthLaw {
 public:
  explicit ClassicLaw(const CutInputs& inputs);
  double FullPlungeDepth() const override { return fullPlungeDepth_; }
  std::optional<double> DepthFor(int b, const DepthFrame& frame) const override;

 private:
  double fullPlungeDepth_;
};

// The law that reproduces the picture's greys: each pixel's round hole is as
// wide as makes the holes on the square lattice of pitch `step` cover the
// pixel's darkness (1 - b / 765) of the plane, overlaps counted once. A hole
// shallower than the minimum mark depth leaves no reliable mark in wood, so
// a pixel lighter than what that hole covers is cut to that depth, and the
// run plan leaves as many of such pixels uncut as makes the marks cover
// their darkness on average (MarkShare). The mark never goes deeper than the
// full plunge. The survey's brightest pixel plays no part. The full plunge
// (black) makes a hole of diameter sqrt(2) x step, which covers the whole
// plane.
class TrueToneLaw final : public DepthLaw {
 public:
  // Shallowest cut by default: 0.05 mm, or 0.002 in when the job is in
  // inches.
  static constexpr double kMinimumMarkMm = 0.05;
  static constexpr double kMinimumMarkIn = 0.002;

  explicit TrueToneLaw(const CutInputs& inputs);
  double FullPlungeDepth() const override;
  std::optional<double> DepthFor(int b, const DepthFrame& frame) const override;
  std::optional<double> MarkShare(int b) const override;

  // The share of the plane that holes of top diameter `d` on the lattice
  // cover, overlaps counted once: 0 to 1.
  double Coverage(double diameter) const;
  // The top diameter whose holes cover `darkness` (0 to 1), to 1e-9 step.
  double DiameterFor(double darkness) const;
  // Depth below the surface of a hole of top diameter `diameter`.
  double DepthOf(double diameter) const;
  double minimumMark() const { return minimumMark_; }

 private:
  // The depth of the shallowest hole: the minimum mark, or the full plunge
  // when that is shallower.
  double MarkDepth() const;

  CutInputs in_;
  double tangent_;  // tan(V angle / 2)
  double minimumMark_;
};

// The law of grooves (the Lines pattern): a groove along a row, of top width
// w = tip + 2 x depth x tan(V angle / 2), covers w / step of its row's band,
// so a pixel of darkness g (1 - b / 765) wants w = g x step, and black
// (w = step) is the full depth (step - tip) / (2 x tan(V angle / 2)). A
// pixel whose groove would be shallower than the minimum mark (as for
// TrueToneLaw, the job's or the unit's default) is cut to that depth, and
// the run plan leaves as many such pixels uncut as makes the marks cover
// their darkness on average (MarkShare: the darkness over the mark's width
// share), as True tone does with its light greys. The survey's brightest
// pixel plays no part.
class GrooveLaw final : public DepthLaw {
 public:
  explicit GrooveLaw(const CutInputs& inputs);
  double FullPlungeDepth() const override { return DepthOf(in_.step); }
  std::optional<double> DepthFor(int b, const DepthFrame& frame) const override;
  std::optional<double> MarkShare(int b) const override;
  // Depth below the surface of a groove of top width `width`.
  double DepthOf(double width) const { return (width - in_.toolEndDiameter) / (2 * tangent_); }

 private:
  // The shallowest groove: the minimum mark, or the full depth when that is
  // shallower.
  double MarkDepth() const;

  CutInputs in_;
  double tangent_;
  double minimumMark_;
};

enum class DepthLawKind { Classic, TrueTone };

// How each row is cut: a plunged dot per pixel, or grooves along the row
// whose width follows the darkness (whose law is GrooveLaw, whatever the
// depth law chosen for dots).
enum class Pattern { Dots, Lines };

std::unique_ptr<DepthLaw> MakeDepthLaw(DepthLawKind kind, const CutInputs& inputs,
                                       Pattern pattern = Pattern::Dots);

}  // namespace params
