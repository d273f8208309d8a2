#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/emf/module.h"
#include "picture/metafile.h"
#include "picture/metafile_module_digest.h"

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

// The `size` bytes of the module, from a descriptor open on a regular file.
bool ReadAll(int fd, std::size_t size, std::vector<unsigned char>& bytes, int& error) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;  // shorter than it said: changed under us
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Lower-case hexadecimal, as the build records the digest.
std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// The recorded form of the module that has `size` bytes; nullptr for none.
const MetafileModuleForm* FormOfSize(off_t size) {
  for (const MetafileModuleForm& form : kMetafileModuleForms) {
    if (static_cast<std::uint64_t>(size) == form.size) return &form;
  }
  return nullptr;
}

// Whether a module of `size` bytes with SHA-256 `digest` is one recorded.
bool Recorded(off_t size, const std::string& digest) {
  for (const MetafileModuleForm& form : kMetafileModuleForms) {
    if (static_cast<std::uint64_t>(size) == form.size && digest == form.sha256) return true;
  }
  return false;
}

// Opens the module at `path` only if it is the one this build linked: a
// regular file (opened without waiting, so a FIFO there is refused, not
// waited on) of the recorded size and SHA-256. The module is then loaded
// from that open file, so what is loaded is what was checked. Empty, with
// `why` set, otherwise.
void* OpenCheckedModule(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  void* module = nullptr;
  std::vector<unsigned char> bytes;
  int error = 0;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  const bool statted = ::fstat(fd, &info) == 0;
  const MetafileModuleForm* form = statted ? FormOfSize(info.st_size) : nullptr;
  if (!statted) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (form == nullptr) {
    // A truncated module would be mapped past its end and crash when run.
    why = std::to_string(info.st_size) + " bytes, not the " +
          std::to_string(kMetafileModuleForms[0].size) + " of this build's";
  } else if (!ReadAll(fd, form->size, bytes, error)) {
    why = std::strerror(error);
  } else if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestSize, EVP_sha256(), nullptr) !=
             1) {
    why = "cannot compute its SHA-256";
  } else if (!Recorded(info.st_size, Hex(digest, digestSize))) {
    why = "not the module of this build (another SHA-256)";
  } else {
    // The checked file itself, through its descriptor: a file put at the
    // path meanwhile is never the one loaded.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    module = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* text = ::dlerror();
      why = text != nullptr ? text : "dlopen failed";
    }
  }
  (void)::close(fd);  // the loaded module keeps its own mapping
  return module;
}

// The entry point, opened once (loads run on one thread at a time, as in the
// command-line tool). A failure is not remembered: the next metafile tries
// again and says why again.
MetafileEntry OpenPlayer(std::string& problem) {
  static MetafileEntry entry = nullptr;
  if (entry != nullptr) return entry;
  const std::string path = ModulePath(problem);
  if (path.empty()) return nullptr;
  // An absolute path: nothing is searched. The handle is never closed: Qt,
  // once loaded, stays for the process.
  std::string why;
  void* module = OpenCheckedModule(path, why);
  if (module == nullptr) {
    problem = "cannot load the metafile player: " + path + ": " + why;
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
