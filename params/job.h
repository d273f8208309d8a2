// One description of a job: everything the user gives for one program, as the
// window's controls or the command-line options hold it.
//
// Contract:
// - The parameter fields are kept as texts, exactly as typed (single-byte
//   Latin-1, not parsed, not trimmed); each consumer parses what it needs with
//   its own default and `decimalSeparator`, so a field that is not a number
//   never stops anything.
// - The two file names are paths in the system's encoding.
// - Lengths and feeds are in the unit that `inches` names; nothing here
//   converts them.
#pragma once

#include <string>

#include "params/geometry.h"

namespace params {

// The job's options beyond the window's fields: one row each in
// params/option_table.h, which gives its settings key, command-line flag,
// dialog row, range and default. A default-made Options is only zeroes (and
// a gamma of 1, which changes nothing); the defaults are DefaultOptions's, and at those the program
// is exactly what the fields alone make.
struct Options {
  DepthLawKind depthLaw = DepthLawKind::Classic;
  Pattern pattern = Pattern::Dots;
  // Dots along the chosen side, 1 to kMaxDots; 0: one dot per picture pixel.
  // The caller checks the grid it makes against the picture cap.
  int dots = 0;
  // The shallowest hole True tone cuts, in the job's units, above 0: a
  // shallower one leaves no reliable mark in the wood.
  double minimumMark = 0;
  // Adjustments of the picture as machined (picture/adjust.h): all neutral
  // by default, and then the picture is cut exactly as it is.
  int brightness = 0;      // -100 to 100
  int contrast = 0;        // -100 to 100
  double gamma = 1;        // 0.2 to 5, in hundredths
  bool normalize = false;  // stretch the tones to black and white
  double sharpen = 0;      // 0 to 3, in hundredths
  // What the program asks of the controller beyond the moves.
  bool spindle = false;  // start the spindle (M3) before cutting, stop it (M5) at the end
  int spindleRpm = 0;    // S of the tool line while `spindle` is on
  double dwell = 0;      // seconds to wait after M3, in hundredths
  std::string approach;  // rapid approach height above the work, a length as typed; "": off
  // The machine figures of the time estimate (params/machine.h), texts in the
  // job's units like the feed.
  std::string rapidXY;            // rapid rate of X and Y, per minute
  std::string rapidZ;             // rapid rate of Z, per minute
  std::string accelXY;            // acceleration of X and Y, per second squared
  std::string accelZ;             // acceleration of Z, per second squared
  std::string junctionDeviation;  // how the controller takes corners, a length

  bool operator==(const Options&) const = default;
};

// Every option at its default, in inches or millimetres (params/option_table.h).
Options DefaultOptions(bool inches);

struct Job {
  std::string pictureName;      // Edit1
  std::string outputName;       // Edit2
  std::string toolDiameter;     // Edit3
  std::string feedrate;         // Edit4
  std::string pictureX;         // Edit5
  std::string pictureY;         // Edit6
  std::string workZ;            // Edit7
  std::string clearance;        // Edit8
  std::string dimension;        // Edit9
  std::string workThickness;    // Edit10, read by the parameter check only
  std::string maxDepthOfCut;    // Edit11, read by the parameter check only
  std::string vAngle;           // Edit12
  std::string toolEndDiameter;  // Edit13
  bool widthSpecified = true;   // RadioButton1 selected: the dimension is the width
  bool inches = false;          // the inches test of the units choice
  bool invert = false;          // CheckBox1 ticked
  char decimalSeparator = '.';  // the separator the fields are read with
  // Everything beyond the fields, in the units that `inches` names.
  Options options = DefaultOptions(false);
};

}  // namespace params
