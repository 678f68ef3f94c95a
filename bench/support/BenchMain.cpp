#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchratio {
namespace {
struct Pair {
  std::string name, ours, baseline;
  int factor = 0;  // a growth: the size factor from baseline to ours
};
std::vector<Pair>& Pairs() {
  static std::vector<Pair> pairs;
  return pairs;
}

// Console output as usual, plus the time per iteration of every run by name. Colours only
// on a terminal, so piped or saved output has plain "RATIO" lines.
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> cpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

int Register(const char* name, const char* ours, const char* baseline) {
  Pairs().push_back({name, ours, baseline});
  return 0;
}

int RegisterGrowth(const char* name, const char* small, const char* large, int factor) {
  Pairs().push_back({name, large, small, factor});
  return 0;
}
}  // namespace benchratio

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& p : benchratio::Pairs()) {
    auto a = reporter.cpu.find(p.ours), b = reporter.cpu.find(p.baseline);
    if (a == reporter.cpu.end() || b == reporter.cpu.end() || b->second <= 0) {
      continue;
    }
    if (p.factor > 0) {
      std::printf("GROWTH %s x%d %.3f\n", p.name.c_str(), p.factor, a->second / b->second);
    } else {
      std::printf("RATIO %s %.3f\n", p.name.c_str(), a->second / b->second);
    }
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
