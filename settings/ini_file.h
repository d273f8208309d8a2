// A small INI-file layer with the semantics that the settings file relies on.
// Plain C++ (no Qt), so the command-line tool can read the same file.
// Failures are a false result (writing) or the caller's fallback (reading).
//
// Contract:
// - Every call opens the file, does its one read or write, and closes it;
//   nothing is cached between calls.
// - Section and key names match without regard to ASCII letter case. The
//   first matching section and, within it, the first matching key count.
// - Bytes are kept as they are (one byte per character); the caller chooses
//   the encoding. A UTF-8 byte order mark at the start of the file is no part
//   of its first line (a section header there counts) and is kept on writing.
// - Reading never creates or changes the file. A missing file, section or key
//   gives the caller's fallback.
// - Only a regular file of at most kIniMaxFileSize bytes is read or written.
//   Anything else named by the path (a FIFO, a folder, a device) is never
//   opened, and a larger file is never taken into memory: reading gives the
//   fallbacks, writing fails and leaves it as it is. A write whose result
//   would pass the limit fails too, since the file could not be read again.
// - CR LF, LF and CR alone each end a line.
// - A value is read as the text after the first "=", with blanks and tabs at
//   both ends removed and then one pair of enclosing double quotes removed,
//   cut to its first kIniMaxValueLength bytes. Writing quotes a value that
//   would otherwise not read back the same, so every text written is read
//   back unchanged (up to that length). A text holding CR or LF cannot be
//   kept on one line: writing it fails.
// - Writing replaces the key's line in place (keeping its line end), or adds
//   the key after the last non-blank line of its section, or adds the section
//   (and the file) at the end. Every other line of the file is kept byte for
//   byte with its line end. New lines end in CR LF, and so does a last line
//   that had none when a line is added after it.
// - Symbolic links are followed through a chain to its end: reading reads
//   the file there, writing replaces it and leaves the links as they are. A
//   loop of links reads as the fallbacks and cannot be written.
// - A write goes to a temporary file beside the target, which is flushed to
//   disk and renamed over it (files/replace_file.h), so a crash, a signal or
//   a full disk never leaves a truncated file or a temporary one. A file that is read-only (no
//   write permission bit at all, or not writable by this process) is never replaced: the write
//   fails and the file stays as it was.
// - A write reads, changes and replaces the file as one step under an
//   exclusive advisory lock (flock) on "<file>.lock" beside the file at the
//   end of the link chain, made when missing and left in place; the rename
//   replaces the file itself, so a lock on it would not hold. Writers in
//   other processes or threads wait their turn, so none loses another's
//   change. No lock file is made for a target that cannot be written.
// - Reading takes no lock: it is one read of one open file, and a write
//   never changes a file in place but renames a whole new one over it, so a
//   read sees one version or the other, never a mix. A lock would also mean
//   making the lock file, and reading creates nothing (and must work in a
//   folder this process cannot write).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

inline constexpr std::size_t kIniMaxValueLength = 2047;
inline constexpr std::size_t kIniMaxFileSize = 1024 * 1024;

// The value of `key` in `section` of the file at `path`, or `fallback`.
std::string ReadString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view fallback);

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// The values of several keys in `section`, in the order of `keys`, each
// entry's value being the key's fallback. All come from one read of the file,
// so they belong to the same version of it. `failure`, when given, is set to
// why the file could not be read ("it is a folder", "it is not a regular
// file", "it is larger than 1 MB", the system's reason such as "Permission
// denied"), or emptied when it was read or is missing: a missing file is a
// first run's, with nothing to report.
std::vector<std::string> ReadStrings(const std::string& path, std::string_view section,
                                     std::span<const KeyValue> keys,
                                     std::string* failure = nullptr);

// An integer value: optional leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "0x", "0X" or "$". Anything else, an
// empty text or a value outside the 32-bit signed range gives nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// ReadString then ParseInteger; `fallback` for a missing or unreadable value.
std::int32_t ReadInteger(const std::string& path, std::string_view section, std::string_view key,
                         std::int32_t fallback);

// Writes `value` for `key` in `section`. Returns false when the file cannot
// be written; the file is then unchanged.
bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);

// Writes several keys in one replacement of the file, with the same result as
// writing them one after another; either all are written or none.
bool WriteStrings(const std::string& path, std::string_view section,
                  std::span<const KeyValue> entries);

// The keys of one section for WriteSections. A section marked onlyIfPresent
// is written only when the file already has it. A key of `keptEntries` is
// written only where the section already has it: it is updated, never added.
struct SectionEntries {
  std::string_view section;
  std::span<const KeyValue> entries;
  bool onlyIfPresent = false;
  std::span<const KeyValue> keptEntries = {};
};

// Writes the keys of several sections in one replacement of the file, in the
// order given; either all are written or none.
bool WriteSections(const std::string& path, std::span<const SectionEntries> sections);

}  // namespace ini
