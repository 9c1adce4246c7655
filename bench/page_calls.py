"""Page-command round trips through the real engine.

The hosted fixture page calls a cheap admitted command, the notification
component's `is_permission_granted`, 10,000 times one after another and then
1,000 times at once, and reports calls per second, the median and 99th
percentile latency and how many answers came back of the calls sent. It
prints figures and never fails a build.

    TELV_E2E_PORT_BASE=47831 /usr/bin/python3 bench/page_calls.py build/dev/tests/e2e/telv-e2e

The port base must be the one the executable was built with.
"""

import os
import pathlib
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
os.environ["TELV_E2E_EXE"] = str(pathlib.Path(sys.argv[1]).resolve())
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import APP_URL, Session  # noqa: E402

COMMAND = "plugin:notification|is_permission_granted"

# Runs in the page; answers with both rounds' figures in milliseconds.
ROUNDS = """
var invoke = window.__telvShell.invoke, name = %(name)r, sequentialCalls = %(sequential)d,
    concurrentCalls = %(concurrent)d;
function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]; }
function figures(latencies, sent, start) {
  latencies.sort(function (a, b) { return a - b; });
  return { sent: sent, received: latencies.length, seconds: (performance.now() - start) / 1000,
           p50: latencies.length ? percentile(latencies, 0.5) : null,
           p99: latencies.length ? percentile(latencies, 0.99) : null };
}
function timed(latencies) {
  var start = performance.now();
  return invoke(name, null).then(function () { latencies.push(performance.now() - start); }, function () {});
}
var a = performance.now(), b;
do { b = performance.now(); } while (b === a);
var resolution = b - a;
var sequential = [], sequentialStart = performance.now(), done = 0;
function next() {
  if (done++ >= sequentialCalls) return Promise.resolve();
  return timed(sequential).then(next);
}
return next().then(function () {
  var first = figures(sequential, sequentialCalls, sequentialStart);
  var concurrent = [], concurrentStart = performance.now(), calls = [];
  for (var i = 0; i < concurrentCalls; i++) calls.push(timed(concurrent));
  var limit = new Promise(function (resolve) { setTimeout(resolve, 30000); });
  return Promise.race([Promise.all(calls), limit]).then(function () {
    return { resolution: resolution, sequential: first,
             concurrent: figures(concurrent, concurrentCalls, concurrentStart) };
  });
});
"""


def rounds(session, page, sequential, concurrent):
    body = ROUNDS % {"name": COMMAND, "sequential": sequential, "concurrent": concurrent}
    return session.act(page, {"run": body}, "run")["outcome"]["resolved"]


def main():
    with Session() as session:
        session.start_notification_daemon()
        session.launch()
        page = session.wait_hello(APP_URL)
        rounds(session, page, 500, 100)  # warm-up
        report = rounds(session, page, 10000, 1000)
        print("page-call round trips (%s), page timer resolution %.3f ms" % (COMMAND, report["resolution"]))
        for mode in ("sequential", "concurrent"):
            r = report[mode]
            print(
                "  %-10s %5d of %5d answered  %8.0f calls/s  p50 %6.3f ms  p99 %6.3f ms"
                % (mode, r["received"], r["sent"], r["received"] / r["seconds"], r["p50"], r["p99"])
            )


if __name__ == "__main__":
    main()
