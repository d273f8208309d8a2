// The G-code program text: the opening lines, the block of a machined pixel
// and the closing lines, byte for byte. Without the controller options there
// are 24 opening lines, three lines a block and five closing lines; the
// spindle start adds "M3" (and "G4 P" with its dwell) after the tool line and
// "M5" before "M30", the approach height a comment after the clearance's and
// a rapid before each plunge.
//
// Contract:
// - Every line ends in CR LF, the last ("M30") included; nothing precedes the
//   first line and nothing follows the final CR LF.
// - The text is single-byte: ASCII literals, the diameter sign of line 11 as
//   the one byte 0xD8 (Latin-1), and the field texts of lines 4 to 8 as
//   CommentText gives them.
// - Every formatted number uses a full stop: F4 and F2 through
//   params::FormatFixed, the work Z of line 3 through params::FormatGeneral.
// - No value is converted between units; the unit words are the only thing
//   that millimetres or inches change.
// - WriteProgram streams the text into a ByteSink in large chunks, so memory
//   does not grow with the picture; it stops at the sink's first failure and
//   returns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/byte_sink.h"
#include "toolpath/plan.h"

namespace toolpath {

// Credit text of header line 2.
inline constexpr std::string_view kCreditText = "Dotrelief halftone generator";

// A field text as it may stand inside a "( ... )" comment: "(" becomes "[",
// ")" becomes "]" and every control byte (below 0x20, and 0x7F) a blank, so
// that no text ends the comment early, nests one (which LinuxCNC refuses) or
// breaks the line into a block of its own. Every other byte, Latin-1 letters
// included, stays as it is.
std::string CommentText(std::string_view fieldText);

// The opening lines, without line ends. The field texts echoed in lines 4
// to 8 pass through CommentText; the numbers are parsed from the texts as
// typed, not from what the comments show, and the spindle's and the
// approach's come from `values`.
std::vector<std::string> HeaderLines(const params::Job& job, const ProgramValues& values);

// The closing lines, without line ends.
std::vector<std::string> TrailerLines(const ProgramValues& values);

struct WriteResult {
  std::int64_t lineCount = 0;  // lines handed to the sink
  std::error_code error;       // the sink's first failure, if any
};

// Writes the whole program of `plan` on `picture` (the picture it was planned
// for) into `sink`.
WriteResult WriteProgram(const Plan& plan, const picture::Raster& picture, ByteSink& sink);

}  // namespace toolpath
