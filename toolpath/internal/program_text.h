// The G-code program's text: the opening lines, the block of a machined pixel
// and the closing lines, byte for byte. The run plan (toolpath/plan.h) takes
// the lines and the block table from here and sizes the program with them; the
// writer (toolpath/gcode_writer.h) lays them out. Internal to toolpath/.
//
// Contract:
// - Without the controller options there are 24 opening lines, three lines a
//   block and five closing lines; the spindle start adds "M3" (and "G4 P"
//   with its dwell) after the tool line and "M5" before "M30", the approach
//   height a comment after the clearance's and a rapid before each plunge.
// - The text is single-byte: ASCII literals, the diameter sign of line 11 as
//   the one byte 0xD8 (Latin-1), and the field texts of lines 4 to 8 as
//   CommentText gives them (printable ASCII only).
// - Every formatted number uses a full stop: F4 and F2 through
//   params::FormatFixed, the work Z of line 3 through params::FormatGeneral.
// - No value is converted between units; the unit words are the only thing
//   that millimetres or inches change.
// - A block is
//     "G0 X" x " Y" y CR LF "G1 Z" z CR LF "G0 Z" clearance CR LF
//   or, with an approach height, the same with the rapid approach before the
//   plunge:
//     "G0 X" x " Y" y CR LF "G0 Z" approach CR LF "G1 Z" z CR LF "G0 Z" clearance CR LF
//   with every number in F4 form (4 decimals). BlockTable::Put writes exactly
//   those bytes.
// - Lines are given without their line ends, blocks with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/geometry.h"
#include "params/job.h"
#include "toolpath/program_values.h"

namespace toolpath {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kRapidX = "G0 X";  // a rapid move, also to the start
inline constexpr std::string_view kAndY = " Y";
inline constexpr std::string_view kPlungeZ = "G1 Z";
inline constexpr std::string_view kRapidZ = "G0 Z";  // retract and clearance moves

// Credit text of header line 2.
inline constexpr std::string_view kCreditText = "Dotrelief halftone generator";

// Longest text of a number in F4 form: 15 significant digits with sign, point
// and four decimals, or the general form that FormatFixed falls back to
// beyond 1E15.
inline constexpr std::size_t kMaxNumberText = 21;

// Numbers in the program's form.
std::string F4(double v);
std::string F2(double v);

// F4(v).size(), without building the text for the common values (those not
// close to zero or to a power of ten, and below 1E11).
std::size_t F4Length(double v);

// The positions along one axis of the picture: a table of one per column (or
// row), or, where such a table would outweigh the picture, `start + i *
// delta` computed when asked. Both give the same number for the same index.
struct Positions {
  const std::vector<double>* table = nullptr;  // outlives the BlockTable
  double start = 0;
  double delta = 0;
  double at(int i) const {
    return table ? (*table)[static_cast<std::size_t>(i)] : start + i * delta;
  }
};

// "G0 X" x " Y" y: the start position of the header and trailer, and the first
// line of a block.
std::string RapidTo(double x, double y);

// A field text as it may stand inside a "( ... )" comment: "(" becomes "[",
// ")" becomes "]" and every control byte (below 0x20, and 0x7F) a blank, so
// that no text ends the comment early, nests one (which LinuxCNC refuses) or
// breaks the line into a block of its own. So does every byte that GRBL acts
// on wherever it stands in the stream, comments included, as a real-time
// command: "!" (feed hold), "~" (cycle start), "?" (status), 0x18 (reset)
// and every byte from 0x80 up (safety door, overrides and those GRBL keeps
// for later), Latin-1 letters among them. Other printable ASCII stays as it
// is. The header's own texts (the diameter sign 0xD8 of line 11) are not
// field texts and keep their bytes.
std::string CommentText(std::string_view fieldText);

// The opening lines. The field texts echoed in lines 4 to 8 pass through
// CommentText; the numbers are parsed from the texts as typed, not from what
// the comments show, and the spindle's and the approach's come from `values`.
std::vector<std::string> HeaderLines(const params::Job& job, const ProgramValues& values);

// The closing lines.
std::vector<std::string> TrailerLines(const ProgramValues& values);

// The pixel blocks of one run. A pixel's X depends only on its column, its Y
// only on its row and its Z only on its brightness (after any inversion), so
// each distinct value is formatted once here and a block is three copies:
//   column piece "G0 X" x " Y" | row piece y CR LF ["G0 Z" approach CR LF] "G1 Z" |
//   depth piece z CR LF "G0 Z" clearance CR LF
// Each piece sits in a fixed-size slot and is copied whole (a constant-size
// copy the compiler inlines); the cursor then advances by the piece's length.
// An axis given without a table has no slots: its pieces are formatted when a
// block needs them, so that a long and thin picture costs no more here than
// its short side's slots.
class BlockTable {
 public:
  static constexpr std::size_t kColumnSlot = 32;
  static constexpr std::size_t kRowSlot = 64;
  static constexpr std::size_t kDepthSlot = 64;
  static_assert(kRapidX.size() + kMaxNumberText + kAndY.size() <= kColumnSlot);
  static_assert(kMaxNumberText + kLineEnd.size() + kRapidZ.size() + kMaxNumberText +
                    kLineEnd.size() + kPlungeZ.size() <=
                kRowSlot);
  static_assert(kMaxNumberText + 2 * kLineEnd.size() + kRapidZ.size() + kMaxNumberText <=
                kDepthSlot);

  // Bytes a column's (a row's) slot costs, with its length.
  static constexpr std::size_t kColumnEntryBytes = kColumnSlot + 1;
  static constexpr std::size_t kRowEntryBytes = kRowSlot + 1;

  // `xs` for `columns` columns, `ys` for `rows` rows, `zs` per brightness
  // 0..765; `approachZ` where each plunge starts feeding, nothing to feed
  // from the clearance. An axis with a table gets slots, one without none.
  BlockTable(const Positions& xs, int columns, const Positions& ys, int rows,
             const std::array<double, params::kWhiteBrightness + 1>& zs, double clearanceZ,
             std::optional<double> approachZ = std::nullopt);

  // Lines of one block: 3, or 4 with the rapid approach.
  int lineCount() const { return lineCount_; }

  // Room that Put needs at the cursor; it writes no more than this.
  static constexpr std::size_t kRoomNeeded = kColumnSlot + kRowSlot + kDepthSlot;

  // Writes the block of pixel (x, y) with brightness b at `out`; returns the
  // end of the block. Bytes past the end, within kRoomNeeded, are scratch.
  char* Put(char* out, int x, int y, int b) const {
    out = columnsComputed_ ? PutColumn(out, x) : columns_.Copy(out, static_cast<std::size_t>(x));
    out = rowsComputed_ ? PutRow(out, y) : rows_.Copy(out, static_cast<std::size_t>(y));
    return depths_.Copy(out, static_cast<std::size_t>(b));
  }

  // Lengths of the pieces, for sizing a program before it is written.
  std::size_t columnLength(int x) const {
    if (columnsComputed_) return kRapidX.size() + F4Length(xs_.at(x)) + kAndY.size();
    return columns_.lengths[static_cast<std::size_t>(x)];
  }
  std::size_t rowLength(int y) const {
    if (rowsComputed_) return F4Length(ys_.at(y)) + rowTail_.size();
    return rows_.lengths[static_cast<std::size_t>(y)];
  }
  std::size_t depthLength(int b) const { return depths_.lengths[static_cast<std::size_t>(b)]; }

  // Whether the columns have slots (else their pieces are formatted on use).
  bool columnsTabled() const { return !columnsComputed_; }

 private:
  template <std::size_t Slot>
  struct Slots {
    std::vector<char> bytes;
    std::vector<std::uint8_t> lengths;
    void Add(std::string_view piece);
    char* Copy(char* out, std::size_t i) const {
      std::memcpy(out, bytes.data() + i * Slot, Slot);
      return out + lengths[i];
    }
  };
  char* PutColumn(char* out, int x) const;
  char* PutRow(char* out, int y) const;

  Slots<kColumnSlot> columns_;
  Slots<kRowSlot> rows_;
  Slots<kDepthSlot> depths_;
  Positions xs_;
  Positions ys_;
  bool columnsComputed_ = false;
  bool rowsComputed_ = false;
  std::string rowTail_;  // what follows a row's Y: [approach] and the plunge's word
  int lineCount_ = 3;
};

}  // namespace toolpath
