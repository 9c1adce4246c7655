// Cost of one access check on the tables as they stand after setup.
#include <benchmark/benchmark.h>

#include "config/access_authority.h"
#include "desktop/hosted_app_grant.h"

namespace telv_desktop_lib {
namespace {

// Answers yes to every lookup, so the outcome of admit_call in both benchmarks depends only on the
// authority's tables.
class AllTargets : public CallTargets {
 public:
  bool has_component(std::string_view) const override { return true; }
  bool component_has_command(std::string_view, std::string_view) const override { return true; }
  bool page_handler_has_command(std::string_view) const override { return true; }
};

struct Setup {
  std::shared_ptr<AccessAuthority> authority = *build_access_authority();
  CallingPage hosted{.local = false, .url = *web::parse_url("https://app.example.com/chat")};
  Setup() {
    (void)authority->add_runtime_capability(hosted_app_capability("https://app.example.com"));
  }
};

void run(benchmark::State& state, std::string_view name) {
  // Static, so the authority is built and the hosted capability added once, outside every timed
  // loop, and both benchmarks share them.
  static const Setup setup;
  const AllTargets targets;
  for (auto _ : state) {
    // Only the command name differs between the two benchmarks; the page, both "main" arguments
    // and the targets stay fixed.
    auto route = setup.authority->admit_call(name, "main", "main", setup.hosted, targets);
    benchmark::DoNotOptimize(route);
  }
}

void BM_AdmitCall_Admitted(benchmark::State& state) { run(state, "notify"); }
void BM_AdmitCall_Refused(benchmark::State& state) { run(state, "plugin:window|title"); }

BENCHMARK(BM_AdmitCall_Admitted);
BENCHMARK(BM_AdmitCall_Refused);

}  // namespace
}  // namespace telv_desktop_lib
