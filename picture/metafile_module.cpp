#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "picture/emf/module.h"
#include "picture/metafile.h"

namespace picture {

namespace {

// The module's path: DOTRELIEF_METAFILE_MODULE taken from the running
// executable's folder. Empty when the executable cannot be named.
std::string ModulePath(std::string& problem) {
  std::string exe(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (length <= 0) {
    problem = std::string("cannot find the running program: ") + std::strerror(errno);
    return {};
  }
  if (static_cast<std::size_t>(length) >= exe.size()) {
    problem = "cannot find the running program: its path is too long";
    return {};
  }
  exe.resize(static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/') + 1) + DOTRELIEF_METAFILE_MODULE;
}

// The entry point, opened once (loads run on one thread at a time, as in the
// command-line tool). A failure is not remembered: the next metafile tries
// again and says why again.
MetafileEntry OpenPlayer(std::string& problem) {
  static MetafileEntry entry = nullptr;
  if (entry != nullptr) return entry;
  const std::string path = ModulePath(problem);
  if (path.empty()) return nullptr;
  // An absolute path: dlopen searches nothing. The handle is never closed:
  // Qt, once loaded, stays for the process.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    problem = "cannot load the metafile player: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  entry = reinterpret_cast<MetafileEntry>(::dlsym(module, kMetafileEntryName));
  if (entry == nullptr) problem = "not a metafile player: " + path;
  return entry;
}

}  // namespace

LoadResult LoadMetafile(std::span<const std::uint8_t> file, Raster& working) {
  std::string problem;
  const MetafileEntry play = OpenPlayer(problem);
  if (play == nullptr) return {false, problem};
  LoadResult result;
  if (play(kMetafileBuild, file.data(), file.size(), &working, &result) != kMetafilePlayed) {
    return {false, "metafile player of another build"};
  }
  return result;
}

}  // namespace picture
