#include "toolpath/grooves.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "toolpath/internal/program_buffer.h"
#include "toolpath/internal/program_text.h"

namespace toolpath {

namespace {

constexpr std::string_view kFeedX = "G1 X";
constexpr std::string_view kAndZ = " Z";

// The numbers the grooves' lines repeat, each formatted once: X per column
// (where the plan keeps a table of them), Z per brightness, the heights.
class GrooveNumbers {
 public:
  GrooveNumbers(const Plan& plan, int width) : plan_(plan) {
    if (!plan.columnX.empty()) {
      xs_.reserve(static_cast<std::size_t>(width));
      for (int x = 0; x < width; ++x) xs_.push_back(F4(plan.X(x)));
    }
    for (int b = 0; b <= params::kWhiteBrightness; ++b) {
      const auto i = static_cast<std::size_t>(b);
      if (plan.machined[i]) zs_[i] = F4(plan.depthZ[i]);
    }
    clearance_ = F4(plan.values.clearanceZ);
    if (plan.values.approachZ) approach_ = F4(*plan.values.approachZ);
  }
  std::string_view X(int x, std::string& scratch) const {
    if (!xs_.empty()) return xs_[static_cast<std::size_t>(x)];
    scratch = F4(plan_.X(x));
    return scratch;
  }
  std::string_view Z(int b) const { return zs_[static_cast<std::size_t>(b)]; }
  std::string_view clearance() const { return clearance_; }
  const std::string& approach() const { return approach_; }

 private:
  const Plan& plan_;
  std::vector<std::string> xs_;
  std::array<std::string, params::kWhiteBrightness + 1> zs_;
  std::string clearance_;
  std::string approach_;
};

// Gives every line of every run to `line` as up to four pieces (without the
// line end), in the program's order.
template <typename Line>
void EmitGrooves(const Plan& plan, const picture::Raster& picture, Line&& line,
                 const std::function<bool()>& stop) {
  const GrooveNumbers numbers(plan, picture.width());
  std::vector<RunPixel> run;
  std::string scratch;
  for (int y = 0; y < picture.height() && !stop(); ++y) {
    const std::string rowY = F4(plan.Y(y));
    ForEachRunOfRow(plan, picture, y, run, [&](int, const std::vector<RunPixel>& pixels) {
      const RunPixel& first = pixels.front();
      const RunPixel& last = pixels.back();
      line(kRapidX, F4(GrooveStartX(plan, plan.X(first.column), first.brightness, y)), kAndY,
           rowY);
      if (!numbers.approach().empty()) line(kRapidZ, numbers.approach(), {}, {});
      line(kPlungeZ, numbers.Z(first.brightness), {}, {});
      for (const RunPixel& p : pixels) {
        line(kFeedX, numbers.X(p.column, scratch), kAndZ, numbers.Z(p.brightness));
      }
      line(kFeedX, F4(GrooveEndX(plan, plan.X(last.column), last.brightness, y)), {}, {});
      line(kRapidZ, numbers.clearance(), {}, {});
    });
  }
}

}  // namespace

GrooveSize SizeGrooves(const Plan& plan, const picture::Raster& picture) {
  GrooveSize size;
  EmitGrooves(
      plan, picture,
      [&size](std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
        ++size.lines;
        size.bytes += static_cast<std::int64_t>(a.size() + b.size() + c.size() + d.size() +
                                                kLineEnd.size());
        if (a == kRapidX) ++size.runs;
      },
      [] { return false; });
  return size;
}

void WriteGrooves(const Plan& plan, const picture::Raster& picture, ProgramBuffer& out) {
  std::int64_t lines = 0;
  EmitGrooves(
      plan, picture,
      [&](std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
        char* at = out.Reserve(a.size() + b.size() + c.size() + d.size() + kLineEnd.size());
        for (std::string_view piece : {a, b, c, d, kLineEnd}) {
          std::memcpy(at, piece.data(), piece.size());
          at += piece.size();
        }
        out.Commit(at);
        ++lines;
      },
      [&out] { return static_cast<bool>(out.error()); });
  out.CountLines(lines);
}

}  // namespace toolpath
