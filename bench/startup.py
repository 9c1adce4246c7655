#!/usr/bin/env python3
"""Start-up time and memory of telv beside Chromium --app, on the fixture app.

Time runs from just before exec to the hosted page's DOMContentLoaded (as the
page's own clock reads it); memory is the PSS of the program and every
process below it (web, network and helper processes), from
/proc/<pid>/smaps_rollup, once the page has been painted. Each run gets a
fresh Xvfb desktop and fresh profile folders. Prints figures; asserts nothing.

    python3 bench/startup.py [path to telv-e2e]   (default build/dev/tests/e2e/telv-e2e)
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import APP_URL, Session  # noqa: E402

RUNS = 5


def descendants(pid):
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kib(pid):
    total = 0
    for member in descendants(pid):
        try:
            for line in pathlib.Path("/proc/%d/smaps_rollup" % member).read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(argv_for):
    with Session() as session:
        argv = argv_for(session)
        started = time.time()
        process = session.start_process(argv)
        hello = session.wait_hello(APP_URL)
        milliseconds = hello["domContentLoaded"] - started * 1000
        memory = pss_kib(process.pid)
        session.stop(process)
        return milliseconds, memory


def ensure_chromium():
    if shutil.which("chromium"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "chromium"],
                   check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def chromium_argv(session):
    profile = tempfile.mkdtemp(dir=session.root, prefix="chromium-")
    return [
        "chromium", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + profile, "--app=" + APP_URL,
    ]


def main():
    exe = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/dev/tests/e2e/telv-e2e")
    if not exe.is_file():
        sys.exit("no test build at %s: build the telv-e2e target first" % exe)
    ensure_chromium()
    subjects = [("telv", lambda session: [str(exe)]), ("chromium --app", chromium_argv)]
    results = {name: [one_run(argv_for) for _ in range(RUNS)] for name, argv_for in subjects}

    print("%-16s %18s %18s %16s %16s" % ("", "DCL min (ms)", "DCL median (ms)", "PSS min (MB)", "PSS median (MB)"))
    for name, runs in results.items():
        times = [t for t, _ in runs]
        memory = [m / 1024 for _, m in runs]
        print("%-16s %18.0f %18.0f %16.0f %16.0f" % (
            name, min(times), statistics.median(times), min(memory), statistics.median(memory)))


if __name__ == "__main__":
    main()
