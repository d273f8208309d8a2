#include "params/machine.h"

#include <cmath>

#include "params/number_text.h"
#include "params/units.h"

namespace params {

std::optional<double> ParseMachineFigure(std::string_view text, char decimalSeparator) {
  const std::optional<double> value = ParseStrictNumber(text, decimalSeparator);
  if (!value || !std::isfinite(*value) || !(*value > 0)) return std::nullopt;
  return value;
}

std::optional<Machine> MachineFromJob(const Job& job) {
  Machine machine;
  for (const MachineFigure& figure : kMachineFigures) {
    const std::optional<double> value = ParseMachineFigure(job.*figure.text, job.decimalSeparator);
    if (!value) return std::nullopt;
    machine.*figure.value = *value;
  }
  return machine;
}

std::string DefaultMachineText(const MachineFigure& figure, bool inches) {
  if (!inches) return std::string(figure.defaultMm);
  return ConvertUnitText(figure.defaultMm, /*toInches=*/true);
}

bool IsDefaultMachineText(const MachineFigure& figure, std::string_view text, bool inches,
                          char decimalSeparator) {
  const std::optional<double> value = ParseMachineFigure(text, decimalSeparator);
  const std::optional<double> fallback = ParseMachineFigure(DefaultMachineText(figure, inches));
  return value && fallback && std::fabs(*value - *fallback) <= 1e-5 * *fallback;
}

void SetDefaultMachine(Job& job) {
  for (const MachineFigure& figure : kMachineFigures) {
    job.*figure.text = DefaultMachineText(figure, job.inches);
  }
}

}  // namespace params
