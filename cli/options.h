// Command-line arguments of dotrelief-cli:
//
//   dotrelief-cli [OPTIONS] PICTURE OUTPUT
//   dotrelief-cli --dry-run [OPTIONS] PICTURE [OUTPUT]
//
// Each value option carries the raw text of one field of the window, exactly
// as a user would type it there: it is not parsed here. Texts given in UTF-8
// are turned into the single-byte Latin-1 of the program file ("?" for a
// character outside it); file names are kept as given. An option's value is
// the next argument as given, even when it is empty, holds blanks or starts
// with "-" ("--x -12.5", "--v-angle --5"); "--x=-12.5" works too. "--" ends the
// options, so that a picture whose name starts with "-" can be given.
//
// Fields that no option sets keep the texts that the window shows on a first
// start without a settings file, or, with "--settings FILE", the texts that
// the window saved in that file (same keys, same reading rules); the explicit
// options apply on top of either, wherever "--settings" stands. The machine
// figures of the estimate (--rapid-xy, --rapid-z, --accel-xy, --accel-z) are
// texts in the job's units like the fields; without an option or a settings
// file they are the defaults in the units chosen.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/job.h"

namespace cli {

// The window's texts on a first start: tool diameter "3.0", feedrate "200",
// x, y and work Z "0", clearance "1", width "100", thickness "3.0", max depth
// "2.5", V angle "30", tip diameter "0.2"; millimetres, width specified, not
// inverted. In inches: the same texts as the window's unit switch converts
// them ("0.1181", "7.8740", ...), the angle as it is.
params::Job DefaultJob(bool inches = false);

enum class ParseStatus { Run, Help, Version, BadUsage };

// What the run does besides (or instead of) saving the program.
struct RunOptions {
  bool dryRun = false;        // check, plan and print the figures; no program
  bool figures = false;       // print the figures after the size summary
  std::string previewName;    // write the preview there; empty: no preview
  std::string settingsName;   // the settings file read (--settings); empty: none
  double previewScale = 0;    // output pixels per dot; 0: the default
  bool machineGiven = false;  // a machine figure was given as an option
  // The figures or the preview are wanted: the plan is made and read.
  bool planned() const { return dryRun || figures || !previewName.empty(); }
};

struct ParseResult {
  ParseStatus status = ParseStatus::Run;
  params::Job job;      // file names, field texts, width or height, units, invert
  std::string problem;  // after BadUsage: what was wrong, one line
  RunOptions run;
  // "--overwrite": an existing OUTPUT is replaced once the new program is
  // complete, instead of refusing the run.
  bool overwrite = false;
  // What the settings file held that was not taken, one line each, for
  // stderr; the run goes on with the defaults in their place.
  std::vector<std::string> warnings;
};

// Reads the arguments after the program name. A settings file that cannot be
// read, is not a regular file or is larger than 1 MB (kMaxSettingsBytes) is
// bad usage.
ParseResult ParseArguments(std::span<const std::string_view> args);

// Fills `options` from a settings file written by the window
// (settings/job_settings.h). False, with `problem` set, when the file cannot
// be read or is refused; a FIFO or a device is refused without waiting on it.
// A value of [Options] that its option does not take gives the option's
// default and a line in `warnings`, which names the file, the key and the
// value.
bool ApplySettingsFile(const std::string& path, params::Job& job, std::string& problem,
                       std::vector<std::string>* warnings = nullptr);

// The full help text ("--help"), and the short one shown after bad usage.
std::string HelpText();
std::string ShortUsage();

}  // namespace cli
