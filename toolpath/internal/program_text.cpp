/*
 * Builds the program's opening and closing lines and the pieces of each pixel block, with every
 * number written using a full stop. HeaderLines and TrailerLines assemble whole lines from
 * ProgramValues and the job's field texts, and pass those texts through CommentText before they go
 * inside a comment. BlockTable formats each distinct X, Y and depth once, at construction, into
 * fixed-size slots; an axis without a table is instead formatted on demand by PutColumn or PutRow.
 * F4Length predicts how long F4's text will be, so a program can be sized before any text is
 * built.
 */
#include "toolpath/internal/program_text.h"

#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "params/number_text.h"

namespace toolpath {

namespace {

std::string General(double v) { return params::FormatGeneral(v, '.'); }

struct UnitWords {
  std::string_view unit;         // U: closes lines 4, 7, 8, 10 to 13
  std::string_view feedUnit;     // FU: closes line 6
  std::string_view modeComment;  // line 14
  std::string_view modeBlock;    // line 15
};

constexpr UnitWords kMillimetres{" mm )", " mm/min )",
                                 "(XY Plane, Metric, Absolute distance mode, mm/min feedrate)",
                                 "G17 G21 G90 G94"};
constexpr UnitWords kInches{" in )", " in/min )",
                            "(XY Plane, Inch, Absolute distance mode, in/min feedrate)",
                            "G17 G20 G90 G94"};

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (std::string_view p : pieces) line += p;
  return line;
}

}  // namespace

// G-code numbers always carry a full stop, whatever the user's separator.
std::string F4(double v) { return params::FormatFixed(v, 4, '.'); }
std::string F2(double v) { return params::FormatFixed(v, 2, '.'); }

// Counts digits arithmetically inside the safe range and falls back to formatting the text
// everywhere else.
std::size_t F4Length(double v) {
  const double magnitude = std::fabs(v);
  // Near zero the sign may vanish, near a power of ten the rounding may add a
  // digit, and from 1E11 the fifteen digits written round coarser than the four decimals: there the
  // text itself decides.
  if (!(magnitude >= 1e-3 && magnitude < 1e11)) return F4(v).size();
  std::size_t integerDigits = 1;
  double power = 10;
  // Finds the number of integer digits and the power of ten just above the value: for 123.456 the
  // power steps through 10, 100 and 1000, giving 3 digits and a power of 1000.
  while (magnitude >= power) {
    ++integerDigits;
    power *= 10;
  }
  // `power` is exact up to 1E22; both neighbouring powers are checked.
  if (power - magnitude < 1e-3 || (integerDigits > 1 && magnitude - power / 10 < 1e-3)) {
    return F4(v).size();
  }
  // Sign, integer digits, point and four decimals: -123.456 gives 1 + 3 + 1 + 4 = 9, matching
  // "-123.4560".
  return (v < 0 ? 1 : 0) + integerDigits + 1 + 4;
}

std::string RapidTo(double x, double y) {
  std::string text(kRapidX);
  text += F4(x);
  text += kAndY;
  text += F4(y);
  return text;
}

std::string CommentText(std::string_view fieldText) {
  std::string text(fieldText);
  // The replacement is byte for byte, so the length never changes: "a(b)!" becomes "a[b] ".
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '(') {
      c = '[';
    } else if (c == ')') {
      c = ']';
    } else if (byte < 0x20 || byte >= 0x7F || c == '!' || c == '~' || c == '?') {
      c = ' ';
    }
  }
  return text;
}

// Without the approach or the spindle this gives 24 lines: 8 fixed lines, 9 in the middle list, 2
// for the retract and 5 for the moves.
std::vector<std::string> HeaderLines(const params::Job& t, const ProgramValues& v) {
  const UnitWords& u = v.inches ? kInches : kMillimetres;
  const double w = v.width;
  const double h = v.height;
  const std::string rpm = std::to_string(v.spindleRpm);
  std::vector<std::string> lines{
      "(Dotrelief Toolpath File.)",
      Join({"(Toolpath Creation Program ", kCreditText, ")"}),
      Join({"(Z at top of Work = ", General(v.workZ), ")"}),
      Join({"(Cutter Diameter = ", CommentText(t.toolDiameter), u.unit}),
      Join({"(Cutter Vee Angle = ", CommentText(t.vAngle), " degrees )"}),
      Join({"(Feedrate = ", CommentText(t.feedrate), u.feedUnit}),
      Join({"(Picture Bottom Left Corner = X", CommentText(t.pictureX), " Y",
            CommentText(t.pictureY), u.unit}),
      Join({"(Tool Clearance above work for White areas is ", CommentText(t.clearance), u.unit}),
  };
  // The approach line goes directly after the clearance comment and before the picture size.
  if (v.approachZ) {
    lines.push_back(Join({"(Rapid approach to Z", F4(*v.approachZ), " before each plunge)"}));
  }
  const std::initializer_list<std::string> middle{
      Join({"(Picture Size = ", std::to_string(v.width), "W, ", std::to_string(v.height),
            "H Pixels)"}),
      Join({"(Picture Size scanned by cutter= ", F4(w * v.step), "W, ", F4(h * v.step), "H",
            u.unit}),
      // 0xD8 is the diameter sign in Latin-1 / Windows-1252.
      Join({"(Picture Size o/a inc. cutter \xD8", "= ", F4(w * v.step + v.toolDiameter), "W, ",
            F4(h * v.step + v.toolDiameter), "H", u.unit}),
      Join({"(Step Per Pixel = ", F4(v.step), u.unit}),
      Join({"(Lowest point machined is with black pixels at Z", F4(v.lowestZ), u.unit}),
      std::string(u.modeComment),
      std::string(u.modeBlock),
      Join({"(Tool 0, Spindle ", rpm, " rpm. Edit if needed.)"}),
      Join({"T0 S", rpm}),
  };
  lines.insert(lines.end(), middle);
  lines.emplace_back("(Move to retract plane)");
  lines.push_back(Join({kRapidZ, F4(v.retractZ)}));
  // M3 comes after the retract rapid and before the move to the start, so the tool rises before
  // the spindle starts.
  if (v.spindle) {
    // Started only once the tool is clear of the work, wherever it stood,
    // and up to speed before the first plunge.
    lines.emplace_back("M3");
    if (v.dwellSeconds > 0) lines.push_back(Join({"G4 P", F2(v.dwellSeconds)}));
  }
  const std::initializer_list<std::string> moves{
      "(Move to start position)",        RapidTo(v.xOrigin, v.topRowY),
      Join({"F", F2(v.feed)}),           "(Move to standard clearance height)",
      Join({kRapidZ, F4(v.clearanceZ)}),
  };
  lines.insert(lines.end(), moves);
  return lines;
}

// Without the spindle this gives 5 lines; M5 is placed before M30.
std::vector<std::string> TrailerLines(const ProgramValues& v) {
  std::vector<std::string> lines{
      "(Move to retract plane)",
      Join({kRapidZ, F4(v.retractZ)}),
      "(Move to start position)",
      RapidTo(v.xOrigin, v.topRowY),
  };
  if (v.spindle) lines.emplace_back("M5");
  lines.emplace_back("M30");
  return lines;
}

template <std::size_t Slot>
void BlockTable::Slots<Slot>::Add(std::string_view piece) {
  // Cannot happen with FormatFixed's forms (see kMaxNumberText); a longer
  // piece would overrun the slot.
  if (piece.size() > Slot) throw std::length_error("G-code number too long: " + std::string(piece));
  const std::size_t at = bytes.size();
  // The slot is padded with blanks, so Copy's whole-slot memcpy writes defined bytes past the
  // piece.
  bytes.resize(at + Slot, ' ');
  std::memcpy(bytes.data() + at, piece.data(), piece.size());
  // A length always fits a byte, since no slot is longer than 64.
  lengths.push_back(static_cast<std::uint8_t>(piece.size()));
}

BlockTable::BlockTable(const Positions& xs, int columns, const Positions& ys, int rows,
                       const std::array<double, params::kWhiteBrightness + 1>& zs,
                       double clearanceZ, std::optional<double> approachZ)
    : xs_(xs), ys_(ys), columnsComputed_(xs.table == nullptr), rowsComputed_(ys.table == nullptr) {
  if (xs.table) {
    columns_.bytes.reserve(static_cast<std::size_t>(columns) * kColumnSlot);
    for (int x = 0; x < columns; ++x) {
      columns_.Add(std::string(kRapidX) + F4(xs.at(x)) + std::string(kAndY));
    }
  }
  // The rapid approach rides with the row piece: it ends the rapid to the
  // pixel, before the plunge.
  rowTail_ = kLineEnd;
  if (approachZ) {
    rowTail_ += std::string(kRapidZ) + F4(*approachZ) + std::string(kLineEnd);
    // The extra rapid makes each block 4 lines long instead of 3.
    lineCount_ = 4;
  }
  rowTail_ += kPlungeZ;
  if (ys.table) {
    rows_.bytes.reserve(static_cast<std::size_t>(rows) * kRowSlot);
    for (int y = 0; y < rows; ++y) rows_.Add(F4(ys.at(y)) + rowTail_);
  }
  const std::string tail =
      std::string(kLineEnd) + std::string(kRapidZ) + F4(clearanceZ) + std::string(kLineEnd);
  // There is one depth piece for each brightness, 766 in all, indexed directly by b in Put.
  for (double z : zs) depths_.Add(F4(z) + tail);
}

namespace {

// Performs no bounds check; Put's caller must keep kRoomNeeded bytes free at out.
char* Append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

// Writes the same bytes the constructor would have put in this column's slot, with no padding
// after them.
char* BlockTable::PutColumn(char* out, int x) const {
  out = Append(out, kRapidX);
  out = Append(out, F4(xs_.at(x)));
  return Append(out, kAndY);
}

char* BlockTable::PutRow(char* out, int y) const {
  out = Append(out, F4(ys_.at(y)));
  return Append(out, rowTail_);
}

}  // namespace toolpath
