// What dotrelief-cli says on stderr beyond the texts the run and its checks
// give: the details that the window has no room for.
#pragma once

#include <cstdint>
#include <string>

#include "toolpath/generate.h"

namespace cli {

// 6812345678 as "6,812,345,678".
std::string GroupedDigits(std::uint64_t n);

// The lines after a failed save, each ending in a line break: the run's
// error, then for a program that did not fit "needs N bytes, M bytes free".
std::string SaveFailureText(const toolpath::RunResult& result);

}  // namespace cli
