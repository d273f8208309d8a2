# Run after the metafile player module is linked: writes the header that
# tells the program opening it (picture/metafile_module.cpp) the size and
# SHA-256 that the module must have. The header is rewritten only when they
# change, so that a relink that yields the same module recompiles nothing.
#
#   cmake -DMODULE=<module file> -DOUTPUT=<header> -P record_module.cmake
file(SIZE "${MODULE}" size)
file(SHA256 "${MODULE}" digest)
set(text "// Made by the build from the metafile player module it linked; not edited.
#pragma once

#include <cstdint>

namespace picture {

inline constexpr std::uint64_t kMetafileModuleSize = ${size};
inline constexpr char kMetafileModuleSha256[] = \"${digest}\";

}  // namespace picture
")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
