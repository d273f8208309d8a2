// How many plans this process has made, for tests that show a run plans a job
// once (toolpath::Generate hands its plan to the caller instead of the caller
// planning again). Internal to toolpath/ and its tests.
//
// Contract: PlanRun counts each plan it makes (not a picture without detail);
// the count only grows and may be read from any thread.
#pragma once

#include <cstdint>

namespace toolpath {

std::int64_t PlansMade();

}  // namespace toolpath
