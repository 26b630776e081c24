// What one frame of the demo costs over the floor of clearing and swapping,
// in the same Mesa context, at three sizes. Each frame ends in glFinish so
// that the software renderer's work is counted, not just queued.
#include "glut_header.h"
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "offscreen.h"

namespace {

// One frame of the box, turning a tick each frame: the demo's calls (its
// reshape and box) or the shader renderer.
void frames(benchmark::State& state, Renderer renderer)
{
    FrameParams frame;
    frame.width = frame.height = static_cast<int>(state.range(0));
    for (auto _ : state) {
        frame.angle = frame.angle >= 359.75f ? 0.0f : frame.angle + 0.25f;
        drawFrame(frame, renderer);
        glutSwapBuffers();
        glFinish();
    }
}

void BM_DemoFrame(benchmark::State& state)
{
    frames(state, Renderer::Fixed);
}

void BM_ShaderFrame(benchmark::State& state)
{
    frames(state, Renderer::Shader);
}

void BM_ClearAndSwap(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    bindOffscreen(side, side);
    glViewport(0, 0, side, side);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
        glFinish();
    }
}

BENCHMARK(BM_DemoFrame)->Arg(400)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderFrame)->Arg(400)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearAndSwap)->Arg(400)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the ratio demo / floor at each size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printRatios("demo / clear-and-swap", "BM_DemoFrame", "BM_ClearAndSwap");
        printRatios("shader renderer / demo's fixed-function calls", "BM_ShaderFrame", "BM_DemoFrame");
    }

private:
    // One line per size: the first benchmark's time over the second's.
    void printRatios(const char* title, const std::string& over, const std::string& under)
    {
        std::printf("\nframe cost, %s:\n", title);
        for (const char* size : {"400", "1000", "2000"}) {
            const double top = times[over + "/" + size];
            const double bottom = times[under + "/" + size];
            if (bottom > 0) {
                std::printf("  %4s x %-4s  %8.1f us / %8.1f us = %.2f\n", size, size, top, bottom, top / bottom);
            }
        }
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ensureGlContext();
    // Colours only for a terminal, not for logs.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    releaseGlContext();
    return 0;
}
