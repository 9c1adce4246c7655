"""The main road under a Wayland compositor (weston's headless backend), with
no X display. The compositor has no seat, so no window can be closed there:
the close-to-tray road is the Xvfb modules' alone."""

import contextlib
import json
import unittest

from harness import APP_URL, HOSTED_PORT, TIMEOUT, WaylandSession
from test_lifecycle import STATE_FILE

CALLBACK_URL = "http://127.0.0.1:%d/api/gmail/callback?code=abc&state=xyz&via=desktop" % HOSTED_PORT
VERSION = "0.1.10"


def start_session(case):
    """A Wayland session for the test class `case`, ended after its tests."""
    case.session = WaylandSession().__enter__()
    case.addClassCleanup(case.session.close)
    # The update check 10 s after start finds the running version and says nothing.
    case.session.update_endpoint().publish(VERSION, b"", "unused")


class WaylandRuns:
    """What the tests do with the class's `session`."""

    @contextlib.contextmanager
    def program_run(self, env=None):
        """Starts the program; gives it and the hello of its first page. At the
        end the program must have ended, or end on SIGTERM, with code 0 and
        nothing of its own on standard error."""
        mark = self.session.recorder.mark()
        program = self.session.launch(env=env)
        try:
            yield program, self.session.wait_hello(APP_URL, start=mark)
        except BaseException:
            self.session.stop(program)
            raise
        code = program.poll()
        self.assert_ended_quietly(program, self.session.stop(program) if code is None else code)

    def assert_ended_quietly(self, program, code):
        self.assertEqual(code, 0)
        self.assertEqual(self.session.own_stderr(program), [])

    def state_file(self):
        return self.session.config_file(".window-state.json")


class WithoutTrayHost(WaylandRuns, unittest.TestCase):
    """No StatusNotifierWatcher runs, and under Wayland an XEmbed icon can show
    nowhere: the program has no tray icon."""

    @classmethod
    def setUpClass(cls):
        start_session(cls)

    def test_start_up_shows_the_page_and_its_bridge_answers(self):
        # The program's own choice of rendering, and the user's.
        for name, env in (("own rendering", {}), ("GDK_BACKEND=wayland", {"GDK_BACKEND": "wayland"})):
            with self.subTest(name), self.program_run(env) as (_, hello):
                facts = hello["facts"]
                self.assertEqual({k: facts[k] for k in ("exists", "frozen", "version")},
                                 {"exists": True, "frozen": True, "version": VERSION})
                report = self.session.act(hello, {"invoke": {"name": "update_ready", "args": None}}, "invoke")
                self.assertEqual(report["outcome"], {"resolved": None})
                self.session.wait_page_on_screen()

    def test_a_second_launch_hands_its_link_to_the_first(self):
        cases = [("telv://open", APP_URL), ("telv://gmail/callback?code=abc&state=xyz", CALLBACK_URL)]
        with self.program_run() as (program, _):
            for link, url in cases:
                with self.subTest(link):
                    mark = self.session.recorder.mark()
                    second = self.session.launch(link)
                    self.assert_ended_quietly(second, second.wait(TIMEOUT))
                    self.session.wait_hello(url, start=mark)
                    self.assertIsNone(program.poll())

    def test_a_saved_size_comes_back(self):
        path = self.state_file()
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps({"main": {
            "width": 1000, "height": 700, "x": 400, "y": 300, "prev_x": 400, "prev_y": 300,
            "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}))
        self.addCleanup(path.unlink)
        with self.program_run() as (_, hello):
            def sized():
                report = self.session.act(hello, {"run": "return [innerWidth, innerHeight];"}, "run")
                return report["outcome"]["resolved"] == [1000, 700]

            self.session.wait_for(sized, "the page never had the saved size")
        record = self.session.read_json(path)["main"]
        self.assertEqual((record["width"], record["height"]), (1000, 700))


class WithStatusNotifierHost(WaylandRuns, unittest.TestCase):
    """A fake StatusNotifierWatcher runs: the tray icon is an item on the bus."""

    @classmethod
    def setUpClass(cls):
        start_session(cls)
        cls.session.start_status_notifier_watcher()

    def test_quit_from_the_tray_writes_the_same_window_state_each_run(self):
        texts = []
        for run in range(2):
            with self.subTest(run=run), self.program_run() as (program, _):
                item = self.session.wait_status_notifier_item(run)
                self.session.wait_tray_menu(item, lambda menu: "Quit telv" in [label for _, label in menu])
                self.session.click_tray_menu(item, "Quit telv")
                program.wait(TIMEOUT)
            texts.append(self.state_file().read_text())
        self.assertEqual(texts[0], texts[1])
        match = STATE_FILE.fullmatch(texts[0])
        self.assertIsNotNone(match, texts[0])
        self.assertEqual(match.groups(), ("1280", "820", "false", "true", "true", "false"))


if __name__ == "__main__":
    unittest.main()
