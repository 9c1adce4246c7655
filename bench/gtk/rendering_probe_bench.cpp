// What the rendering probe adds to start-up. The X server question needs a
// display: run it on one (bench/startup.py runs it on its Xvfb desktop).
#include <benchmark/benchmark.h>

#include "shell/gtk/rendering_probe.h"

namespace {

using namespace telv_desktop_lib::shell;

void BM_ProbeAndChoose(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(choose_rendering(gtk::probe_rendering()));
}
BENCHMARK(BM_ProbeAndChoose)->Unit(benchmark::kMicrosecond);

void BM_AskTheXServer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gtk::x_server_direct_rendering());
}
BENCHMARK(BM_AskTheXServer)->Unit(benchmark::kMicrosecond);

}  // namespace
