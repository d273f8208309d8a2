/*
 * Decides whether a job can become a toolpath. CheckParameters turns the picture size and dot
 * option into a grid, reads each field text with ParseNumber and its own default, and derives the
 * step and the depth law's full plunge depth. It then tests the rules in a fixed order and returns
 * the first one broken, with CheckMessage's text, or the SizeSummary line when all hold. That
 * order decides which message the user sees when several rules break at once.
 */
#include "params/check.h"

#include <cmath>

#include "params/geometry.h"
#include "params/number_text.h"
#include "params/options.h"

namespace params {

namespace {

std::string_view UnitWord(bool inches) { return inches ? "in" : "mm"; }

// For instance SizeSummary(120.5, 80, 0.25, false, '.') gives "Dotrelief = 120.50mm W x 80.00mm H.
// Step per pixel = 0.25mm."
std::string SizeSummary(double width, double height, double step, bool inches, char separator) {
  std::string text = "Dotrelief = ";
  text += FormatFixed(width, 2, separator);
  text += UnitWord(inches);
  text += " W x ";
  text += FormatFixed(height, 2, separator);
  text += UnitWord(inches);
  text += " H. Step per pixel = ";
  text += FormatFixed(step, 2, separator);
  text += UnitWord(inches);
  text += '.';
  return text;
}

// Every failure leaves generate disabled.
CheckResult Fail(CheckRule rule) { return {rule, false, std::string(CheckMessage(rule))}; }

}  // namespace

std::string_view CheckMessage(CheckRule rule) {
  switch (rule) {
    case CheckRule::Passed:
      return "";
    case CheckRule::LoadImage:
      return "Load Image";
    case CheckRule::ToolEndTooLarge:
      return "Tool End Larger Diameter than Tool Diameter";
    case CheckRule::VeeAngleTooSmall:
      return "Tool Vee angle too small.";
    case CheckRule::VeeAngleTooLarge:
      return "Tool Vee angle too large.";
    case CheckRule::ResolutionTooLow:
      return "Either image too low resolution or machined picture too large.";
    case CheckRule::ResolutionTooHigh:
      return "Either image too high resolution or machined picture too small.";
    case CheckRule::MaxDepthTooSmall:
      return "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth.";
    case CheckRule::TooManyDots:
      return "Too many dots for this picture.";
    case CheckRule::ApproachOutOfRange:
      return kApproachOutOfRange;
    case CheckRule::ClearanceNotAbove:
      return "Clearance from Work must be above 0.";
    case CheckRule::FeedNotAbove:
      return "Plunge Feedrate must be above 0.";
    case CheckRule::NumberTooLong:
      return "Picture position or size too large: a coordinate would need more than 8 digits.";
    case CheckRule::StepTooFine:
      return "Step per pixel too small: positions are written to 4 decimals.";
    case CheckRule::MaxDepthAboveThickness:
      // The opening quote is missing in the message users know; kept as it is.
      return "Max depth of Cut' larger than 'Work Thickness'.";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

CheckResult CheckParameters(const Job& job, PictureSize loaded) {
  const char sep = job.decimalSeparator;
  // The grid cap is tested before every other rule and before the grid is narrowed to int below,
  // and only when dots are set and a picture is loaded.
  const DotGrid grid = DotsFor(loaded.width, loaded.height, job.options.dots, job.widthSpecified);
  if (job.options.dots > 0 && loaded.width >= 1 && loaded.height >= 1 &&
      grid.width * grid.height > kMaxDotGrid) {
    return Fail(CheckRule::TooManyDots);
  }
  const PictureSize picture{static_cast<int>(grid.width), static_cast<int>(grid.height)};
  const bool pictureLoaded = picture.width >= 1 && picture.height >= 1;

  // The fields are read with the check's own defaults; the tool end diameter
  // defaults to the tool diameter just read.
  const double toolDiameter = ParseNumber(job.toolDiameter, 0, sep);
  const double toolEnd = ParseNumber(job.toolEndDiameter, toolDiameter, sep);
  const double vAngle = ParseNumber(job.vAngle, 0, sep);
  // Without a picture the step stays 1 so the depth law still gets a value; rule 1 then refuses
  // the job anyway.
  double step = 1;
  if (pictureLoaded) {
    step = Step(ParseNumber(job.dimension, 100, sep), toolDiameter,
                job.widthSpecified ? picture.width : picture.height);
  }
  const double maxDepth = ParseNumber(job.maxDepthOfCut, 0, sep);
  const double thickness = ParseNumber(job.workThickness, 0, sep);
  const double fullPlungeDepth =
      MakeDepthLaw(
          job.options.depthLaw,
          {.step = step, .toolEndDiameter = toolEnd, .vAngle = vAngle, .inches = job.inches},
          job.options.pattern)
          ->FullPlungeDepth();

  if (!pictureLoaded) return Fail(CheckRule::LoadImage);
  // The rules are written as negations, so a comparison that is false for any reason, NaN
  // included, breaks the rule.
  if (!(toolEnd < toolDiameter)) return Fail(CheckRule::ToolEndTooLarge);
  if (!(vAngle > 0)) return Fail(CheckRule::VeeAngleTooSmall);
  if (!(vAngle <= 179.9)) return Fail(CheckRule::VeeAngleTooLarge);
  // Products in extended precision, as the depth is computed.
  if (!(step <= 0.886L * toolDiameter)) return Fail(CheckRule::ResolutionTooLow);
  if (!(step >= 1.5L * toolEnd)) return Fail(CheckRule::ResolutionTooHigh);
  if (!(fullPlungeDepth <= maxDepth)) return Fail(CheckRule::MaxDepthTooSmall);
  if (!(maxDepth < thickness)) return Fail(CheckRule::MaxDepthAboveThickness);
  // The clearance may have changed since the approach height was accepted.
  if (ApproachRefused(job)) return Fail(CheckRule::ApproachOutOfRange);

  // What the program would write, read with the run's defaults: a controller
  // must be able to run it as written.
  const double width = picture.width * step + toolDiameter;
  const double height = picture.height * step + toolDiameter;
  // Clearance and feed take the run's defaults, 1 and 200, not 0 as the rules above do.
  const double clearance = ParseNumber(job.clearance, 1, sep);
  const double feed = ParseNumber(job.feedrate, 200, sep);
  if (!(clearance > 0)) return Fail(CheckRule::ClearanceNotAbove);
  if (!(feed > 0)) return Fail(CheckRule::FeedNotAbove);
  const double x = ParseNumber(job.pictureX, 0, sep);
  const double y = ParseNumber(job.pictureY, 0, sep);
  const double workZ = ParseNumber(job.workZ, 0, sep);
  // The bound is strict: 9999.9999 fits, 10000 does not.
  const auto fits = [](double value) { return std::fabs(value) < kMaxWrittenPosition; };
  // Both corners, the work surface, the clearance height and the deepest plunge are all tested,
  // since each is a position the program writes.
  if (!(fits(x) && fits(x + width) && fits(y) && fits(y + height) && fits(workZ) &&
        fits(workZ + clearance) && fits(workZ - fullPlungeDepth) && feed < kMaxWrittenFeed)) {
    return Fail(CheckRule::NumberTooLong);
  }
  // A step of 0.00005 fails, as neighbouring positions would print alike at four decimals.
  if (!(step >= kMinWrittenStep)) return Fail(CheckRule::StepTooFine);

  // The only result with generate enabled.
  return {CheckRule::Passed, true, SizeSummary(width, height, step, job.inches, sep)};
}

}  // namespace params
