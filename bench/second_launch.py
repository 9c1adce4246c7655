#!/usr/bin/env python3
"""How fast a second launch with a "telv://open" link hands over.

For each launch the first instance's window is first hidden (closed to the
tray); then the clock runs from just before the second process's exec to its
exit, and to the moment the window manager makes the first instance's window
the active one again (_NET_ACTIVE_WINDOW, watched with `xprop -spy`). A first
start (exec to the hosted page's DOMContentLoaded) is shown beside it. Prints
figures; asserts nothing.

    TELV_E2E_PORT_BASE=<the build's base> python3 bench/second_launch.py [build folder]
"""

import os
import pathlib
import statistics
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import APP_URL, TIMEOUT, Session  # noqa: E402

LAUNCHES = 20


class ActiveWindowWatch:
    """Each change of the active window, with the time it was seen."""

    def __init__(self, session):
        self.changes = []
        self._lock = threading.Condition()
        self._process = subprocess.Popen(
            ["xprop", "-spy", "-root", "_NET_ACTIVE_WINDOW"], env=session.env, stdout=subprocess.PIPE, text=True
        )
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self._process.stdout:
            seen = time.monotonic()
            window = line.strip().rsplit(" ", 1)[-1]
            with self._lock:
                self.changes.append((seen, int(window, 16) if window.startswith("0x") else 0))
                self._lock.notify_all()

    def wait_active(self, window, since):
        with self._lock:
            found = None

            def active():
                nonlocal found
                found = next((t for t, w in self.changes if t >= since and w == window), None)
                return found is not None

            if not self._lock.wait_for(active, TIMEOUT):
                raise TimeoutError("the window never became active")
            return found

    def stop(self):
        self._process.terminate()
        self._process.wait(TIMEOUT)
        self._process.stdout.close()


def hide(session, window):
    mark = session.recorder.mark()
    session.close_window(window)
    session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "hidden", mark)


def measure(session, window, watch, to_exit, to_raised):
    for _ in range(LAUNCHES):
        hide(session, str(window))
        mark = session.recorder.mark()
        t0 = time.monotonic()
        second = session.launch("telv://open")
        code = second.wait(TIMEOUT)
        ended = time.monotonic()
        if code != 0:
            sys.exit("the second launch ended with %d: %s" % (code, session.stderr_of(second)))
        raised = watch.wait_active(window, t0)
        # The link reloads the app; the next round hides the new page.
        session.wait_hello(APP_URL, start=mark)
        to_exit.append((ended - t0) * 1000)
        to_raised.append((raised - t0) * 1000)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "dev")
    exe = build / "tests" / "e2e" / "telv-e2e"
    if not exe.is_file():
        sys.exit("no %s: build the telv-e2e target first" % exe)
    os.environ["TELV_E2E_EXE"] = str(exe)
    with Session() as session:
        started = time.time()
        first = session.launch()
        hello = session.wait_hello(APP_URL)
        first_start = hello["domContentLoaded"] - started * 1000
        window = int(session.main_window_id())
        watch = ActiveWindowWatch(session)
        to_exit, to_raised = [], []
        try:
            measure(session, window, watch, to_exit, to_raised)
        finally:
            watch.stop()
        session.stop(first)

    print("first start, exec to DOMContentLoaded: %.0f ms" % first_start)
    print("%-34s %10s %10s %10s" % ("second launch (%d runs)" % LAUNCHES, "min (ms)", "median", "max"))
    for name, values in (("exec to its exit", to_exit), ("exec to the window raised", to_raised)):
        print("%-34s %10.0f %10.0f %10.0f" % (name, min(values), statistics.median(values), max(values)))


if __name__ == "__main__":
    main()
