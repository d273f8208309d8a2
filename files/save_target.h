// Asking, before anything is written, whether a file may be saved under a
// name, and whether two names lead to one file: so that a run that would
// fail to save, or would replace the wrong file, fails before it has written
// anything else.
//
// Contract:
// - CheckSaveTarget(name) looks at the name as files/replace_file.h would
//   take it, without following a symbolic link at its end and without
//   opening anything (a FIFO is never waited on). It accepts a name where
//   nothing is yet, or where a regular file is that this process may write,
//   in a folder that this process may write; the effective user's rights
//   decide, so root may replace a read-only file as it may write one. It
//   refuses, as "Cannot create file <name>" with the reason beside it: a
//   symbolic link, a folder, a FIFO, a device or a socket at the name, a
//   file or a folder that may not be written ("Permission denied", "Read-only
//   file system"), and a folder that is not there ("No such file or
//   directory"). The regular file found is returned, for a replacement that
//   keeps its permissions.
// - The answer holds for the moment it is given; the save itself still
//   refuses what it must (files/replace_file.h), so a change in between can
//   make it fail, never replace something else.
// - SameFile(a, b) is true when both names lead to one existing file (the
//   same device and inode, symbolic links followed), or when neither exists
//   and both resolve to one path (symbolic links of the folders followed,
//   "." and ".." taken out), so that "o.nc", "./o.nc", "sub/../o.nc" and
//   the absolute name are one file before it is made.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "files/failure.h"

namespace files {

struct SaveTarget {
  std::optional<Failure> failure;       // why the name cannot be saved under
  std::optional<struct stat> existing;  // the regular file there now (lstat)
};

SaveTarget CheckSaveTarget(const std::string& name);

bool SameFile(const std::string& a, const std::string& b);

}  // namespace files
