// The memory one update check takes for a hostile manifest: 100 MB of zeros
// streamed without a Content-Length, as an endpoint under someone else's
// control could serve it. Prints the peak resident memory it added.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "update/updater.h"

namespace telv_desktop_lib {
namespace {

constexpr std::size_t kManifestSize = 100'000'000;
constexpr std::size_t kChunk = 16u << 10;

class ZerosTransport : public HttpTransport {
 public:
  Result<long> get(const HttpRequest&, const BodySink& sink) override {
    const std::string zeros(kChunk, '\0');
    for (std::size_t sent = 0; sent < kManifestSize; sent += kChunk) {
      if (Status taken = sink(zeros, std::nullopt); !taken) return taken.error();
    }
    return 200L;
  }
};

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_HostileManifestPeakMemory(benchmark::State& state) {
  const long before = peak_rss_kib();
  for (auto _ : state) {
    Result<Updater> updater = build_updater(UpdaterSettings{
        .endpoints = {*web::parse_url("https://updates.example.com/latest.json")},
        .public_key = {},
        .running_version = *parse_semver("0.1.10"),
        .transport = std::make_shared<ZerosTransport>(),
        .executable = {},
    });
    if (updater->check_release()) state.SkipWithError("the manifest was taken");
  }
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
}

BENCHMARK(BM_HostileManifestPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace telv_desktop_lib
