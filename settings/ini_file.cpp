#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "files/replace_file.h"
#include "files/whole_file.h"

namespace ini {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLineBreaks = "\r\n";  // either character ends a line

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// One line of the file: its text without the line end, and the line end as
// it was ("\r\n", "\n", "\r" or nothing on a last line without one).
struct Line {
  std::string text;
  std::string end;
};

// The file as lines, after a UTF-8 byte order mark if it starts with one:
// the mark is no part of the first line, so a section header there is seen,
// and it is written back as it was.
struct Document {
  std::string mark;
  std::vector<Line> lines;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Document Parse(std::string_view content) {
  Document document;
  if (content.starts_with(kByteOrderMark)) {
    document.mark = kByteOrderMark;
    content.remove_prefix(kByteOrderMark.size());
  }
  // CR LF, LF and CR alone each end a line: files come from editors of every
  // system.
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t textEnd = content.find_first_of(kLineBreaks, start);
    if (textEnd == std::string::npos) {
      document.lines.push_back({std::string(content.substr(start)), ""});
      break;
    }
    const std::size_t endSize = content.substr(textEnd, 2) == kLineEnd ? 2 : 1;
    document.lines.push_back({std::string(content.substr(start, textEnd - start)),
                              std::string(content.substr(textEnd, endSize))});
    start = textEnd + endSize;
  }
  return document;
}

std::string Join(const Document& document) {
  std::string content = document.mark;
  for (const Line& line : document.lines) {
    content += line.text;
    content += line.end;
  }
  return content;
}

// The name of a section header line ("[ HalfTone ]" gives "HalfTone"), or
// nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(']');
  if (close != std::string_view::npos) line = line.substr(0, close);
  return Trim(line);
}

// Where a key stands in the file: the lines are indices into the split file.
struct Location {
  std::optional<std::size_t> section;  // the section's header line
  std::optional<std::size_t> key;      // the key's line
  std::size_t lastNonBlank = 0;        // last non-blank line of the section
};

Location Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location where;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i].text)) {
      if (inside) break;  // the first matching section ends here
      inside = SameName(*name, section);
      if (inside) {
        where.section = i;
        where.lastNonBlank = i;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(lines[i].text).empty()) where.lastNonBlank = i;
    const std::size_t equals = lines[i].text.find('=');
    if (!where.key && equals != std::string::npos &&
        SameName(Trim(std::string_view(lines[i].text).substr(0, equals)), key)) {
      where.key = i;
    }
  }
  return where;
}

// Reads the file at `path` whole, if it is a regular file within the limit
// (files/whole_file.h: a FIFO, a folder or a device is never opened).
bool ReadWholeFile(const std::string& path, std::string& content,
                   files::ReadResult* result = nullptr) {
  files::FileBytes bytes;
  const files::ReadResult read = files::ReadWholeFile(path, kIniMaxFileSize, bytes);
  if (result != nullptr) *result = read;
  if (!read.ok()) return false;
  content.assign(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
  return true;
}

// The value of the key's line, as ReadString gives it.
std::string ValueOf(const std::string& line) {
  std::string_view value = line;
  value = Trim(value.substr(value.find('=') + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kIniMaxValueLength));
}

// The value as the file must hold it to read back as `value`.
std::string EncodeValue(std::string_view value) {
  const bool blankAtEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (blankAtEnd || quoted) return '"' + std::string(value) + '"';
  return std::string(value);
}

// Where a write goes: `path` with symbolic links followed to the end of the
// chain, so that the links stay in place and the file they lead to is
// replaced (a link that leads nowhere names the file to create). Nothing for
// a loop, a chain longer than the system itself follows, or a link that
// cannot be read.
std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& path) {
  constexpr int kMaxLinks = 40;  // as Linux follows in one path
  std::filesystem::path target = path;
  for (int followed = 0;; ++followed) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return target;
    if (followed == kMaxLinks) return std::nullopt;
    std::error_code error;
    std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return std::nullopt;
    // A relative link is relative to the folder that holds it. The path is
    // not made lexically normal: ".." after a linked folder is for the
    // system to resolve.
    if (next.is_relative()) next = target.parent_path() / next;
    target = std::move(next);
  }
}

enum class Standing { kMissing, kReplaceable, kNotReplaceable };

// Whether a write may replace the file at `target` (`info` then holds its
// mode and owner), or make it.
Standing Inspect(const std::filesystem::path& target, struct stat& info) {
  if (::stat(target.c_str(), &info) != 0) {
    return errno == ENOENT ? Standing::kMissing : Standing::kNotReplaceable;
  }
  // The write permission bits stand for the read-only attribute, which even
  // a privileged user must not override.
  const bool readOnly = (info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0;
  if (readOnly || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kIniMaxFileSize) {
    return Standing::kNotReplaceable;
  }
  return Standing::kReplaceable;
}

// An exclusive advisory lock on "<target>.lock", held while one write reads,
// changes and replaces the file, so that writers of the same file take turns
// and none loses another's change.
// - Not on the file itself: the rename puts a new file in its place, and a
//   writer that opened the new one would not see a lock on the old.
// - Not on the folder: NFS carries flock out as a POSIX lock, which needs a
//   file open for writing, and a folder cannot be opened so.
// - flock rather than fcntl: an fcntl lock belongs to the whole process, so
//   two threads would not exclude each other, and closing any descriptor of
//   the file would drop it.
// - Beside the end of the link chain, so every path to the file shares it,
//   in the folder that must be writable for the temporary file anyway.
// - Made when missing and never removed: a writer waiting on a removed lock
//   file and one that made a new one would both hold "the" lock.
// - Waited for without a time limit: the holder does one write of at most
//   kIniMaxFileSize bytes.
class WriteLock {
 public:
  explicit WriteLock(const std::filesystem::path& target) {
    const std::string name = target.string() + ".lock";
    // O_NOFOLLOW and O_NONBLOCK, then fstat: a link, FIFO or device put in
    // its place is not opened through or waited on.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    // Another user's lock file may be read-only; a local flock needs no more.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(name.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0) return;
    struct stat info {};
    bool locked = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    while (locked && ::flock(fd_, LOCK_EX) != 0) locked = errno == EINTR;
    if (!locked) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);  // which releases the lock
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Replaces the key's line in place, or adds it after the last non-blank line
// of its section, or adds the section at the end.
void SetValue(std::vector<Line>& lines, std::string_view section, std::string_view key,
              std::string_view value) {
  const Location where = Find(lines, section, key);
  const std::string encoded = EncodeValue(value);
  if (where.key) {
    Line& line = lines[*where.key];
    const std::string_view keyText =
        Trim(std::string_view(line.text).substr(0, line.text.find('=')));
    line.text = std::string(keyText) + "=" + encoded;
    return;
  }
  std::size_t insertAt = lines.size();
  if (where.section) {
    insertAt = where.lastNonBlank + 1;
  } else {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = kLineEnd;
    lines.push_back({"[" + std::string(section) + "]", std::string(kLineEnd)});
    insertAt = lines.size();
  }
  if (insertAt > 0 && lines[insertAt - 1].end.empty()) lines[insertAt - 1].end = kLineEnd;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
               Line{std::string(key) + "=" + encoded, std::string(kLineEnd)});
}

}  // namespace

std::string ReadString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  const KeyValue entry{key, fallback};
  return ReadStrings(path, section, std::span(&entry, 1)).front();
}

namespace {

// Why a settings file was not read, in words a person can act on.
std::string ReadFailureText(const files::ReadResult& result) {
  switch (result.status) {
    case files::ReadStatus::Ok:
      return {};
    case files::ReadStatus::CannotOpen:
    case files::ReadStatus::CannotRead:
      // A missing file is the first run's: nothing to say.
      if (result.status == files::ReadStatus::CannotOpen && result.error == ENOENT) return {};
      return result.error != 0 ? std::strerror(result.error) : "it cannot be read";
    case files::ReadStatus::NotRegular:
      return result.error == EISDIR ? "it is a folder" : "it is not a regular file";
    case files::ReadStatus::TooLarge:
      return "it is larger than 1 MB";
    case files::ReadStatus::OutOfMemory:
      return "out of memory";
  }
  return {};
}

}  // namespace

std::vector<std::string> ReadStrings(const std::string& path, std::string_view section,
                                     std::span<const KeyValue> keys, std::string* failure) {
  std::vector<std::string> values;
  values.reserve(keys.size());
  if (failure != nullptr) failure->clear();
  try {
    std::string content;
    files::ReadResult read;
    const bool whole = ReadWholeFile(path, content, &read);
    if (failure != nullptr) *failure = ReadFailureText(read);
    if (whole) {
      const std::vector<Line> lines = Parse(content).lines;
      for (const KeyValue& entry : keys) {
        const Location where = Find(lines, section, entry.key);
        values.push_back(where.key ? ValueOf(lines[*where.key].text) : std::string(entry.value));
      }
      return values;
    }
  } catch (const std::exception&) {
    // Out of memory while reading: the fallbacks, as for an unreadable file.
    if (failure != nullptr) *failure = "out of memory";
  }
  values.clear();
  for (const KeyValue& entry : keys) values.emplace_back(entry.value);
  return values;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f') {
      digit = static_cast<unsigned>(LowerAscii(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  const auto signedValue = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -signedValue : signedValue);
}

std::int32_t ReadInteger(const std::string& path, std::string_view section, std::string_view key,
                         std::int32_t fallback) {
  return ParseInteger(ReadString(path, section, key, "")).value_or(fallback);
}

bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
  const KeyValue entry{key, value};
  return WriteStrings(path, section, std::span(&entry, 1));
}

bool WriteStrings(const std::string& path, std::string_view section,
                  std::span<const KeyValue> entries) {
  const SectionEntries only{section, entries};
  return WriteSections(path, std::span(&only, 1));
}

bool WriteSections(const std::string& path, std::span<const SectionEntries> sections) {
  // A line break would end the line early and read back as something else,
  // or as lines of its own.
  const auto breaksLine = [](std::string_view text) {
    return text.find_first_of(kLineBreaks) != std::string_view::npos;
  };
  for (const SectionEntries& part : sections) {
    if (breaksLine(part.section)) return false;
    for (const auto& list : {part.entries, part.keptEntries}) {
      for (const KeyValue& entry : list) {
        if (breaksLine(entry.key) || breaksLine(entry.value)) return false;
      }
    }
  }

  const std::optional<std::filesystem::path> found = WriteTarget(path);
  if (!found) return false;
  const std::filesystem::path& target = *found;
  // Turned down before the lock is taken, so that no lock file is made beside
  // a folder, a FIFO or a device.
  struct stat existing {};
  if (Inspect(target, existing) == Standing::kNotReplaceable) return false;

  const WriteLock lock(target);
  if (!lock.Held()) return false;
  // Under the lock, the file as it is now: another writer may have replaced
  // it since.
  const Standing standing = Inspect(target, existing);
  std::string content;
  if (standing == Standing::kNotReplaceable ||
      (standing == Standing::kReplaceable && !ReadWholeFile(target.string(), content))) {
    return false;
  }

  Document document = Parse(content);
  for (const SectionEntries& part : sections) {
    if (part.onlyIfPresent && !Find(document.lines, part.section, {}).section) continue;
    for (const KeyValue& entry : part.entries) {
      SetValue(document.lines, part.section, entry.key, entry.value);
    }
    for (const KeyValue& entry : part.keptEntries) {
      if (Find(document.lines, part.section, entry.key).key) {
        SetValue(document.lines, part.section, entry.key, entry.value);
      }
    }
  }
  const std::string result = Join(document);
  // A file the next read would turn down is not written.
  if (result.size() > kIniMaxFileSize) return false;
  // A replacement takes the old file's mode and owner; 0666 less the umask
  // decides the mode of a new file, as for any other.
  return !files::SaveFile(target.string(), result, files::Existing::Replace,
                          standing == Standing::kReplaceable ? &existing : nullptr);
}

}  // namespace ini
