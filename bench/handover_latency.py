#!/usr/bin/env python3
"""How long a second launch's hand-over takes, alone and under a flood.

Starts the test build telv-e2e on a fresh Xvfb desktop with the usual limit
of 1,024 open files, then times hand-overs made as a second launch makes
them (connect, send the payload, wait for the close that says it was taken):
first alone, then while 1,100 silent clients hold connections to the same
socket. Prints the median and the worst of each; asserts nothing.

    TELV_E2E_PORT_BASE=<the build's base> python3 bench/handover_latency.py [build folder]
"""

import os
import pathlib
import resource
import socket
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import APP_URL, Session  # noqa: E402

ROUNDS = 20
FLOOD = 1100
PAYLOAD = b"/home/user\0/usr/bin/telv"


def hand_over(path):
    start = time.monotonic()
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(path)
        client.sendall(PAYLOAD)
        client.shutdown(socket.SHUT_WR)
        client.recv(1)
    return time.monotonic() - start


def report(name, seconds):
    print("%-8s median %6.1f ms  worst %6.1f ms  (%d hand-overs)"
          % (name, statistics.median(seconds) * 1000, max(seconds) * 1000, len(seconds)))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "dev")
    telv = build / "tests" / "e2e" / "telv-e2e"
    if not telv.exists():
        sys.exit("no %s: build the telv-e2e target first" % telv)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, FLOOD + 1000)), hard))
    with Session() as session:
        session.start_process(["prlimit", "--nofile=1024", "--", str(telv)])
        session.wait_hello(APP_URL)
        path = str(session.root / "runtime" / "io.telv.desktop.sock")
        hand_over(path)  # the first brings the window forward; not counted
        report("alone", [hand_over(path) for _ in range(ROUNDS)])
        flood = []
        try:
            for _ in range(FLOOD):
                client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                flood.append(client)
                client.connect(path)
            report("flooded", [hand_over(path) for _ in range(ROUNDS)])
        finally:
            for client in flood:
                client.close()


if __name__ == "__main__":
    main()
