"""One instance, close-to-hide and quitting, on the real executable."""

import re
import unittest

from harness import APP_URL, TIMEOUT, Session

STATE_FILE = re.compile(
    r'\{\n  "main": \{\n'
    r'    "width": (\d+),\n    "height": (\d+),\n'
    r'    "x": -?\d+,\n    "y": -?\d+,\n    "prev_x": -?\d+,\n    "prev_y": -?\d+,\n'
    r'    "maximized": (true|false),\n    "visible": (true|false),\n'
    r'    "decorated": (true|false),\n    "fullscreen": (true|false)\n'
    r"  \}\n\}"
)


class Lifecycle(unittest.TestCase):
    def setUp(self):
        self.session = Session().__enter__()
        self.addCleanup(self.session.close)
        self.program = self.session.launch()
        self.page = self.session.wait_hello(APP_URL)
        self.window = self.session.main_window_id()

    def close_and_wait_hidden(self):
        mark = self.session.recorder.mark()
        self.session.close_window(self.window)
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "hidden", mark)

    def test_close_hides_and_a_second_launch_brings_it_back(self):
        self.close_and_wait_hidden()
        self.assertIsNone(self.program.poll(), "closing the window ended the program")

        mark = self.session.recorder.mark()
        second = self.session.launch("--second", "argument")
        self.assertEqual(second.wait(TIMEOUT), 0)
        self.assertEqual(self.session.stderr_of(second), "")
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "visible", mark)
        self.session.wait_report(lambda r: r["kind"] == "focus" and r["page"] == self.page["page"], mark)
        self.assertIsNone(self.program.poll())

    def test_quit_writes_the_window_state(self):
        self.assertEqual(self.session.stop(self.program), 0)
        text = self.session.config_file(".window-state.json").read_text()
        match = STATE_FILE.fullmatch(text)
        self.assertIsNotNone(match, text)
        self.assertEqual(match.groups(), ("1280", "820", "false", "true", "true", "false"))
        self.assertEqual(self.session.stderr_of(self.program), "")


if __name__ == "__main__":
    unittest.main()
