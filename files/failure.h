// How an operation of the file layers failed: the one shape in which files/,
// the program save, the settings writer and the preview writer report.
//
// Contract:
// - Success is no Failure: an operation returns std::optional<Failure>,
//   empty when it succeeded.
// - `message` is one line for the user: "Cannot create file <name>", or the
//   system's reason alone ("No space left on device"), or a library's.
// - `reason` is the system's reason that goes beside "Cannot create file
//   <name>" ("File exists"); empty where the message says it all.
// - The callers decide how the two are shown (two lines, or OneLine); the
//   texts themselves are never reworded on the way up.
#pragma once

#include <string>

namespace files {

struct Failure {
  std::string message;
  std::string reason;
};

// "<message>: <reason>", or the message alone when there is no reason.
inline std::string OneLine(const Failure& failure) {
  return failure.reason.empty() ? failure.message : failure.message + ": " + failure.reason;
}

}  // namespace files
