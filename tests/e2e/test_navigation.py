"""Links, deep links and downloads on the real executable, with real clicks."""

import unittest

from harness import APP_URL, HOSTED_PORT, SECOND_PORT, TIMEOUT, Session

LINKS_URL = APP_URL + "/links"
CALLBACK_PATH = "/api/gmail/callback?code=abc&state=xyz&via=desktop"
# Where links.html puts each element: a point inside it, in the window's content.
SPOTS = {
    "plain": (200, 45),
    "blank": (200, 115),
    "mailto": (200, 185),
    "telv": (200, 255),
    "open-telv": (200, 325),
    "download": (200, 395),
    "form": (200, 465),
}


class Navigation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.launch()
        cls.page = cls.session.wait_hello(APP_URL)
        cls.window = cls.session.main_window_id()

    @classmethod
    def current(cls, hello):
        """Makes `hello`'s document the one later actions go to."""
        cls.page = hello
        return hello

    def top_hello_after(self, mark, url):
        return self.session.wait_hello(url, start=mark)

    def app_hello_after(self, mark):
        return self.session.wait_report(lambda r: r["kind"] == "hello" and r["url"] == APP_URL and r["top"], mark)

    def links_page(self):
        return self.current(self.session.navigate(self.page, LINKS_URL))

    def requests_to(self, port, needle):
        return [path for p, path, _ in self.session.recorder.requests if p == port and needle in path]

    def click_and_wait_opened(self, spot, url):
        self.links_page()
        before = len(self.session.opened())
        self.session.click(self.window, *SPOTS[spot])
        self.session.wait_for(lambda: len(self.session.opened()) > before, "nothing reached the recorder")
        self.assertEqual(self.session.opened()[before:], [url])

    def assert_still_on_links_page(self):
        # The page still takes actions, so the window kept it.
        self.links_page()

    def test_links_to_another_origin_go_to_the_browser_without_a_request(self):
        for spot in ("plain", "blank", "form"):
            with self.subTest(spot):
                url = "%s/other?via=%s" % (self.session.second_origin, spot)
                self.click_and_wait_opened(spot, url)
                self.assert_still_on_links_page()
                self.assertEqual(self.requests_to(SECOND_PORT, "via=" + spot), [])

    def test_mailto_goes_to_the_mail_handler(self):
        self.click_and_wait_opened("mailto", "mailto:someone@example.com")

    def test_a_telv_link_loads_the_app(self):
        self.links_page()
        mark = self.session.recorder.mark()
        opened = len(self.session.opened())
        self.session.click(self.window, *SPOTS["telv"])
        self.current(self.app_hello_after(mark))
        self.assertEqual(len(self.session.opened()), opened)

    def test_window_open_of_a_telv_link_returns_as_a_second_launch(self):
        self.links_page()
        mark = self.session.recorder.mark()
        self.session.click(self.window, *SPOTS["open-telv"])
        self.current(self.app_hello_after(mark))
        self.assertIsNone(self.program.poll())

    def test_a_cross_origin_frame_loads_in_place_and_cannot_hand_links_on(self):
        mark = self.session.recorder.mark()
        opened = len(self.session.opened())
        self.current(self.session.navigate(self.page, APP_URL + "/frames"))
        frame = self.session.wait_report(
            lambda r: r["kind"] == "hello" and not r["top"] and r["origin"] == self.session.second_origin, mark
        )
        self.assertEqual(frame["url"], self.session.second_origin + "/frame")
        self.assertEqual(len(self.session.opened()), opened)

        # Without the user's click, the frame's script hands nothing on.
        for url in ("mailto:frame@example.com", "telv://open"):
            self.session.recorder.send(frame["page"], {"navigate": url})
        self.session.act(frame, {"invoke": {"name": "notify", "args": {}}}, "invoke")
        self.click_and_wait_opened("mailto", "mailto:someone@example.com")
        app_loads = [r for r in self.session.recorder.reports[mark:] if r["kind"] == "hello" and r["url"] == APP_URL]
        self.assertEqual(app_loads, [])

    def test_a_sign_in_link_of_a_second_launch_loads_the_callback_once(self):
        mark = self.session.recorder.mark()
        second = self.session.launch("telv://gmail/callback?code=abc&state=xyz")
        self.assertEqual(second.wait(TIMEOUT), 0)
        self.current(self.top_hello_after(mark, "http://127.0.0.1:%d%s" % (HOSTED_PORT, CALLBACK_PATH)))
        # A repeated load would come before this later one.
        self.current(self.session.navigate(self.page, APP_URL))
        self.assertEqual(self.requests_to(HOSTED_PORT, "/api/gmail/callback"), [CALLBACK_PATH])

    def test_a_second_launch_without_a_display_still_hands_over(self):
        mark = self.session.recorder.mark()
        second = self.session.launch("telv://open", env={"DISPLAY": ""})
        self.assertEqual(second.wait(TIMEOUT), 0)
        self.assertEqual(self.session.stderr_of(second), "")
        self.current(self.top_hello_after(mark, APP_URL))

    def test_downloads_land_in_the_downloads_folder_under_free_names(self):
        downloads = self.session.downloads

        def saved():
            return sorted(p.name for p in downloads.iterdir() if not p.name.endswith(".wkdownload"))

        def wait_saved(names):
            self.session.wait_for(lambda: saved() == names, "downloads: %r" % saved())

        for names in (["report.pdf"], ["report (2).pdf", "report.pdf"]):
            self.links_page()
            self.session.click(self.window, *SPOTS["download"])
            wait_saved(names)
        self.links_page()
        mark = self.session.recorder.mark()
        slow = ["/company-platform/report.pdf?slow=1&n=%d" % n for n in (1, 2)]
        self.session.recorder.send(self.page["page"], {"frames": slow})
        self.session.wait_report(lambda r: r["kind"] == "framed" and r["page"] == self.page["page"], mark)
        wait_saved(["report (2).pdf", "report (3).pdf", "report (4).pdf", "report.pdf"])
        self.assertEqual({(downloads / n).read_bytes()[:8] for n in saved()}, {b"%PDF-1.4"})


if __name__ == "__main__":
    unittest.main()
