// The job's options beyond the window's fields: the depth law and the dot
// count, as texts the user gives them in the Options dialog, on the command
// line or in the settings file.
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

}  // namespace params
