#pragma once

// A console reporter that keeps each run's time by its full benchmark name, so a benchmark can
// print its figures against a peer once every run is done.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using Summary = std::function<void(const RatioReporter&)>;

    explicit RatioReporter(Summary summary) : summary_(std::move(summary)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (summary_) summary_(*this);
    }

    // Adjusted real time of a run, or a negative value when it did not run.
    double Time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? -1.0 : it->second;
    }

    // ours / peer, or a negative value when either did not run or the peer took no time.
    double Ratio(const std::string& ours, const std::string& peer) const {
        const double a = Time(ours), b = Time(peer);
        return a < 0 || b <= 0 ? -1.0 : a / b;
    }

private:
    Summary summary_;
    std::map<std::string, double> times_;
};

// A benchmark program's main: every benchmark run, then the summary over their times.
inline int RunWithRatios(int argc, char** argv, RatioReporter::Summary summary) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
