#pragma once

// A console reporter that keeps each run's time by its full benchmark name, so a benchmark can
// print its figures against a peer once every run is done.
#include <benchmark/benchmark.h>

#include "Figure.h"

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
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            // Of repetitions' aggregates only the median stands for a time.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (times_.find(run.benchmark_name()) == times_.end()) order_.push_back(run.benchmark_name());
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            units_[run.benchmark_name()] = benchmark::GetTimeUnitString(run.time_unit);
        }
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

    // A figure line for every run, in the order they ran: its time in its own unit (the median
    // where it was repeated). For benchmarks whose aims are times of their own, with no peer.
    void PrintTimeFigures() const {
        const std::string median = "_median";
        for (const std::string& name : order_) {
            if (times_.count(name + median)) continue;
            const std::size_t stem = name.size() - median.size();
            const bool isMedian =
                name.size() > median.size() && name.compare(stem, median.size(), median) == 0;
            PrintFigure(isMedian ? name.substr(0, stem) : name, times_.at(name), units_.at(name));
        }
    }

private:
    Summary summary_;
    std::map<std::string, double> times_;
    std::map<std::string, std::string> units_;
    std::vector<std::string> order_;
};

// A benchmark program's main: every benchmark run, then the summary over their times.
inline int RunWithRatios(int argc, char** argv, RatioReporter::Summary summary) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The same for a program whose figures are its runs' times.
inline int RunWithTimeFigures(int argc, char** argv) {
    return RunWithRatios(argc, argv, [](const RatioReporter& r) { r.PrintTimeFigures(); });
}

}  // namespace bench
