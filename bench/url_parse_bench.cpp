// URL parsing throughput over a fixed, generated corpus of realistic inputs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "web/url.h"

namespace {

using telv_desktop_lib::web::parse_url;
using telv_desktop_lib::web::Url;

// Each generator keeps adding inputs until it holds this many.
constexpr int kCorpusSize = 4000;

// A cheap deterministic sequence, so every run parses the same corpus.
unsigned next(unsigned& state) {
  // Unsigned arithmetic wraps modulo 2^32; shifting out the low 8 bits drops the bits that cycle
  // fastest.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::vector<std::string> absolute_corpus() {
  const char* const routes[] = {"chat", "decisions/new", "decisions", "settings/profile",
                                "api/gmail/callback"};
  // Three hosts are given as raw non-ASCII UTF-8 and one is already in Punycode, so host
  // processing sees both forms.
  const char* const idn_hosts[] = {
      "b\xC3\xBC"
      "cher.example",
      "\xE4\xBE\x8B\xE3\x81\x88.jp", "caf\xC3\xA9.example.fr", "xn--nxasmq6b.example"};
  std::vector<std::string> corpus;
  unsigned seed = 12345;
  // i % 6 picks the shape, so two in six are app routes and each other shape is one in six; for
  // example, i = 7 gives case 1.
  for (int i = 0; corpus.size() < kCorpusSize; ++i) {
    const unsigned r = next(seed);
    switch (i % 6) {
      case 0:
      case 1:
        corpus.push_back("https://app.example.com/company-platform/" + std::string(routes[r % 5]) +
                         "?thread=" + std::to_string(r % 10000) + "&tab=all#m" +
                         std::to_string(r % 97));
        break;
      case 2:
        corpus.push_back("https://" + std::string(idn_hosts[r % 4]) + "/path/" +
                         std::to_string(r % 1000));
        break;
      case 3:
        // One draw gives two octets: r % 256 and (r >> 8) % 256.
        corpus.push_back("http://192.168." + std::to_string(r % 256) + "." +
                         std::to_string((r >> 8) % 256) + ":8080/status?full=1");
        break;
      case 4:
        // Gives compressed IPv6 hosts such as 2001:db8:0:0:3::417, which the parser has to expand.
        corpus.push_back("http://[2001:db8:0:0:" + std::to_string(r % 9) +
                         "::" + std::to_string(r % 1000) + "]/metrics");
        break;
      default:
        // A custom-scheme link whose query holds a percent escape and a '+'.
        corpus.push_back("telv://gmail/callback?code=4%2F0Ab" + std::to_string(r) + "&state=s" +
                         std::to_string(r % 777) + "&scope=email+openid");
        break;
    }
  }
  return corpus;
}

// Four relative shapes in turn: absolute path, parent segment with a query, fragment only, and a
// dot segment with a percent escape.
std::vector<std::string> relative_corpus() {
  std::vector<std::string> corpus;
  unsigned seed = 678;
  for (int i = 0; corpus.size() < kCorpusSize; ++i) {
    const unsigned r = next(seed);
    switch (i % 4) {
      case 0:
        corpus.push_back("/company-platform/decisions/" + std::to_string(r % 5000));
        break;
      case 1:
        corpus.push_back("../chat/" + std::to_string(r % 300) + "?q=" + std::to_string(r));
        break;
      case 2:
        corpus.push_back("#section-" + std::to_string(r % 50));
        break;
      default:
        corpus.push_back("./files/report%20" + std::to_string(r % 90) + ".pdf");
        break;
    }
  }
  return corpus;
}

void report(benchmark::State& state, std::size_t urls) {
  const auto count = static_cast<double>(urls);
  // kIsIterationInvariantRate multiplies the count by the iterations and divides by the elapsed
  // time, giving URLs per second.
  state.counters["urls_per_second"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
  // Adding kInvert turns the same rate into seconds per URL.
  state.counters["seconds_per_url"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseAbsolute(benchmark::State& state) {
  // The corpus is built before the loop, so generating it is never timed.
  const auto corpus = absolute_corpus();
  for (auto _ : state) {
    for (const auto& input : corpus) benchmark::DoNotOptimize(parse_url(input));
  }
  report(state, corpus.size());
}
BENCHMARK(BM_ParseAbsolute);

void BM_ParseRelativeToBase(benchmark::State& state) {
  const auto corpus = relative_corpus();
  // Against this base, "../chat/7" drops the last segment and climbs once, giving
  // /company-platform/chat/7.
  const Url base = parse_url("https://app.example.com/company-platform/chat/42?x=1").value();
  for (auto _ : state) {
    for (const auto& input : corpus) benchmark::DoNotOptimize(parse_url(input, &base));
  }
  report(state, corpus.size());
}
BENCHMARK(BM_ParseRelativeToBase);

void BM_ParseAndSerialize(benchmark::State& state) {
  const auto corpus = absolute_corpus();
  for (auto _ : state) {
    for (const auto& input : corpus) {
      auto url = parse_url(input);
      // Only inputs that parsed are serialized, so a failed parse costs just its parse.
      if (url.ok()) benchmark::DoNotOptimize(url->serialize());
    }
  }
  report(state, corpus.size());
}
BENCHMARK(BM_ParseAndSerialize);

}  // namespace
