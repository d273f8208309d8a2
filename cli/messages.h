// What dotrelief-cli says on stderr beyond the texts the run and its checks
// give: the details that the window has no room for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolpath/generate.h"

namespace cli {

// A text that may hold a name or another text from outside (an argument, a
// reader's complaint), made safe to show on a terminal: control bytes
// (below 0x20, 0x7F), the C1 controls U+0080 to U+009F and bytes that are not
// UTF-8 are shown as "\xNN", so no escape sequence reaches the terminal and a
// line break cannot forge a line of its own. Everything else, UTF-8 letters
// included, stays as it is.
std::string Printable(std::string_view text);

// 6812345678 as "6,812,345,678".
std::string GroupedDigits(std::uint64_t n);

// The lines after a failed save, each ending in a line break: the run's
// error, then the system's reason beside "Cannot create file <name>", or
// for a program that did not fit "needs N bytes, M bytes free". Printable.
std::string SaveFailureText(const toolpath::RunResult& result);

}  // namespace cli
