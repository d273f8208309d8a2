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
  DepthLawKind depthLaw = DepthLawKind::Classic;
  // Dots along the chosen side, 1 to kMaxDots; 0: one dot per picture pixel.
  // The caller checks the grid it makes against the picture cap.
  int dots = 0;
  // The machine figures of the time estimate (params/machine.h), in the job's
  // units like the feed; the texts here are the defaults in millimetres.
  std::string rapidXY = "3000";  // rapid rate of X and Y, per minute
  std::string rapidZ = "1000";   // rapid rate of Z, per minute
  std::string accelXY = "200";   // acceleration of X and Y, per second squared
  std::string accelZ = "100";    // acceleration of Z, per second squared
  // What the program asks of the controller beyond the moves (params/options.h
  // has the ranges). Off by default: the program is then as it always was.
  bool spindle = false;    // start the spindle (M3) before cutting, stop it (M5) at the end
  int spindleRpm = 18000;  // S of the tool line while `spindle` is on
  double dwell = 3;        // seconds to wait after M3, in hundredths
  std::string approach;    // rapid approach height above the work, a length as typed; "": off
};

}  // namespace params
