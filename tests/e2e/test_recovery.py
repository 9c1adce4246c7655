"""The window comes back to the app on its own: after the app's server was out
of reach, and after the engine's web process ended. Each test in a program
started afresh."""

import json
import unittest

from harness import APP_URL, HOSTED_PORT, TIMEOUT, Session

CHAT_URL = APP_URL + "/chat"
SIGN_IN_LINK = "telv://gmail/callback?code=abc&state=xyz"
CALLBACK_URL = "http://127.0.0.1:%d/api/gmail/callback?code=abc&state=xyz&via=desktop" % HOSTED_PORT
HUNG_UP = "could not reach the app at %s: Connection terminated unexpectedly" % APP_URL
REFUSED = "Could not connect to 127.0.0.1: Connection refused"
CRASHED = "could not keep the app's page: its web process crashed"
# An element that fills its document, for a real click anywhere in it.
COVER = "position: fixed; inset: 0; display: block; width: 100%; height: 100%; margin: 0"
# The colour of the window's notice's one link, as RGB.
NOTICE_LINK = bytes((0x2A, 0x5D, 0xB0))


def unreachable(address):
    return "could not reach the app at %s: %s" % (address, REFUSED)


class Recovery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)

    def setUp(self):
        self.addCleanup(self.session.bring_app_back)

    def launch(self):
        program = self.session.launch()
        self.addCleanup(self.session.stop, program)
        return program

    def lines(self, program, line):
        return self.session.stderr_of(program).splitlines().count(line)

    def wait_line(self, program, line, count=1):
        self.session.wait_for(lambda: self.lines(program, line) >= count,
                              "standard error never said %r %d times" % (line, count))

    def assert_bridge_answers(self, page):
        call = self.session.act(page, {"call": {"method": "updateReady"}}, "call")
        self.assertEqual(call["outcome"], {"resolved": None})

    def cover_page(self, page, html):
        """Adds `html`, one element that fills the page, for a real click."""
        self.session.act(page, {"run": "var d = document.createElement('div'); d.innerHTML = %s;"
                                       " document.body.appendChild(d.firstElementChild);" % json.dumps(html)},
                         "run")

    def wait_notice_on_screen(self, window):
        def shown():
            _, _, pixels = self.session.screenshot_rgb(window)
            return pixels.count(NOTICE_LINK) > 1000

        self.session.wait_for(shown, "the window's notice never reached the screen")

    def app_page(self, program, mark, url=APP_URL):
        page = self.session.wait_report(lambda r: r["kind"] == "hello" and r["url"] == url and r["top"], mark)
        self.assertTrue(page["facts"]["exists"], page)
        return page

    def test_an_app_out_of_reach_at_start_is_shown_once_it_comes_back(self):
        self.session.take_app_away()
        mark = self.session.recorder.mark()
        program = self.launch()
        self.wait_line(program, unreachable(APP_URL))
        self.session.bring_app_back()
        self.assert_bridge_answers(self.app_page(program, mark))
        self.assertEqual(self.lines(program, unreachable(APP_URL)), 1)

    def test_the_users_click_while_the_app_is_away_shows_that_page_once_it_comes_back(self):
        mark = self.session.recorder.mark()
        program = self.launch()
        self.cover_page(self.app_page(program, mark), '<a href="%s" style="%s">chat</a>' % (CHAT_URL, COVER))
        mark = self.session.recorder.mark()
        self.session.take_app_away()
        self.session.click(self.session.main_window_id(program), 300, 300)
        self.wait_line(program, unreachable(CHAT_URL))
        self.session.bring_app_back()
        self.assert_bridge_answers(self.app_page(program, mark, CHAT_URL))

    def test_a_forms_load_waits_for_the_users_try(self):
        mark = self.session.recorder.mark()
        program = self.launch()
        window = self.session.main_window_id(program)
        self.cover_page(self.app_page(program, mark),
                        '<form method="post" action="%s" style="%s"><input type="hidden" name="a" value="1">'
                        '<button style="%s">send</button></form>' % (CHAT_URL, COVER, COVER))
        self.session.take_app_away()
        self.session.click(window, 300, 300)
        self.wait_line(program, unreachable(CHAT_URL))
        self.wait_notice_on_screen(window)
        mark = self.session.recorder.mark()
        self.session.bring_app_back()
        # The notice's one link, from the keyboard.
        self.session.run_tool(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers",
                               "Tab", "Return"])
        self.assert_bridge_answers(self.app_page(program, mark, CHAT_URL))
        sent = [headers for _, path, headers in self.session.recorder.requests if path == "/company-platform/chat"]
        self.assertEqual([h.get("Content-Length") for h in sent], [None], "the form's contents were sent again")

    def test_one_line_for_each_outage_and_a_deep_link_meanwhile_takes_the_window_there(self):
        self.session.take_app_away(hang_up=True)
        program = self.launch()
        # The first load and three tries, the last after the wait has grown to 4 s.
        self.session.wait_for(lambda: self.session.hung_up >= 4, "the window did not try again")
        self.assertEqual(self.lines(program, HUNG_UP), 1)
        mark = self.session.recorder.mark()
        self.session.bring_app_back()
        self.app_page(program, mark)
        # A second outage, met by a deep link.
        self.session.take_app_away()
        self.assertEqual(self.session.launch(SIGN_IN_LINK).wait(TIMEOUT), 0)
        self.wait_line(program, unreachable(CALLBACK_URL))
        mark = self.session.recorder.mark()
        self.session.bring_app_back()
        self.assert_bridge_answers(self.app_page(program, mark, CALLBACK_URL))
        said = [line for line in self.session.stderr_of(program).splitlines() if line.startswith("could not reach")]
        self.assertEqual(said, [HUNG_UP, unreachable(CALLBACK_URL)])

    def test_a_killed_web_process_brings_the_app_page_back_each_time(self):
        mark = self.session.recorder.mark()
        program = self.launch()
        page = self.app_page(program, mark)
        killed = []
        for end in (1, 2):
            # The page keeps calls on their way as the process ends: their
            # answers go nowhere, and the new page's bridge answers its own.
            self.session.act(page, {"run": "for (var i = 0; i < 8; i++)"
                                           " (function again() { telvDesktop.updateReady().then(again); })();"},
                             "run")
            mark = self.session.recorder.mark()
            pids = self.session.kill_web_processes(program)
            self.assertTrue(pids, "no web process of the program was found")
            self.assertFalse(set(pids) & set(killed), "the same web process was found again")
            killed += pids
            self.wait_line(program, CRASHED, end)
            page = self.app_page(program, mark)
            self.assert_bridge_answers(page)
        self.assertEqual(self.lines(program, CRASHED), 2)
        self.assertIsNone(program.poll())

    def test_a_page_that_keeps_ending_waits_for_the_users_try(self):
        mark = self.session.recorder.mark()
        program = self.launch()
        window = self.session.main_window_id(program)
        self.app_page(program, mark)
        for end in (1, 2, 3):
            mark = self.session.recorder.mark()
            self.assertTrue(self.session.kill_web_processes(program), "no web process of the program was found")
            self.wait_line(program, CRASHED, end)
            if end < 3:
                self.app_page(program, mark)
        # The third end within a minute: the window's notice, until the user tries.
        self.wait_notice_on_screen(window)
        mark = self.session.recorder.mark()
        self.session.run_tool(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers",
                               "Tab", "Return"])
        self.assert_bridge_answers(self.app_page(program, mark))
        self.assertEqual(self.lines(program, CRASHED), 3)


if __name__ == "__main__":
    unittest.main()
