#include "toolpath/internal/block_table.h"

#include <stdexcept>

#include "params/number_text.h"

namespace toolpath {

// G-code numbers always carry a full stop, whatever the user's separator.
std::string F4(double v) { return params::FormatFixed(v, 4, '.'); }
std::string F2(double v) { return params::FormatFixed(v, 2, '.'); }

std::string RapidTo(double x, double y) {
  std::string text(kRapidX);
  text += F4(x);
  text += kAndY;
  text += F4(y);
  return text;
}

template <std::size_t Slot>
void BlockTable::Slots<Slot>::Add(std::string_view piece) {
  // Cannot happen with FormatFixed's forms (see kMaxNumberText); a longer
  // piece would overrun the slot.
  if (piece.size() > Slot) throw std::length_error("G-code number too long: " + std::string(piece));
  const std::size_t at = bytes.size();
  bytes.resize(at + Slot, ' ');
  std::memcpy(bytes.data() + at, piece.data(), piece.size());
  lengths.push_back(static_cast<std::uint8_t>(piece.size()));
}

BlockTable::BlockTable(const std::vector<double>& xs, const std::vector<double>& ys,
                       const std::array<double, params::kWhiteBrightness + 1>& zs,
                       double clearanceZ, std::optional<double> approachZ) {
  columns_.bytes.reserve(xs.size() * kColumnSlot);
  for (double x : xs) columns_.Add(std::string(kRapidX) + F4(x) + std::string(kAndY));
  // The rapid approach rides with the row piece: it ends the rapid to the
  // pixel, before the plunge.
  std::string approach(kLineEnd);
  if (approachZ) {
    approach += std::string(kRapidZ) + F4(*approachZ) + std::string(kLineEnd);
    lineCount_ = 4;
  }
  approach += kPlungeZ;
  rows_.bytes.reserve(ys.size() * kRowSlot);
  for (double y : ys) rows_.Add(F4(y) + approach);
  const std::string tail =
      std::string(kLineEnd) + std::string(kRapidZ) + F4(clearanceZ) + std::string(kLineEnd);
  for (double z : zs) depths_.Add(F4(z) + tail);
}

}  // namespace toolpath
