// The main of every benchmark program: Google Benchmark's, except that a benchmark stopped with an
// error (a result that differs from its baseline, a step that failed) makes the program fail, and
// so does a run in which no benchmark ran; a check that fails then fails the tests that run it.
#include "BenchShort.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
class CCheckingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            ++m_nRuns;
            if (run.error_occurred)
                m_failed.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int runs() const { return m_nRuns; }
    const std::vector<std::string>& failed() const { return m_failed; }

private:
    int m_nRuns = 0;
    std::vector<std::string> m_failed;
};
} // namespace

int main(int argc, char** argv)
{
    // One pass of the benchmarks that leave their least time to the command line.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0.001";
    if (benchShort())
        args.insert(args.begin() + 1, minTime.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    CCheckingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failure : reporter.failed())
        std::fprintf(stderr, "FAILED %s\n", failure.c_str());
    if (reporter.runs() == 0)
        std::fprintf(stderr, "no benchmark ran\n");
    return reporter.runs() == 0 || !reporter.failed().empty() ? 1 : 0;
}
