/*
 * Streams a program through a ProgramBuffer onto a ByteSink: the plan's header lines, then either
 * grooves (Lines pattern) or one block per machined pixel of the cut picture, then the trailer. It
 * flushes the buffer and reports the line count and the sink's first error.
 */
#include "toolpath/gcode_writer.h"

#include "toolpath/grooves.h"
#include "toolpath/internal/program_buffer.h"
#include "toolpath/internal/program_text.h"

namespace toolpath {

namespace {

// Appends the block of every machined pixel in serpentine order: even rows
// left to right, odd rows right to left. Stops early when the sink failed.
void WriteBlocks(const Plan& plan, const picture::Raster& picture, ProgramBuffer& out) {
  const BlockTable& blocks = *plan.blocks;
  const int w = picture.width();
  std::int64_t machinedCount = 0;
  auto handle = [&](const std::uint8_t* row, int x, int y) {
    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    const int b = plan.CutBrightness(p);
    if (!plan.machined[static_cast<std::size_t>(b)]) return;
    // Room for one block is reserved before each block, Put writes the block into it, and Commit
    // takes Put's result.
    out.Commit(blocks.Put(out.Reserve(BlockTable::kRoomNeeded), x, y, b));
    ++machinedCount;
  };
  // The sink's error is checked only between rows, so a failure ends the writing at the end of the
  // current row.
  for (int y = 0; y < picture.height() && !out.error(); ++y) {
    const std::uint8_t* row = picture.row(y);
    if (y % 2 == 0) {
      for (int x = 0; x < w; ++x) handle(row, x, y);
    } else {
      for (int x = w - 1; x >= 0; --x) handle(row, x, y);
    }
  }
  // Lines are counted at once, not per block: 1000 machined pixels at 3 lines each count 3000.
  // Only the pixels actually visited are counted.
  out.CountLines(plan.blockLineCount * machinedCount);
}

}  // namespace

WriteResult WriteProgram(const Plan& plan, const picture::Raster& picture, ByteSink& sink) {
  ProgramBuffer out(sink);
  for (const std::string& line : plan.header) out.AppendLine(line);
  if (plan.pattern == params::Pattern::Lines) {
    WriteGrooves(plan, plan.Cut(picture), out);
  } else {
    WriteBlocks(plan, plan.Cut(picture), out);
  }
  for (const std::string& line : plan.trailer) out.AppendLine(line);
  // The flush comes before the error is read, so a failure on the last chunk is still returned.
  out.Flush();
  return {out.lineCount(), out.error()};
}

}  // namespace toolpath
