// The live parameter check: the eight rules that decide whether a toolpath can
// be made from the loaded picture, and the size summary shown when they hold.
// A pure function of the field texts, the picture size and the choices.
#pragma once

#include <string>
#include <string_view>

namespace params {

enum class CheckRule {
  Passed,
  LoadImage,              // 1: no picture in the working bitmap
  ToolEndTooLarge,        // 2
  VeeAngleTooSmall,       // 3
  VeeAngleTooLarge,       // 4
  ResolutionTooLow,       // 5
  ResolutionTooHigh,      // 6
  MaxDepthTooSmall,       // 7
  MaxDepthAboveThickness  // 8
};

struct CheckInput {
  std::string_view toolDiameter;     // Edit3
  std::string_view toolEndDiameter;  // Edit13
  std::string_view vAngle;           // Edit12
  std::string_view dimension;        // Edit9
  std::string_view maxDepthOfCut;    // Edit11
  std::string_view workThickness;    // Edit10
  int pictureWidth = 0;              // working bitmap; 0 x 0 when empty
  int pictureHeight = 0;
  bool widthSpecified = true;  // RadioButton1 selected
  bool inches = false;         // the inches test of the units choice
  char decimalSeparator = '.';
};

struct CheckResult {
  CheckRule rule = CheckRule::Passed;
  bool generateEnabled = false;
  std::string status;  // the rule's message, or the size summary
};

// The message of a rule ("" for Passed).
std::string_view CheckMessage(CheckRule rule);

CheckResult CheckParameters(const CheckInput& input);

}  // namespace params
