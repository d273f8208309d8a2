// The live parameter check: the eight rules that decide whether a toolpath can
// be made from the loaded picture, and the size summary shown when they hold.
//
// Contract: a pure function of the job's field texts and choices and the
// picture's size in pixels (0 x 0 when no picture is loaded). It never fails:
// a broken rule is its result, named by CheckRule, with the rule's one
// message as the status text. The approach height is checked once the eight
// rules hold, so a job without one is checked exactly as before.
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
  ApproachOutOfRange       // an approach height it cannot use (params::ApproachRefused)
};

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
