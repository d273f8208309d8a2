// The job's options beyond the window's fields: the depth law, the dot
// count, the spindle start and the rapid approach height, as texts the user
// gives them in the Options dialog, on the command line or in the settings
// file.
//
// Contract: pure functions; a text that is not a valid value gives nothing,
// and the caller refuses it (the dialog keeps it from being accepted, the
// command-line tool reports bad usage).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "params/geometry.h"

namespace params {

struct Job;

// Dots along the chosen side: empty (or blanks) or "0" is 0, one dot per
// picture pixel; otherwise a whole number from 1 to kMaxDots, digits only.
std::optional<int> ParseDots(std::string_view text);

// The text a dot count is shown and stored as: "" for 0.
std::string DotsText(int dots);

// "classic" and "true", as the command line names the laws.
std::optional<DepthLawKind> DepthLawNamed(std::string_view name);

// The settings file's number for a law (0 Classic, 1 True tone), and back;
// an unknown number is Classic.
int DepthLawNumber(DepthLawKind kind);
DepthLawKind DepthLawFromNumber(int number);

// Spindle speed in rpm: a whole number from 1 to 100000, digits
// only, blanks around allowed.
std::optional<int> ParseSpindleRpm(std::string_view text);

// Dwell after the spindle start, in seconds from 0 to 60: digits with
// at most one `decimalSeparator`, blanks around allowed. The value is rounded
// to hundredths, the precision the program writes, so that a dwell that
// shows as 0.00 is no dwell at all.
std::optional<double> ParseDwell(std::string_view text, char decimalSeparator = '.');

// The text a dwell is shown and stored as: the shortest form, "3" or "1.25".
std::string DwellText(double seconds, char decimalSeparator = '.');

// A length as the approach height is typed: an optional minus sign, digits
// with at most one `decimalSeparator`, blanks around allowed; no exponent,
// no grouping. Nothing for any other text, the empty one included.
std::optional<double> ParseLength(std::string_view text, char decimalSeparator);

// Whether `text` is an approach height the job may hold: empty (off) or a
// length.
bool ApproachTextValid(std::string_view text, char decimalSeparator);

inline constexpr std::string_view kApproachOutOfRange =
    "Approach height must be at least 0 and below the clearance.";

// The job's approach height h, when it is on and usable: a length with
// 0 <= h < clearance, the clearance field read with the run's default 1.
// Nothing when it is off, or set but not usable (see ApproachRefused).
std::optional<double> ApproachHeight(const Job& job);

// Whether the job sets an approach height it cannot use: not a length, below
// 0, or not below the clearance. A rapid to such a height would go into the
// work or above the clearance it should save time under.
bool ApproachRefused(const Job& job);

}  // namespace params
