#!/usr/bin/env python3
"""What a user sees at start: telv beside the bare engine and Chromium --app.

Three contenders open the fixture's hosted page, run by run in turn, each on
a fresh Xvfb desktop with fresh profile folders:
  telv            the test build telv-e2e
  bare webview    bench/gtk/bare_webview.c: one WebKitGTK view, every default
  chromium --app  Debian's chromium with its usual flags
For each run, from just before exec:
  DCL         the page's DOMContentLoaded, by the page's own clock
  paint       the page's header on the screen, by polling the desktop's pixels
  PSS, private memory of the program and every process below it, 3 s after DCL
  processes   how many there are then
A first round warms the file cache and is not counted. Prints medians, minima,
maxima and the ratios of each round; asserts nothing.
Also prints what the rendering probe costs, when its benchmark is built.

    python3 bench/startup.py [--rounds N] [build folder]   (default build/dev)
"""

import argparse
import ctypes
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

from harness import APP_URL, BANNER, Session  # noqa: E402

BANNER_ROWS = 100  # the header is over 200 pixels tall
SCREEN_HEIGHT = 1000  # the harness's Xvfb screen is 1600 x 1000
SETTLE_SECONDS = 3
PAINT_TIMEOUT = 60
METRICS = ("DCL ms", "paint ms", "PSS MiB", "private MiB", "processes")


class Screen:
    """Reads one column of the desktop's pixels through libX11."""

    ZPIXMAP = 2

    def __init__(self, display):
        self._x = ctypes.CDLL("libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XGetImage.restype = ctypes.POINTER(XImage)
        self._x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = self._x.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError("cannot open display %s" % display)
        self._root = self._x.XDefaultRootWindow(self._display)

    def close(self):
        self._x.XCloseDisplay(self._display)

    def banner_rows(self, x):
        """How many pixels of column `x` show the banner colour."""
        image = self._x.XGetImage(self._display, self._root, x, 0, 1, SCREEN_HEIGHT,
                                  0xFFFFFFFF, self.ZPIXMAP)
        if not image:
            return 0
        try:
            item = image.contents
            if item.bits_per_pixel != 32:
                raise RuntimeError("expected a 32-bit screen")
            stride, height = item.bytes_per_line, item.height
            data = ctypes.string_at(item.data, stride * height)
        finally:
            item.f.destroy_image(image)
        red, green, blue = BANNER
        count = 0
        for offset in range(0, stride * height, stride):
            pixel = data[offset:offset + 3]  # little-endian BGRX
            if abs(pixel[0] - blue) <= 2 and abs(pixel[1] - green) <= 2 and abs(pixel[2] - red) <= 2:
                count += 1
        return count


class XImage(ctypes.Structure):
    pass


XImage._fields_ = [
    ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ("obdata", ctypes.c_void_p),
    ("f", type("ImageFunctions", (ctypes.Structure,), {"_fields_": [
        ("create_image", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))),
        ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
        ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]})),
]


def process_tree(pid):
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


def memory_of(pid):
    """PSS and private memory (KiB) of `pid` and its descendants, and their number."""
    pss = private = 0
    members = process_tree(pid)
    for member in members:
        try:
            rollup = pathlib.Path("/proc/%d/smaps_rollup" % member).read_text()
        except OSError:
            continue
        for line in rollup.splitlines():
            key, _, value = line.partition(":")
            if key == "Pss":
                pss += int(value.split()[0])
            elif key in ("Private_Clean", "Private_Dirty"):
                private += int(value.split()[0])
    return pss, private, len(members)


def one_run(argv_for):
    with Session() as session:
        argv = argv_for(session)
        screen = Screen(session.display)
        try:
            started = time.time()
            process = session.start_process(argv)
            deadline = time.monotonic() + PAINT_TIMEOUT
            # Any 1280-wide window on the 1600-wide screen crosses the middle column.
            while screen.banner_rows(800) < BANNER_ROWS:
                if time.monotonic() > deadline or process.poll() is not None:
                    raise TimeoutError("the page never reached the screen")
                time.sleep(0.004)
            painted = time.time()
        finally:
            screen.close()
        dcl = session.wait_hello(APP_URL)["domContentLoaded"] / 1000
        time.sleep(max(0.0, dcl + SETTLE_SECONDS - time.time()))
        pss, private, count = memory_of(process.pid)
        session.stop(process)
        return {"DCL ms": (dcl - started) * 1000, "paint ms": (painted - started) * 1000,
                "PSS MiB": pss / 1024, "private MiB": private / 1024, "processes": count}


def ensure_chromium():
    if shutil.which("chromium"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "chromium"],
                   check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def chromium_argv(session):
    profile = tempfile.mkdtemp(dir=session.root, prefix="chromium-")
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    return ["chromium", *sandbox, "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--window-size=1280,820",
            "--user-data-dir=" + profile, "--app=" + APP_URL]


def probe_cost(build):
    bench = build / "bench" / "rendering_probe_bench"
    if not bench.is_file():
        return "rendering_probe_bench is not built\n"
    with Session() as session:
        return session.run_tool([str(bench), "--benchmark_min_time=0.2"], check=False)


def spread(values):
    return "%8.0f %8.0f %8.0f" % (statistics.median(values), min(values), max(values)) if values \
        else "%8s %8s %8s" % ("-", "-", "-")


def ratio_spread(values):
    return "%6.2f %6.2f %6.2f" % (statistics.median(values), min(values), max(values)) if values \
        else "%6s %6s %6s" % ("-", "-", "-")


def report(results, rounds):
    names = list(results)
    print("\n%-16s %-12s %8s %8s %8s" % ("", "", "median", "min", "max"))
    for name in names:
        done = [run for run in results[name] if run]
        print("%-16s (%d of %d runs)" % (name, len(done), rounds))
        for metric in METRICS:
            print("%-16s %-12s %s" % ("", metric, spread([run[metric] for run in done])))
    subject = names[0]
    for other in names[1:]:
        print("\nper round, %s / %s  %6s %6s %6s" % (subject, other, "median", "min", "max"))
        pairs = [(a, b) for a, b in zip(results[subject], results[other]) if a and b]
        for metric in METRICS:
            ratios = [a[metric] / b[metric] for a, b in pairs if b[metric]]
            print("  %-12s %s   (%s)" % (metric, ratio_spread(ratios),
                                        " ".join("%.2f" % r for r in ratios)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build" / "dev"))
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    telv = build / "tests" / "e2e" / "telv-e2e"
    bare = build / "bench" / "bare_webview"
    for path in (telv, bare):
        if not path.is_file():
            sys.exit("no %s: build the telv-e2e and bare_webview targets first" % path)
    ensure_chromium()

    print(probe_cost(build))
    contenders = [
        ("telv", lambda session: [str(telv)]),
        ("bare webview", lambda session: [str(bare), APP_URL]),
        ("chromium --app", chromium_argv),
    ]
    for _, argv_for in contenders:
        try:
            one_run(argv_for)
        except (TimeoutError, RuntimeError):
            pass  # a contender that fails says so in the counted rounds
    results = {name: [] for name, _ in contenders}
    for round_number in range(args.rounds):
        # A different contender goes first each round, so none always meets a cold cache.
        shift = round_number % len(contenders)
        for name, argv_for in contenders[shift:] + contenders[:shift]:
            try:
                run = one_run(argv_for)
            except (TimeoutError, RuntimeError) as error:
                print("round %d, %s: %s" % (round_number + 1, name, error))
                run = None
            results[name].append(run)
            if run:
                print("round %d, %-15s %s" % (round_number + 1, name, "  ".join(
                    "%s %.0f" % (metric, run[metric]) for metric in METRICS)))
    report(results, args.rounds)


if __name__ == "__main__":
    main()
