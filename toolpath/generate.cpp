#include "toolpath/generate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "params/number_text.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/output_file.h"
#include "toolpath/text_encoding.h"

namespace toolpath {

namespace {

constexpr std::string_view kWarning = "Warning";
constexpr int kWhite = 765;  // brightness R + G + B of a white pixel

// --- Comparing the two file names -----------------------------------------

// Lower case of the letters that file names commonly carry: ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic. Other characters stay as they are.
char32_t LowerLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c == 0x178) return 0xFF;
  // U+0130, capital I with dot, has no partner in this block.
  const bool evenUpper = (c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
  const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
  return c;
}

// The characters of a name: UTF-8 when the bytes are valid UTF-8, otherwise
// one Latin-1 character per byte.
std::u32string Characters(std::string_view name) {
  if (std::optional<std::u32string> utf8 = DecodeUtf8(name)) return *utf8;
  std::u32string latin1;
  for (char byte : name) latin1 += static_cast<unsigned char>(byte);
  return latin1;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  std::u32string x = Characters(a);
  std::u32string y = Characters(b);
  std::transform(x.begin(), x.end(), x.begin(), LowerLetter);
  std::transform(y.begin(), y.end(), y.begin(), LowerLetter);
  return x == y;
}

bool FileExists(const std::string& name) {
  std::error_code ec;  // a name that cannot be examined counts as missing
  return std::filesystem::exists(std::filesystem::path(name), ec);
}

RefusalMessage Refuse(Refusal refusal, std::string_view text) {
  return {refusal, Message{std::string(kWarning), std::string(text)}};
}

// --- The run ----------------------------------------------------------------

struct Survey {
  int min = kWhite;
  int max = 0;
};

Survey SurveyBrightness(const picture::Raster& picture) {
  Survey s;
  const std::size_t count = static_cast<std::size_t>(picture.width()) * 3;
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    for (std::size_t i = 0; i < count; i += 3) {
      const int b = p[i] + p[i + 1] + p[i + 2];
      s.max = std::max(s.max, b);
      s.min = std::min(s.min, b);
    }
  }
  return s;
}

// The depth that a black pixel gets: the cone of a V tool with a flat end
// covers a circle of the pixel's area (1.128 x step is that circle's
// diameter). The product, difference and quotient are taken in extended
// precision as the parameter check takes them, so both agree to the bit.
double FullPlungeDepth(double step, double toolEndDiameter, double angle) {
  const long double tangent = params::TanDegrees(angle * 0.5);
  return static_cast<double>((1.128L * step - toolEndDiameter) / tangent);
}

struct Run {
  ProgramValues values;
  std::vector<double> columnX;
  std::vector<double> rowY;
  std::array<double, kWhite + 1> depthZ{};  // by brightness after inversion
  std::array<bool, kWhite + 1> machined{};  // Z differs from clearance Z and is a number
};

Run ComputeQuantities(const JobTexts& job, const picture::Raster& picture, int max) {
  const char sep = job.decimalSeparator;
  auto field = [sep](const std::string& text, double fallback) {
    return params::ParseNumber(text, fallback, sep);
  };
  const int w = picture.width();
  const int h = picture.height();
  Run run;
  ProgramValues& v = run.values;
  v.width = w;
  v.height = h;
  const double dimension = field(job.dimension, 100);
  v.toolDiameter = field(job.toolDiameter, 0);
  v.step = (dimension - v.toolDiameter) / (job.widthSpecified ? w : h);
  v.xOrigin = field(job.pictureX, 0) + v.toolDiameter * 0.5;
  v.topRowY = h * v.step + (field(job.pictureY, 0) + v.toolDiameter * 0.5);
  v.workZ = field(job.workZ, 0);
  const double fullPlunge =
      FullPlungeDepth(v.step, field(job.toolEndDiameter, 0.2), field(job.vAngle, 30));
  v.lowestZ = v.workZ - fullPlunge;
  const double depthPerUnit = std::fabs(fullPlunge / max);
  v.clearanceZ = v.workZ + field(job.clearance, 1);
  v.retractZ = v.workZ + 3 * field(job.clearance, 1);
  v.feed = field(job.feedrate, 200);
  v.inches = job.inches;

  run.columnX.resize(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) run.columnX[static_cast<std::size_t>(x)] = x * v.step + v.xOrigin;
  run.rowY.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) run.rowY[static_cast<std::size_t>(y)] = v.topRowY - y * v.step;
  for (int b = 0; b <= kWhite; ++b) {
    const double z = b == kWhite ? v.clearanceZ : b * depthPerUnit + v.lowestZ;
    run.depthZ[static_cast<std::size_t>(b)] = z;
    run.machined[static_cast<std::size_t>(b)] = !std::isnan(z) && z != v.clearanceZ;
  }
  return run;
}

// Appends the block of every machined pixel in serpentine order: even rows
// left to right, odd rows right to left. Stops early when the sink failed.
void WriteRaster(const picture::Raster& picture, const Run& run, bool invert, ProgramBuffer& out) {
  const BlockTable blocks(run.columnX, run.rowY, run.depthZ, run.values.clearanceZ);
  const int w = picture.width();
  std::int64_t machinedCount = 0;
  auto handle = [&](const std::uint8_t* row, int x, int y) {
    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    int b = p[0] + p[1] + p[2];
    if (invert) b = kWhite - b;
    if (!run.machined[static_cast<std::size_t>(b)]) return;
    out.Commit(blocks.Put(out.Reserve(BlockTable::kRoomNeeded), x, y, b));
    ++machinedCount;
  };
  for (int y = 0; y < picture.height() && !out.error(); ++y) {
    const std::uint8_t* row = picture.row(y);
    if (y % 2 == 0) {
      for (int x = 0; x < w; ++x) handle(row, x, y);
    } else {
      for (int x = w - 1; x >= 0; --x) handle(row, x, y);
    }
  }
  out.CountLines(kBlockLineCount * machinedCount);
}

void Finish(RunObserver& observer, std::int64_t lineCount) {
  observer.Status("Clearing Memory");
  observer.Status("Finished, " + std::to_string(lineCount) + " Lines of G Code saved.");
}

RunResult SaveFailed(std::string error) { return {Outcome::SaveFailed, 0, std::move(error)}; }

}  // namespace

std::optional<RefusalMessage> CheckBeforeRun(const JobTexts& job, bool pictureLoaded) {
  // 1. Both names given.
  if (job.pictureName.empty() || job.outputName.empty()) {
    return Refuse(Refusal::NeedTwoNames, "Need two file names\n\nConversion Aborted.");
  }
  // 2. Different names; only the texts are compared, not the files.
  if (SameNameIgnoringCase(job.pictureName, job.outputName)) {
    return Refuse(Refusal::SameNames, "Both file names the same\n\nConversion Aborted.");
  }
  // 3. A picture in the working bitmap.
  if (!pictureLoaded) {
    return Refuse(Refusal::NoPicture, "Please Choose a Picture\n\nConversion Aborted.");
  }
  // 4. The picture exists and the output does not; which of the two went wrong
  //    is decided by looking at the picture once more.
  if (FileExists(job.pictureName) && !FileExists(job.outputName)) return std::nullopt;
  if (!FileExists(job.pictureName)) {
    return Refuse(Refusal::PictureMissing, "The picture file does not exist.\n\nPlease check");
  }
  return Refuse(Refusal::OutputExists,
                "An existing converted file will get overwritten.\n\nPlease delete file or "
                "change converted file name");
}

RunResult Generate(const JobTexts& job, const picture::Raster& picture, RunObserver& observer) {
  return Generate(job, picture, observer, SaveCalls::System());
}

RunResult Generate(const JobTexts& job, const picture::Raster& picture, RunObserver& observer,
                   const SaveCalls& calls) {
  // 1. Survey the brightness as stored, before any inversion.
  observer.Status("Checking image brightness values");
  const Survey survey = SurveyBrightness(picture);

  // 2. A picture without two different brightnesses has nothing to machine
  //    (this also covers an empty picture and an all-black one).
  if (survey.max <= 0 || survey.min >= survey.max) {
    observer.Message(
        {"Error", "Picture is all the same colour - no detail is visible.\n\nMachining aborted"});
    Finish(observer, 0);
    return {Outcome::UniformPicture, 0, {}};
  }

  // 3. Geometry, and the file that the text streams into.
  observer.Status("Writing toolpath");
  const Run run = ComputeQuantities(job, picture, survey.max);
  std::string error;
  OutputFile file = OutputFile::Create(job.outputName, calls, error);
  if (!file.open()) {
    // Nothing is built for a file that cannot be made; the phases shown are
    // those of a save that fails, which leaves "Saving File" in view.
    observer.Status("Saving File");
    return SaveFailed(std::move(error));
  }

  // 4. Header, one block per machined pixel, trailer.
  ProgramBuffer out(file);
  for (const std::string& line : HeaderLines(job, run.values)) out.AppendLine(line);
  WriteRaster(picture, run, job.invert, out);
  for (const std::string& line : TrailerLines(run.values)) out.AppendLine(line);
  const std::int64_t lineCount = out.lineCount();

  // 5. Complete the file and give it its name; on any failure the temporary
  //    file goes and the output name stays free.
  observer.Status("Saving File");
  out.Flush();
  if (out.error()) return SaveFailed(out.error().message());
  error = file.Commit();
  if (!error.empty()) return SaveFailed(std::move(error));

  // 6. Report.
  Finish(observer, lineCount);
  return {Outcome::Saved, lineCount, {}};
}

}  // namespace toolpath
