// The G-code program's writer: it lays out the plan's opening lines, the
// block of every machined pixel and the closing lines (their text is the
// plan's, from toolpath/internal/program_text.h).
//
// Contract:
// - Every line ends in CR LF, the last ("M30") included; nothing precedes the
//   first line and nothing follows the final CR LF.
// - Pixels are visited in serpentine order: even rows left to right, odd rows
//   right to left; a pixel gets its block when the plan machines its
//   brightness.
// - WriteProgram streams the text into a ByteSink in large chunks, so memory
//   does not grow with the picture; it stops at the sink's first failure and
//   returns it.
#pragma once

#include <cstdint>
#include <system_error>

#include "picture/raster.h"
#include "toolpath/byte_sink.h"
#include "toolpath/plan.h"

namespace toolpath {

struct WriteResult {
  std::int64_t lineCount = 0;  // lines handed to the sink
  std::error_code error;       // the sink's first failure, if any
};

// Writes the whole program of `plan` on `picture` (the picture it was planned
// for, whose dots the plan cuts as Plan::Cut gives them) into `sink`.
WriteResult WriteProgram(const Plan& plan, const picture::Raster& picture, ByteSink& sink);

}  // namespace toolpath
