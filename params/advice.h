// What the window and the command-line tool say beside a refusal or a field
// so that the user knows what to do next: the dot counts that fit the tool at
// this size, and how a field's text that is not a plain number is read.
//
// Contract: pure functions of the job and the picture's size; they change
// nothing and never fail. The readings and the check they describe are the
// ones params::ParseNumber and params::CheckParameters make: these functions
// only put them into words, they do not change them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/check.h"
#include "params/job.h"
#include "params/parameters.h"

namespace params {

// When the check refuses the job only because the picture has more dots
// along its side than the tool's tip can cut at this size (rule 6): the
// largest dot count that passes that rule, and the smallest dimension that
// takes the grid as it is now, as the field would hold it (2 decimals, the
// job's separator).
struct TooManyPixelsAdvice {
  int largestDots = 0;
  std::string smallestDimension;
};
std::optional<TooManyPixelsAdvice> AdviseTooManyPixels(const Job& job, PictureSize picture);

// The advice in words, one line short enough to leave room for the button
// beside it: "At most 378 dots fit here (Options, Dots), or a width of at
// least 1206.36mm."
std::string AdviceText(const TooManyPixelsAdvice& advice, const Job& job);

// The dot counts along the chosen side that the tool fits at this size
// (rules 5 and 6 of the check): nothing without a picture or when none fits.
struct DotsRange {
  int least = 0;
  int most = 0;
};
std::optional<DotsRange> FittingDots(const Job& job, PictureSize picture);

// "Dots that fit this job: 130 to 390."; "" when none does.
std::string DotsRangeText(const Job& job, PictureSize picture);

// How a field's text is read when it is not a plain number in the job's
// decimal separator (one that the strict reading takes whole): "" for a
// plain number; else one line naming the field and the value it is read as,
// with the run's default for a text that holds no number:
// Tool Diameter "1/4" is read as 14.
// A decimal comma where the separator is a full stop, and the reverse, is
// named as such.
std::string FieldReadingNote(const ParameterField& field, std::string_view text,
                             char decimalSeparator);

// The notes of every parameter field of the job that has one, in the table's
// order.
std::vector<std::string> FieldReadingNotes(const Job& job);

}  // namespace params
