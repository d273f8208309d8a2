// The numbers that a program carries, computed once by the run plan
// (toolpath/plan.h) from the job and the picture.
//
// Contract: lengths in the job's units (millimetres, or inches when `inches`),
// as computed, not yet rounded to the printed decimals; the program text
// (toolpath/internal/program_text.h) formats them and nothing converts them.
#pragma once

#include <optional>

namespace toolpath {

struct ProgramValues {
  double workZ = 0;
  double toolDiameter = 0;
  int width = 0;   // W, pixels
  int height = 0;  // H, pixels
  double step = 0;
  double xOrigin = 0;  // X of the left column
  double topRowY = 0;  // Y of the top row
  double fullPlungeDepth = 0;
  double lowestZ = 0;  // Z of a black pixel
  double clearanceZ = 0;
  double retractZ = 0;
  double feed = 0;
  bool inches = false;
  double toolEndDiameter = 0;  // flat tip of the V tool
  double vAngle = 0;           // included angle of the V, degrees
  // The controller options, as the program carries them; a machining-time
  // estimate reads the last two besides the moves.
  bool spindle = false;     // M3 after the tool line, M5 before M30
  int spindleRpm = 1000;    // S of the tool line; 1000 while the user starts the spindle
  double dwellSeconds = 0;  // G4 after M3, in hundredths; 0 when nothing waits
  // Where each plunge starts feeding, reached by a rapid from clearanceZ;
  // nothing: the plunge feeds all the way from clearanceZ.
  std::optional<double> approachZ;
};

}  // namespace toolpath
