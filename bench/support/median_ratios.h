// Benchmarks that compare our work with a reference (a tool's, or our own
// without a feature): the usual console table, then the ratio of each
// pair's medians of wall time against its limit.
//
// Contract: a pair whose runs are missing (filtered out) or whose reference
// median is not above 0 prints nothing; RunBenchmarks is a benchmark main()
// that reports through `reporter` and returns main()'s status.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct MedianRatio {
  const char* ours;  // benchmark function names
  const char* reference;
  const char* shownAs;  // the reference as the line names it
  double limit = 1.2;   // the ratio it is to stay within
};

class MedianRatioReporter : public benchmark::ConsoleReporter {
 public:
  // `picture` is printed in each line, e.g. "6000x4000".
  MedianRatioReporter(std::vector<MedianRatio> ratios, std::string picture)
      : ratios_(std::move(ratios)), picture_(std::move(picture)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const MedianRatio& ratio : ratios_) {
      const auto ours = medians_.find(ratio.ours);
      const auto reference = medians_.find(ratio.reference);
      if (ours == medians_.end() || reference == medians_.end() || reference->second <= 0) {
        continue;
      }
      std::printf("%s / %s, medians of wall time, %s: %.3f (limit %.1f)\n", ratio.ours,
                  ratio.shownAs, picture_.c_str(), ours->second / reference->second, ratio.limit);
    }
  }

 private:
  std::vector<MedianRatio> ratios_;
  std::string picture_;
  std::map<std::string, double> medians_;
};

inline int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
