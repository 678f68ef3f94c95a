#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchratio {
namespace {
struct Pair {
  std::string name, ours, baseline;
  int factor = 0;       // a growth: the size factor from baseline to ours
  std::string counter;  // empty: the CPU times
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
  // Every repetition's time per iteration, by name.
  std::map<std::string, std::vector<double>> cpu;
  // Every repetition's user counters, by name and then by counter.
  std::map<std::string, std::map<std::string, std::vector<double>>> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        cpu[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
        for (const auto& [counter, value] : r.counters) {
          counters[r.benchmark_name()][counter].push_back(value.value);
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median over a benchmark's repetitions (the mean of the middle two for an even count),
  // so that repetitions interleaved with the baseline's give a ratio a load change does not tip.
  double Median(const std::string& name, const std::string& counter) const {
    const std::vector<double>* values = nullptr;
    if (counter.empty()) {
      auto found = cpu.find(name);
      values = found != cpu.end() ? &found->second : nullptr;
    } else if (auto run = counters.find(name); run != counters.end()) {
      auto found = run->second.find(counter);
      values = found != run->second.end() ? &found->second : nullptr;
    }
    if (values == nullptr || values->empty()) {
      return 0;
    }
    std::vector<double> times = *values;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
  }
};
}  // namespace

int Register(const char* name, const char* ours, const char* baseline, const char* counter) {
  Pairs().push_back({name, ours, baseline, 0, counter != nullptr ? counter : ""});
  return 0;
}

int RegisterGrowth(const char* name, const char* small, const char* large, int factor,
                   const char* counter) {
  Pairs().push_back({name, large, small, factor, counter != nullptr ? counter : ""});
  return 0;
}
}  // namespace benchratio

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& p : benchratio::Pairs()) {
    const double a = reporter.Median(p.ours, p.counter), b = reporter.Median(p.baseline, p.counter);
    if (a <= 0 || b <= 0) {
      continue;
    }
    if (p.factor > 0) {
      std::printf("GROWTH %s x%d %.3f\n", p.name.c_str(), p.factor, a / b);
    } else {
      std::printf("RATIO %s %.3f\n", p.name.c_str(), a / b);
    }
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
