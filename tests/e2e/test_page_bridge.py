"""The hosted page in the real window: what it shows, sees and may call."""

import unittest

from harness import APP_URL, HOSTED_PORT, Session

ACL_REFUSAL = "Command notify not allowed by ACL"
NOTIFY_ARGS = {"title": "t", "body": "b", "path": None}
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
        shot = self.session.wait_page_on_screen(self.session.main_window_id())
        self.assertEqual(shot[:2], (1280, 820))

    def test_window_carries_the_default_icon(self):
        out = self.session.run_tool(
            ["xprop", "-id", self.session.main_window_id(), "-notype", "32c", "_NET_WM_ICON"]
        )
        values = [int(v) for v in out.split("=", 1)[1].split(",")]
        self.assertEqual(values[:2], [128, 128])
        self.assertEqual(len(values), 2 + 128 * 128)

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

    def test_hosted_calls_pass_the_access_check(self):
        # Each granted call reaches its handler and gets that handler's answer.
        cases = [
            ("update_ready", None, {"resolved": None}),
            ("notify", {"title": 5}, {"rejected": "invalid args `title` for command `notify`: "
                                                  "invalid type: number 5, expected a string"}),
            # No notification server runs in this session.
            ("plugin:notification|is_permission_granted", {}, {"resolved": False}),
        ]
        for name, args, outcome in cases:
            with self.subTest(name):
                report = self.session.act(self.hosted_page(), {"invoke": {"name": name, "args": args}}, "invoke")
                self.assertEqual(report["outcome"], outcome)

    def run_in_page(self, body):
        return self.session.act(self.hosted_page(), {"run": body}, "run")["outcome"]

    def test_a_lone_surrogate_arrives_as_the_replacement_character(self):
        cut = self.run_in_page('return telvDesktop.notify("\\ud83d", "b");')
        whole = self.run_in_page('return telvDesktop.notify("\\ufffd", "b");')
        self.assertEqual(cut, whole)
        refused = self.run_in_page('return __telvShell.invoke("nope\\ud800", {});')
        self.assertEqual(refused, {"rejected": "Command nope\ufffd not allowed by ACL"})

    def raw_call(self, page, call_text, id_text):
        """Sends a call text of the page's own making (a JS expression) past the
        invoke function; gives the reply whose id is the value of `id_text`,
        or the one under null that a call whose id could not be read gets."""
        body = """
            var id = %s;
            return new Promise(function (resolve) {
              window.addEventListener("telv-shell-reply", function (event) {
                var reply = JSON.parse(event.detail);
                if (reply.id === id || reply.id === null) {
                  resolve({ id: String(reply.id), ok: reply.ok, error: reply.error });
                }
              });
              window.dispatchEvent(new CustomEvent("telv-shell-call", { detail: %s }));
            });""" % (id_text, call_text)
        return self.session.act(page, {"run": body}, "run")["outcome"]

    def test_a_call_whose_id_is_not_an_integer_is_answered(self):
        # Numbers beyond a double's range read as infinities in the page.
        cases = [
            ("a text", """'{"id":"x","name":"notify","args":{}}'""", '"x"', "x"),
            ("1e309", """'{"id":1e309,"name":"update_ready","args":null}'""", "Infinity", "Infinity"),
            ("-1e309, last", """'{"name":"update_ready","id":-1e309}'""", "-Infinity", "-Infinity"),
        ]
        for name, call, id_text, reply_id in cases:
            with self.subTest(name):
                self.assertEqual(
                    self.raw_call(self.hosted_page(), call, id_text),
                    {"resolved": {"id": reply_id, "ok": False, "error": "the page call's id is not an integer"}},
                )

    def test_a_lone_surrogate_in_a_call_the_page_made_itself_is_answered_under_its_id(self):
        # The call text holds the surrogate itself, not an escape of it.
        cases = [
            ("in the arguments", """'{"id":11,"name":"update_ready","args":{"x":"\\ud800"}}'""", "11",
             {"id": "11", "ok": True}),
            ("in the name", """'{"id":12,"name":"nope\\udc00","args":{}}'""", "12",
             {"id": "12", "ok": False, "error": "Command nope\ufffd not allowed by ACL"}),
        ]
        for name, call, id_text, reply in cases:
            with self.subTest(name):
                self.assertEqual(self.raw_call(self.hosted_page(), call, id_text), {"resolved": reply})

    def test_a_count_beyond_a_double_is_refused_by_the_command(self):
        # JSON.rawJSON puts the number into the call's text as it is written.
        body = 'return __telvShell.invoke("set_badge", { count: JSON.rawJSON("1e400") });'
        self.assertEqual(
            self.run_in_page(body),
            {"rejected": "invalid args `count` for command `set_badge`: "
                         "invalid type: number out of range, expected u32"},
        )

    def test_a_call_nested_past_the_bound_is_answered_and_the_program_lives(self):
        call = """'{"id":900000002,"name":"notify","args":{"title":' +
                  "[".repeat(200000) + "]".repeat(200000) + '}}'"""
        data_url = "data:text/html,<!DOCTYPE html><script src='%s/fixture.js'></script>" % HOSTED_ORIGIN
        # The hosted page holds the grants; a data: document none, and is read all the same.
        cases = [("hosted", None, {"resolved": None}),
                 ("a data: URL", data_url, {"rejected": "Command update_ready not allowed by ACL"})]
        for name, url, next_answer in cases:
            with self.subTest(name):
                page = self.hosted_page()
                if url:
                    page = self.session.navigate(page, url, prefix=url.split(",")[0])
                self.assertEqual(
                    self.raw_call(page, call, "900000002"),
                    {"resolved": {"id": "900000002", "ok": False,
                                  "error": "the page call nests deeper than 256 levels"}},
                )
                self.assertIsNone(self.program.poll())
                report = self.session.act(page, {"invoke": {"name": "update_ready", "args": None}}, "invoke")
                self.assertEqual(report["outcome"], next_answer)

    def test_arguments_too_deep_for_the_page_to_write_are_refused_in_the_page(self):
        body = """
            var deep = [];
            for (var i = 0; i < 200000; i++) deep = [deep];
            return __telvShell.invoke("notify", { title: deep });"""
        self.assertEqual(self.run_in_page(body), {"rejected": "the page call's arguments cannot be sent as JSON"})

    def test_a_replaced_to_json_rejects_with_a_clear_text(self):
        cases = [
            ("undefined", "the page call's arguments cannot be sent as JSON"),
            ("42", "page call arguments must be an object"),
        ]
        for returned, error in cases:
            with self.subTest(returned):
                body = """
                    Object.prototype.toJSON = function () { return %s; };
                    try { return telvDesktop.notify("t"); }
                    finally { delete Object.prototype.toJSON; }""" % returned
                self.assertEqual(self.run_in_page(body), {"rejected": error})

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
