// The machine figures an estimate of the machining time needs: the rapid rates
// and accelerations of the XY and Z axes, and the junction deviation that sets
// how fast the controller takes a corner between two moves.
//
// Contract:
// - A job keeps them as texts (params::Options rapidXY, rapidZ, accelXY, accelZ),
//   in the job's units like the feed: rates per minute (mm/min or in/min),
//   accelerations per second squared (mm/s^2 or in/s^2), the junction
//   deviation a length (mm or in).
// - The defaults are 3000 mm/min (rapid XY), 1000 mm/min (rapid Z), 200 mm/s^2
//   (acceleration XY), 100 mm/s^2 (acceleration Z) and 0.01 mm (junction
//   deviation, GRBL's own default). A Job is made with the millimetre texts
//   "3000", "1000", "200", "100" and "0.01"; a job in inches takes
//   DefaultMachineText's converted texts (the unit switch converts the texts
//   as it converts the feed).
// - A figure's text is read strictly (params::ParseStrictNumber): a text that
//   is not a number, or not above zero (the junction deviation: below zero;
//   0 stops at every corner), or not finite, gives nothing, and the caller
//   refuses it (the Options dialog keeps it, the command-line tool
//   reports bad usage).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "params/job.h"

namespace params {

// The figures as numbers, in the job's units.
struct Machine {
  double rapidXY = 3000;  // per minute
  double rapidZ = 1000;   // per minute
  double accelXY = 200;   // per second squared
  double accelZ = 100;    // per second squared
  // How far from a corner the controller's imagined arc through it passes:
  // the larger, the faster it takes corners; 0 stops at every one.
  double junctionDeviation = 0.01;
};

// One figure: its row in the option table (params/option_table.h, which
// has its settings key, command-line flag and default) and where a Machine
// keeps its number.
struct MachineFigure {
  std::string_view settingsKey;
  double Machine::*value;
};

inline constexpr std::array<MachineFigure, 5> kMachineFigures{{
    {"RapidXY", &Machine::rapidXY},
    {"RapidZ", &Machine::rapidZ},
    {"AccelXY", &Machine::accelXY},
    {"AccelZ", &Machine::accelZ},
    {"JunctionDeviation", &Machine::junctionDeviation},
}};

// The figure's text in `options`.
const std::string& MachineText(const MachineFigure& figure, const Options& options);

// A figure's value: a finite number above zero (or zero too, when
// `zeroAllowed`), or nothing.
std::optional<double> ParseMachineFigure(std::string_view text, char decimalSeparator = '.',
                                         bool zeroAllowed = false);

// All the figures of `job`, read with its decimal separator; nothing when
// any of them is refused.
std::optional<Machine> MachineFromJob(const Job& job);

// The default text of `figure` in the job's units: the millimetre text, or
// that text converted as the unit switch converts it ("118.1102" for 3000).
std::string DefaultMachineText(const MachineFigure& figure, bool inches);

// True when `text` reads as the default of `figure` in those units, up to the
// drift that switching units back and forth leaves (one part in 10^5, or half
// an inch-decimal for a small length): such a figure need not be stored.
bool IsDefaultMachineText(const MachineFigure& figure, std::string_view text, bool inches,
                          char decimalSeparator = '.');

// Sets all the texts of `job` to their defaults in job.inches' units.
void SetDefaultMachine(Job& job);

}  // namespace params
