// The measured statement of a benchmark's loop, run through Step so that two other ways of
// measuring see exactly the same work:
// - DOV_BENCH_COLD=1: the processor's caches are flushed before each step (timing paused), as
//   when a user's click comes after other work; a hot loop of the same step shows the caches'
//   step between a table that fits them and one that does not;
// - under callgrind started with --collect-atstart=no (bench/count_steps), only the steps'
//   instructions are collected, and the number of steps is printed at exit: instructions per
//   step do not depend on the machine or its caches, so their growth with the table is the
//   algorithm's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DOV_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#define DOV_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define DOV_TOGGLE_COLLECT() ((void)0)
#define DOV_UNDER_VALGRIND() false
#endif

namespace bench {

struct StepCount {
    long Steps = 0;
    ~StepCount()
    {
        if (DOV_UNDER_VALGRIND())
            std::fprintf(stderr, "measured steps: %ld\n", Steps);
    }
};
inline StepCount& Steps()
{
    static StepCount count;
    return count;
}

inline bool ColdSteps()
{
    static const bool cold = [] {
        const char* v = std::getenv("DOV_BENCH_COLD");
        return v && *v == '1';
    }();
    return cold;
}

// Writes a buffer twice the size of the last level cache (at least 64 MB), so that nothing the
// step reads is left in any cache.
inline void FlushCaches()
{
    long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (llc <= 0)
        llc = sysconf(_SC_LEVEL2_CACHE_SIZE);
    static std::vector<char> big(std::max<size_t>(size_t(64) << 20, 2 * size_t(std::max(llc, 0L))), 0);
    for (size_t i = 0; i < big.size(); i += 64)
        big[i] = char(big[i] + 1);
    benchmark::DoNotOptimize(big.data());
}

template <typename F>
void Step(benchmark::State& State, F&& Fn)
{
    if (ColdSteps()) {
        State.PauseTiming();
        FlushCaches();
        State.ResumeTiming();
    }
    ++Steps().Steps;
    DOV_TOGGLE_COLLECT();
    Fn();
    DOV_TOGGLE_COLLECT();
}

}  // namespace bench
