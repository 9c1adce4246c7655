"""The hosted page in the real window: what it shows, sees and may call."""

import unittest

from harness import APP_URL, HOSTED_PORT, Session

ACL_REFUSAL = "Command notify not allowed by ACL"
NOTIFY_ARGS = {"title": "t", "body": "b", "path": None}
BANNER = bytes((0x1E, 0x6F, 0xD9))  # the fixture page's header colour, as RGB
HOSTED_ORIGIN = APP_URL.rsplit("/", 1)[0]


class PageBridge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.launch()
        cls.hello = cls.session.wait_hello(APP_URL)

    def hosted_page(self):
        """The current hosted document, loading it again when the window is elsewhere."""
        reports = [r for r in self.session.recorder.reports if r["kind"] == "hello" and r["top"]]
        latest = reports[-1]
        if latest["url"] == APP_URL:
            return latest
        return self.session.navigate(latest, APP_URL)

    def test_window_shows_the_page(self):
        self.hosted_page()
        window = self.session.main_window_id()
        shot = None

        def banner_on_screen():
            # The compositor may put the painted frame on screen a little later.
            nonlocal shot
            shot = self.session.screenshot_rgb(window)
            return shot[2].count(BANNER) > 1280 * 100

        self.session.wait_for(banner_on_screen, "the page's header never reached the screen")
        self.assertEqual(shot[:2], (1280, 820))

    def test_first_request_carries_the_desktop_cookie(self):
        requests = [r for r in self.session.recorder.requests if r[0] == HOSTED_PORT]
        self.assertTrue(requests)
        _, path, headers = requests[0]
        self.assertEqual(path, "/company-platform")
        self.assertIn("telv_desktop=1", [c.strip() for c in headers.get("Cookie", "").split(";")])

    def test_hosted_page_gets_the_frozen_bridge(self):
        facts = self.hello["facts"]
        self.assertEqual(
            {k: facts[k] for k in ("exists", "frozen", "writable", "configurable", "assignable", "version")},
            {"exists": True, "frozen": True, "writable": False, "configurable": False,
             "assignable": False, "version": "0.1.10"},
        )
        self.assertEqual(
            facts["methods"], ["notify", "restartToUpdate", "setBadge", "setTrayMenu", "updateReady", "version"]
        )
        self.assertIn("telv_desktop=1", facts["cookie"])

    def test_hosted_call_passes_the_access_check(self):
        report = self.session.act(
            self.hosted_page(), {"call": {"method": "notify", "args": ["t", "b"]}}, "call"
        )
        self.assertNotEqual(report["outcome"].get("rejected"), ACL_REFUSAL, report)

    def test_other_origins_in_the_main_window_are_refused(self):
        data_url = "data:text/html,<!DOCTYPE html><script src='%s/fixture.js'></script>" % HOSTED_ORIGIN
        # The navigation policy keeps other http(s) origins out of the window;
        # a data: document is the foreign origin it may show.
        cases = [("a data: URL", data_url)]
        for name, url in cases:
            with self.subTest(name):
                page = self.session.navigate(self.hosted_page(), url, prefix=url.split(",")[0])
                self.assertFalse(page["facts"]["exists"])
                self.assertEqual(page["facts"]["invokeFunction"], "function")
                report = self.session.act(page, {"invoke": {"name": "notify", "args": NOTIFY_ARGS}}, "invoke")
                self.assertEqual(report["outcome"], {"rejected": ACL_REFUSAL})

    def test_frames_get_neither_bridge_nor_channel(self):
        mark = self.session.recorder.mark()
        self.session.navigate(self.hosted_page(), APP_URL + "/frames")
        for origin in (HOSTED_ORIGIN, self.session.second_origin):
            with self.subTest(origin):
                frame = self.session.wait_hello(origin + "/", top=False, start=mark)
                self.assertFalse(frame["facts"]["exists"])
                self.assertEqual(frame["facts"]["invokeFunction"], "undefined")
                self.assertEqual(frame["facts"]["messageHandlers"], "undefined")


if __name__ == "__main__":
    unittest.main()
