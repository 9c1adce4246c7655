"""The running instance's socket under clients that do not behave."""

import os
import resource
import socket
import time
import unittest

from harness import APP_URL, TIMEOUT, Session

# The usual soft limit of open files on a desktop.
USUAL_OPEN_FILES = 1024


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class HandoverLimits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        cls.addClassCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.start_process(
            ["prlimit", "--nofile=%d" % USUAL_OPEN_FILES, "--", os.environ["TELV_E2E_EXE"]]
        )
        cls.page = cls.session.wait_hello(APP_URL)
        cls.window = cls.session.main_window_id()
        cls.socket_path = str(cls.session.root / "runtime" / "io.telv.desktop.sock")

    def connect(self):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.connect(self.socket_path)
        self.addCleanup(client.close)
        return client

    def test_a_flood_of_silent_clients_neither_spins_nor_blocks_a_second_launch(self):
        mark = self.session.recorder.mark()
        self.session.close_window(self.window)
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "hidden", mark)

        for _ in range(USUAL_OPEN_FILES + 100):
            self.connect()
        before = cpu_seconds(self.program.pid)
        time.sleep(2)
        self.assertLess(cpu_seconds(self.program.pid) - before, 1.0, "the UI thread spins")

        mark = self.session.recorder.mark()
        second = self.session.launch()
        self.assertEqual(second.wait(TIMEOUT), 0)
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "visible", mark)
        self.assertIsNone(self.program.poll())

    def test_a_client_that_sends_without_end_is_cut_off(self):
        client = self.connect()
        client.settimeout(TIMEOUT)
        chunk = b"x" * 65536
        sent = 0
        with self.assertRaises(OSError):
            while sent < 1 << 30:
                sent += client.send(chunk)
        # The cap, plus what the socket buffers held.
        self.assertLess(sent, 16 << 20)
        self.assertIsNone(self.program.poll())


if __name__ == "__main__":
    unittest.main()
