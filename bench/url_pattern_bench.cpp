/*
 * Times UrlPattern::matches on one prepared URL per benchmark, with compiling and parsing done
 * before the loop: a wildcard pattern against a URL on its host and against one on another host,
 * and a pattern with a named group in the pathname.
 */
#include <benchmark/benchmark.h>

#include "web/url_pattern.h"

namespace {

using telv_desktop_lib::web::parse_url;
using telv_desktop_lib::web::UrlPattern;

void run(benchmark::State& state, const char* url_text) {
  // Both wildcard benchmarks use this pattern, so only the URL's host differs between them.
  const UrlPattern pattern = UrlPattern::compile("https://app.example.com/*").value();
  const auto url = parse_url(url_text).value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.matches(url));
}

void BM_MatchingUrl(benchmark::State& state) {
  run(state, "https://app.example.com/company-platform/chat?room=42");
}
void BM_NonMatchingUrl(benchmark::State& state) {
  run(state, "https://other.example.com/company-platform/chat?room=42");
}
// A pathname that needs the regexp engine, for comparison.
void BM_MatchingNamedGroup(benchmark::State& state) {
  const UrlPattern pattern =
      UrlPattern::compile("https://app.example.com/company-platform/:page").value();
  const auto url = parse_url("https://app.example.com/company-platform/chat").value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.matches(url));
}

BENCHMARK(BM_MatchingUrl);
BENCHMARK(BM_NonMatchingUrl);
BENCHMARK(BM_MatchingNamedGroup);

}  // namespace
