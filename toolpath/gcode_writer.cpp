#include "toolpath/gcode_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "params/number_text.h"
#include "toolpath/generate.h"

namespace toolpath {

namespace {

// G-code numbers always carry a full stop, whatever the user's separator.
std::string F4(double v) { return params::FormatFixed(v, 4, '.'); }
std::string F2(double v) { return params::FormatFixed(v, 2, '.'); }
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

std::string StartPosition(const ProgramValues& v) {
  return Join({"G0 X", F4(v.xOrigin), " Y", F4(v.topRowY)});
}

}  // namespace

std::array<std::string, kHeaderLineCount> HeaderLines(const JobTexts& t, const ProgramValues& v) {
  const UnitWords& u = v.inches ? kInches : kMillimetres;
  const double w = v.width;
  const double h = v.height;
  return {
      "(Dotrelief Toolpath File.)",
      Join({"(Toolpath Creation Program ", kCreditText, ")"}),
      Join({"(Z at top of Work = ", General(v.workZ), ")"}),
      Join({"(Cutter Diameter = ", t.toolDiameter, u.unit}),
      Join({"(Cutter Vee Angle = ", t.vAngle, " degrees )"}),
      Join({"(Feedrate = ", t.feedrate, u.feedUnit}),
      Join({"(Picture Bottom Left Corner = X", t.pictureX, " Y", t.pictureY, u.unit}),
      Join({"(Tool Clearance above work for White areas is ", t.clearance, u.unit}),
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
      "(Tool 0, Spindle 1000 rpm. Edit if needed.)",
      "T0 S1000",
      "(Move to retract plane)",
      Join({"G0 Z", F4(v.retractZ)}),
      "(Move to start position)",
      StartPosition(v),
      Join({"F", F2(v.feed)}),
      "(Move to standard clearance height)",
      Join({"G0 Z", F4(v.clearanceZ)}),
  };
}

std::array<std::string, kTrailerLineCount> TrailerLines(const ProgramValues& v) {
  return {
      "(Move to retract plane)",
      Join({"G0 Z", F4(v.retractZ)}),
      "(Move to start position)",
      StartPosition(v),
      "M30",
  };
}

ProgramBuffer::ProgramBuffer(ByteSink& sink, std::size_t capacity)
    : sink_(sink), buffer_(capacity) {}

void ProgramBuffer::AppendLine(std::string_view line) {
  const std::size_t size = line.size() + kLineEnd.size();
  if (size > buffer_.size()) {
    // A line longer than the buffer (a huge raw field text) goes out directly.
    Flush();
    if (!error_) error_ = sink_.Write(line);
    if (!error_) error_ = sink_.Write(kLineEnd);
  } else {
    char* out = Reserve(size);
    out = std::copy(line.begin(), line.end(), out);
    out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    Commit(out);
  }
  ++lineCount_;
}

void ProgramBuffer::Flush() {
  if (used_ > 0 && !error_) error_ = sink_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

template <std::size_t Slot>
void BlockTable::Slots<Slot>::Add(std::string_view piece) {
  // Cannot happen with FormatFixed's forms; a longer piece would overrun.
  if (piece.size() > Slot) throw std::length_error("G-code number too long: " + std::string(piece));
  const std::size_t at = bytes.size();
  bytes.resize(at + Slot, ' ');
  std::memcpy(bytes.data() + at, piece.data(), piece.size());
  lengths.push_back(static_cast<std::uint8_t>(piece.size()));
}

BlockTable::BlockTable(const std::vector<double>& xs, const std::vector<double>& ys,
                       const std::array<double, 766>& zs, double clearanceZ) {
  columns_.bytes.reserve(xs.size() * 32);
  for (double x : xs) columns_.Add(Join({"G0 X", F4(x), " Y"}));
  rows_.bytes.reserve(ys.size() * 32);
  for (double y : ys) rows_.Add(Join({F4(y), kLineEnd, "G1 Z"}));
  const std::string tail = Join({kLineEnd, "G0 Z", F4(clearanceZ), kLineEnd});
  for (double z : zs) depths_.Add(Join({F4(z), tail}));
}

}  // namespace toolpath
