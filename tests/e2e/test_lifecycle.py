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

    def frame_geometry(self):
        """Width, height, x and y of the window: its inner size, its frame's place."""
        out = self.session.run_tool(["xwininfo", "-id", self.window])
        match = re.search(r"-geometry (\d+)x(\d+)\+(-?\d+)\+(-?\d+)", out)
        return tuple(int(v) for v in match.groups())

    def wait_geometry(self, expected):
        self.session.wait_for(lambda: self.frame_geometry() == expected, "the window is elsewhere")

    def test_close_to_tray_keeps_the_window_place_and_size(self):
        _, _, first_x, first_y = self.frame_geometry()

        # The page learns the window's place from the program, which has then seen it.
        def program_knows_the_place():
            report = self.session.act(self.page, {"run": "return [screenX, screenY];"}, "run")
            return report["outcome"]["resolved"] == [first_x, first_y]

        self.session.wait_for(program_knows_the_place, "the program never saw its first place")
        self.session.run_tool(["xdotool", "windowmove", self.window, "402", "140"])
        self.session.run_tool(["xdotool", "windowsize", self.window, "1000", "700"])
        placed = (1000, 700, 402, 140)
        self.wait_geometry(placed)

        self.close_and_wait_hidden()
        mark = self.session.recorder.mark()
        self.assertEqual(self.session.launch().wait(TIMEOUT), 0)
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "visible", mark)
        try:
            self.wait_geometry(placed)
        except TimeoutError:
            self.assertEqual(self.frame_geometry(), placed)

        self.assertEqual(self.session.stop(self.program), 0)
        record = self.session.read_json(self.session.config_file(".window-state.json"))["main"]
        self.assertEqual(
            [record[k] for k in ("width", "height", "x", "y", "prev_x", "prev_y")],
            [1000, 700, 402, 140, first_x, first_y],
        )

    def test_quit_writes_the_window_state(self):
        self.assertEqual(self.session.stop(self.program), 0)
        text = self.session.config_file(".window-state.json").read_text()
        match = STATE_FILE.fullmatch(text)
        self.assertIsNotNone(match, text)
        self.assertEqual(match.groups(), ("1280", "820", "false", "true", "true", "false"))
        self.assertEqual(self.session.stderr_of(self.program), "")


if __name__ == "__main__":
    unittest.main()
