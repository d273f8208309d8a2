# Run after the metafile player module is linked: writes the header that
# tells the program opening it (picture/metafile_module.cpp) the size and
# SHA-256 that the module must have. The installer strips what it installs
# (the package is built that way), so the module as `strip` leaves it is
# recorded too. The header is rewritten only when they change, so that a
# relink that yields the same module recompiles nothing.
#
#   cmake -DMODULE=<module file> -DOUTPUT=<header> [-DSTRIP=<strip>] -P record_module.cmake
file(SIZE "${MODULE}" size)
file(SHA256 "${MODULE}" digest)
set(stripped_size ${size})
set(stripped_digest ${digest})
if(STRIP)
  set(copy "${OUTPUT}.stripped")
  file(COPY_FILE "${MODULE}" "${copy}")
  execute_process(COMMAND "${STRIP}" "${copy}" RESULT_VARIABLE failed)
  if(NOT failed)
    file(SIZE "${copy}" stripped_size)
    file(SHA256 "${copy}" stripped_digest)
  endif()
  file(REMOVE "${copy}")
endif()
set(text "// Made by the build from the metafile player module it linked; not edited.
#pragma once

#include <cstdint>

namespace picture {

// The module as linked, and as the installer's strip leaves it.
struct MetafileModuleForm {
  std::uint64_t size;
  const char* sha256;
};
inline constexpr MetafileModuleForm kMetafileModuleForms[] = {
    {${size}, \"${digest}\"},
    {${stripped_size}, \"${stripped_digest}\"},
};

}  // namespace picture
")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
