/*
 * Reads and writes the machine figures through their option-table rows: each row, found by the
 * figure's settings key, names the std::string member of Options that holds the text.
 * MachineFromJob parses each text strictly and refuses the whole job at the first bad figure.
 */
#include "params/machine.h"

#include <cmath>

#include "params/number_text.h"
#include "params/option_table.h"

namespace params {

namespace {

// Requires a row for every key in kMachineFigures; the lookup is not checked.
const OptionRow& RowOf(const MachineFigure& figure) { return *OptionKeyed(figure.settingsKey); }

}  // namespace

const std::string& MachineText(const MachineFigure& figure, const Options& options) {
  // std::get throws when the row's member is not a std::string member pointer.
  return options.*std::get<std::string Options::*>(RowOf(figure).member);
}

std::optional<double> ParseMachineFigure(std::string_view text, char decimalSeparator,
                                         bool zeroAllowed) {
  const std::optional<double> value = ParseStrictNumber(text, decimalSeparator);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // Zero passes only with zeroAllowed; negatives never.
  if (!(*value > 0) && !(zeroAllowed && *value == 0)) return std::nullopt;
  return value;
}

std::optional<Machine> MachineFromJob(const Job& job) {
  Machine machine;
  for (const MachineFigure& figure : kMachineFigures) {
    const std::optional<double> value = ParseMachineFigure(
        MachineText(figure, job.options), job.decimalSeparator, RowOf(figure).zeroAllowed);
    if (!value) return std::nullopt;
    machine.*figure.value = *value;
  }
  return machine;
}

std::string DefaultMachineText(const MachineFigure& figure, bool inches) {
  return OptionDefaultText(RowOf(figure), inches);
}

bool IsDefaultMachineText(const MachineFigure& figure, std::string_view text, bool inches,
                          char decimalSeparator) {
  // A scratch Options carries the text so the table's default test can read it through the row's
  // member.
  Options options;
  options.*std::get<std::string Options::*>(RowOf(figure).member) = std::string(text);
  return OptionIsDefault(RowOf(figure), options, inches, decimalSeparator);
}

void SetDefaultMachine(Job& job) {
  for (const MachineFigure& figure : kMachineFigures) {
    job.options.*std::get<std::string Options::*>(RowOf(figure).member) =
        DefaultMachineText(figure, job.inches);
  }
}

}  // namespace params
