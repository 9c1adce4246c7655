#!/usr/bin/env python3
"""How much CPU the program takes while its window waits for the app.

Starts the program with the app's server out of reach and, once it has said
so, adds up the user and system time (/proc/<pid>/stat) of the program and
of every process of its group (the web and network processes) over 20 s, in
which the window tries again 1, 2, 4 and 8 s apart; then over 20 s from 65 s
after the first failure on, when a minute passes between tries and none falls
in the span. The same is then measured with the app shown, for comparison.
Prints figures; asserts nothing.

    TELV_E2E_PORT_BASE=<the build's base> python3 bench/waiting_cpu.py [build folder]
"""

import os
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import APP_URL, Session  # noqa: E402

SPAN = 20
LONG_WAIT_FROM = 65
TICK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(group):
    """User plus system time, in clock ticks, of each process of `group`, by PID and name."""
    ticks = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        if int(fields[2]) == group:
            ticks[(int(entry), name)] = int(fields[11]) + int(fields[12])
    return ticks


def measure(program):
    before = cpu_ticks(program.pid)
    time.sleep(SPAN)
    after = cpu_ticks(program.pid)
    return {key: after[key] - before.get(key, 0) for key in after}


def report(title, spent):
    total = sum(spent.values())
    print("%s: %.0f ms of CPU in %d s (%.2f %% of one core)"
          % (title, total * 1000 / TICK, SPAN, 100 * total / TICK / SPAN))
    for (pid, name), ticks in sorted(spent.items()):
        print("    %-18s %7d %8.0f ms" % (name, pid, ticks * 1000 / TICK))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "dev")
    exe = build / "tests" / "e2e" / "telv-e2e"
    if not exe.exists():
        sys.exit("no %s: build the telv-e2e target first" % exe)
    os.environ["TELV_E2E_EXE"] = str(exe)
    with Session() as session:
        session.take_app_away()
        program = session.launch()
        session.wait_for(lambda: "could not reach the app" in session.stderr_of(program),
                         "the program never said that the app is out of reach")
        failed = time.monotonic()
        report("waiting, four tries", measure(program))
        # The tries come 1, 2, 4 ... 32 s apart, the next one a minute after the 63rd second.
        time.sleep(max(0, failed + LONG_WAIT_FROM - time.monotonic()))
        report("waiting, between two tries a minute apart", measure(program))
        mark = session.recorder.mark()
        session.bring_app_back()
        session.wait_hello(APP_URL, start=mark)
        report("the app shown", measure(program))
        session.stop(program)


if __name__ == "__main__":
    main()
