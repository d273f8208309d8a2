/*
 * Reads a record's 32-bit little-endian field as a float.
 */
#include "picture/emf/records.h"

#include <bit>

namespace picture::emf {

// A field that does not fit reads as zero bits, giving 0.0f.
float RecordView::f32(std::size_t offset) const { return std::bit_cast<float>(u32(offset)); }

}  // namespace picture::emf
