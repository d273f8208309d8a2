// The live parameter check: the eight rules that decide whether a toolpath can
// be made from the loaded picture, and the size summary shown when they hold.
//
// Contract: a pure function of the job's field texts and choices and the
// picture's size in pixels (0 x 0 when no picture is loaded). It never fails:
// a broken rule is its result, named by CheckRule, with the rule's one
// message as the status text. The approach height is checked once the eight
// rules hold, so a job without one is checked exactly as before; then what a
// controller could not run as written (a clearance, a feed, a number or a
// step it cannot take), which an ordinary job never meets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "params/job.h"

namespace params {

enum class CheckRule {
  Passed,
  LoadImage,               // 1: no picture in the working bitmap
  ToolEndTooLarge,         // 2
  VeeAngleTooSmall,        // 3
  VeeAngleTooLarge,        // 4
  ResolutionTooLow,        // 5
  ResolutionTooHigh,       // 6
  MaxDepthTooSmall,        // 7
  MaxDepthAboveThickness,  // 8
  TooManyDots,             // the job's dots make a grid beyond the picture cap
  ApproachOutOfRange,      // an approach height it cannot use (params::ApproachRefused)
  // What a controller cannot run as written, checked last:
  ClearanceNotAbove,  // the clearance does not lift the tool above the work
  FeedNotAbove,       // a plunge feed of 0 or less
  NumberTooLong,      // a position or feed needs more digits than a controller reads
  StepTooFine,        // neighbouring positions print alike at four decimals
};

// The largest magnitude a position may have, in the job's units: with the
// program's four decimals that is eight significant digits, all that GRBL's
// number reader keeps (it drops further digits; LinuxCNC reads more). The
// feed, written with two decimals, may go to kMaxWrittenFeed. Both stay far
// below the size at which the number would be written with an exponent,
// which neither controller reads.
inline constexpr double kMaxWrittenPosition = 10000;
inline constexpr double kMaxWrittenFeed = 1000000;
// The smallest step the program's positions tell apart: one unit of their
// last written decimal.
inline constexpr double kMinWrittenStep = 0.0001;

// Whether `rule` is one of those about what a controller cannot run, which
// the fields that no field rule reads (feed, corner, work Z, clearance) can
// break.
constexpr bool IsControllerRule(CheckRule rule) {
  return rule == CheckRule::ClearanceNotAbove || rule == CheckRule::FeedNotAbove ||
         rule == CheckRule::NumberTooLong || rule == CheckRule::StepTooFine;
}

struct CheckResult {
  CheckRule rule = CheckRule::Passed;
  bool generateEnabled = false;
  std::string status;  // the rule's message, or the size summary
};

// The message of a rule ("" for Passed).
std::string_view CheckMessage(CheckRule rule);

// The picture's size: the working bitmap's width and height in pixels. A job
// with dots is checked on its dot grid (DotsFor), which must stay within
// kMaxDotGrid dots, the cap of every picture.
struct PictureSize {
  int width = 0;
  int height = 0;
};

inline constexpr std::int64_t kMaxDotGrid = std::int64_t{1} << 28;

CheckResult CheckParameters(const Job& job, PictureSize picture);

}  // namespace params
