// The console reporter, keeping each benchmark's wall and processor seconds per iteration, so
// that a run can close with the ratios of the project's figures to the floors measured beside
// them in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Seconds {
        double Wall = 0, Cpu = 0;
    };

    // Colours only on a terminal, as the library's own reporter: a log or a pipe (bench/count_steps
    // reads the lines) gets plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                FSeconds[r.benchmark_name()] = {r.real_accumulated_time / double(r.iterations),
                                                r.cpu_accumulated_time / double(r.iterations)};
    }

    // "<what>: <wall ratio>x (processor <ratio>x) <unit>" when both were run. The processor's
    // figure is the main thread's: it holds better on a loaded machine, and means nothing when
    // either side works on other threads too (OneThread false).
    void PrintRatio(const std::string& a, const std::string& b, const char* what, const char* unit,
                    bool OneThread = true) const
    {
        const auto x = FSeconds.find(a), y = FSeconds.find(b);
        if (x == FSeconds.end() || y == FSeconds.end() || y->second.Wall <= 0 || y->second.Cpu <= 0)
            return;
        if (OneThread)
            std::printf("%s: %.2fx (processor %.2fx) %s\n", what, x->second.Wall / y->second.Wall,
                        x->second.Cpu / y->second.Cpu, unit);
        else
            std::printf("%s: %.2fx %s\n", what, x->second.Wall / y->second.Wall, unit);
    }

private:
    std::map<std::string, Seconds> FSeconds;
};

}  // namespace bench
