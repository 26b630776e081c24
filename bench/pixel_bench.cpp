// What it costs to answer "why this pixel" (pixel_account.h) on a student's
// model: the account of the picture's middle pixel, read from a frame's
// geometry that is already made (the explorer and the page make one a frame
// to draw it), and the geometry itself beside it. No GL.
//
//   pixel_bench MODEL [Google Benchmark's options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "formats.h"
#include "frame_geometry.h"
#include "mesh.h"
#include "pixel_account.h"

namespace {

mesh::Mesh model;

FrameParams frameOfModel(int side)
{
    FrameParams f{side, side, 30.0f, Settings()};
    f.settings.culling = Culling::None; // every face a fragment where it covers the pixel
    f.model = &model;
    return f;
}

void BM_PixelAccount(benchmark::State& state)
{
    const FrameGeometry g = frameGeometry(frameOfModel(static_cast<int>(state.range(0))));
    const int middle = static_cast<int>(state.range(0)) / 2;
    std::size_t fragments = 0;
    for (auto _ : state) {
        const pixel::Account a = pixel::account(g, middle, middle);
        fragments = a.fragments.size();
        benchmark::DoNotOptimize(a);
    }
    state.counters["fragments"] = static_cast<double>(fragments);
}

void BM_FrameGeometry(benchmark::State& state)
{
    const FrameParams f = frameOfModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(frameGeometry(f));
    }
}

BENCHMARK(BM_PixelAccount)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGeometry)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pixel_bench MODEL [benchmark options]\n");
        return 2;
    }
    if (!formats::loadReporting(argv[1], &model)) {
        return 2;
    }
    std::printf("%s: %u polygons\n", argv[1], model.polygons);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
