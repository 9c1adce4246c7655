"""Links, deep links and downloads on the real executable, with real clicks."""

import json
import unittest
from urllib.parse import quote

from harness import APP_URL, HOSTED_PORT, SECOND_PORT, TIMEOUT, Session
from test_downloads import attachment_url, download, saved, wait_saved

LINKS_URL = APP_URL + "/links"
CALLBACK_ROUTE = "/api/gmail/callback"
CALLBACK_PATH = CALLBACK_ROUTE + "?code=abc&state=xyz&via=desktop"
# Where links.html puts each element: a point inside it, in the window's content.
SPOTS = {
    "plain": (200, 45),
    "blank": (200, 115),
    "mailto": (200, 185),
    "telv": (200, 255),
    "open-telv": (200, 325),
    "download": (200, 395),
    "form": (200, 465),
    "open-blob": (200, 535),
    "open-about": (200, 605),
    "open-data": (200, 675),
    "open-away": (200, 745),
}
# Run by a frame: ten `top.location.href` assignments, 400 ms apart, with no
# user action.
TEN_TOP_NAVIGATIONS = """
var n = 0;
return new Promise(function (done) {
  var timer = setInterval(function () {
    if (n === 10) { clearInterval(timer); return done(n); }
    top.location.href = "%s/other?via=frame&n=" + n++;
  }, 400);
});
"""
# An element that fills its document, for a real click anywhere in it.
COVER = "position: fixed; inset: 0; display: block; width: 100%; height: 100%; margin: 0"
# How the top document makes a frame without an address of its own, which has
# the document's origin while its location's is "null": what goes before the
# frame is in the document, and what tells that it holds `html`.
FRAMES_WITHOUT_AN_ADDRESS = {
    "about-blank": ("", "f.contentDocument.body.innerHTML = html; done();"),
    "srcdoc": ("f.srcdoc = html;", "f.onload = done;"),
}


class PageActions:
    """What the tests do through the program's pages, with the test's
    `session`, its main `window` and the top document's hello `page`."""

    @classmethod
    def current(cls, hello):
        """Makes `hello`'s document the one later actions go to."""
        cls.page = hello
        return hello

    def app_hello_after(self, mark):
        return self.session.wait_report(lambda r: r["kind"] == "hello" and r["url"] == APP_URL and r["top"], mark)

    def frame_hellos(self, mark):
        """The hellos, after `mark`, of the frames page's frames: the app's, then the second origin's."""
        return tuple(
            self.session.wait_report(lambda r: r["kind"] == "hello" and not r["top"] and r["origin"] == origin, mark)
            for origin in ("http://127.0.0.1:%d" % HOSTED_PORT, self.session.second_origin)
        )

    def requests_to(self, port, needle):
        return [path for p, path, _ in self.session.recorder.requests if p == port and needle in path]

    def referers_of(self, needle):
        """The Referer of each request to the app's origin whose path holds `needle`."""
        return [headers.get("Referer") for p, path, headers in self.session.recorder.requests
                if p == HOSTED_PORT and needle in path]

    def wait_opened(self, act, urls):
        """Does `act`, then waits until the recorder got `urls`, and nothing before them."""
        before = len(self.session.opened())
        act()
        self.session.wait_for(lambda: len(self.session.opened()) > before, "nothing reached the recorder")
        self.assertEqual(self.session.opened()[before:], urls)

    def wait_opened_on_refused_load(self, act, urls):
        """`wait_opened` for a load of the window that is refused at its response.
        That cancels the page's pending request for its next action, and an
        action sent before it asks again would be lost: the app is loaded
        afresh, by a second launch, for what comes next."""
        self.wait_opened(act, urls)
        mark = self.session.recorder.mark()
        self.assertEqual(self.session.launch("telv://open").wait(TIMEOUT), 0)
        self.current(self.app_hello_after(mark))

    def frame_spot(self, index):
        """A point inside the top document's frame `index`, in the window's content."""
        spot = self.session.act(self.page, {"run": "var r = document.querySelectorAll('iframe')[%d]"
                                                   ".getBoundingClientRect(); return [r.left + 20, r.top + 20];"
                                                   % index}, "run")
        return [round(v) for v in spot["outcome"]["resolved"]]

    def cover_with(self, page, html):
        """Adds `html`, one element that fills the document of `page`, for a real click."""
        self.session.act(page, {"run": "var d = document.createElement('div'); d.innerHTML = %s;"
                                       " document.body.appendChild(d.firstElementChild);" % json.dumps(html)}, "run")

    def frame_without_an_address(self, how, html):
        """Puts a frame of `how` (of FRAMES_WITHOUT_AN_ADDRESS), holding `html`,
        over the top document's first 600 x 400 pixels."""
        before, after = FRAMES_WITHOUT_AN_ADDRESS[how]
        self.session.act(self.page, {"run": "var html = %s; var f = document.createElement('iframe');"
                                            " f.style = 'position: fixed; left: 0; top: 0; width: 600px;"
                                            " height: 400px; border: 0'; %s document.body.appendChild(f);"
                                            " return new Promise(function (done) { %s });"
                                            % (json.dumps(html), before, after)}, "run")

    def wait_decided(self, needle):
        """Waits until the window decided the load whose request holds `needle`:
        refused or handed on, its end cancels the page's pending poll, which the
        page then makes anew."""
        self.wait_polled_after(self.page, needle, "no decision on the load of " + needle)

    def wait_polled_after(self, page, needle, message):
        """Waits until the document of hello report `page` asked for its next
        action after the last request holding `needle`: one sent from then on
        reaches it."""
        poll = "/control/next?id=" + page["page"]

        def polled():
            paths = [path for _, path, _ in self.session.recorder.requests]
            asked = [i for i, path in enumerate(paths) if needle in path]
            return bool(asked) and poll in paths[asked[-1] + 1:]

        self.session.wait_for(polled, message)

    def assert_top_script_alone_reaches_the_browser(self, via, opened):
        """The top frame's own script still sends the window to the browser, and
        nothing else came after the first `opened` URLs: what a frame asked for
        meanwhile reached no one."""
        url = self.session.second_origin + "/other?via=" + via
        self.wait_opened_on_refused_load(lambda: self.session.recorder.send(self.page["page"], {"navigate": url}), [url])
        self.assertEqual(self.session.opened()[opened:], [url])


class ForeignFrameChecks:
    """A frame of another origin, in the app's frames page that `frames()`
    gives, lends its navigations nothing: neither on its own nor after what
    the program or the user did for the window."""

    def send_top_away(self, frame, script, needle, requests=1):
        """Has `frame` run `script`, which sends the top frame away, and waits
        until the other origin got `requests` requests holding `needle` and
        the window decided the last. The frame's report of the run is not
        waited for: the top frame's load may cut it short, as it cuts every
        load of the window's frames when it starts."""
        self.session.recorder.send(frame["page"], {"run": script})
        self.session.wait_for(lambda: len(self.requests_to(SECOND_PORT, needle)) >= requests,
                              "no request holding " + needle)
        self.wait_decided(self.requests_to(SECOND_PORT, needle)[-1])
        self.assertEqual(len(self.requests_to(SECOND_PORT, needle)), requests)

    def test_a_foreign_frame_cannot_send_the_window_elsewhere_on_its_own(self):
        _, frame = self.frames()
        opened = len(self.session.opened())
        self.send_top_away(frame, TEN_TOP_NAVIGATIONS % self.session.second_origin, "via=frame", 10)
        self.assert_top_script_alone_reaches_the_browser("top-script", opened)

    def test_a_move_within_the_page_that_the_program_made_lends_no_later_load_its_name(self):
        _, frame = self.frames()
        opened = len(self.session.opened())
        # The user's click asks for a new window of this very page at "#x",
        # which the program loads in place: the engine only moves to "#x".
        self.cover_with(self.page, '<button style="%s" onclick="window.open(location.href + \'#x\')">x</button>'
                        % COVER)
        self.session.click(self.window, 200, 200)
        self.session.wait_for(
            lambda: self.session.act(self.page, {"run": "return location.hash"}, "run")["outcome"] == {"resolved": "#x"},
            "the page did not move to #x")
        url = self.session.second_origin + "/other?via=moved-frame"
        self.send_top_away(frame, "top.location.href = %s" % json.dumps(url), "via=moved-frame")
        self.assert_top_script_alone_reaches_the_browser("top-script-after-move", opened)

    def test_a_click_that_sent_a_foreign_frame_on_lends_it_no_later_navigation(self):
        _, frame = self.frames()
        opened = len(self.session.opened())
        url = self.session.second_origin + "/frame?via=clicked-frame"
        mark = self.session.recorder.mark()
        self.cover_with(frame, '<a href="%s" style="%s">x</a>' % (url, COVER))
        self.session.click(self.window, *self.frame_spot(1))
        clicked = self.session.wait_report(lambda r: r["kind"] == "hello" and r["url"] == url, mark)
        # Later, without the user, that frame sends the window where it was clicked to.
        self.send_top_away(clicked, "top.location.href = location.href", "via=clicked-frame", 2)
        self.assert_top_script_alone_reaches_the_browser("top-script-after-click", opened)


class FreshProgram(PageActions):
    """Each test in a program started afresh whose first page of the app is
    the frames page: before any other navigation. Downloads starts empty."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.session.serve_app_as("frames.html")

    def setUp(self):
        for entry in self.session.downloads.iterdir():
            entry.unlink()
        mark = self.session.recorder.mark()
        program = self.session.launch()
        self.addCleanup(self.session.stop, program)
        self.current(self.session.wait_hello(APP_URL, start=mark))
        self.window = self.session.main_window_id(program)
        self.first_frames = self.frame_hellos(mark)

    def frames(self):
        return self.first_frames

    def click_covering(self, page, html, spot):
        """Covers `page` with `html` and clicks it at `spot`, for the user's click."""
        self.cover_with(page, html)
        self.session.click(self.window, *spot)

    def uncover(self, page):
        self.session.act(page, {"run": "document.body.lastElementChild.remove();"}, "run")

    def assert_dropped_unsaved(self, name, start):
        """Waits until the engine gave up the held attachment `name`, as the
        fixture reports after `start`, or a file of it shows up in Downloads;
        then checks that nothing was saved. Nothing else is done meanwhile: a
        navigation of any frame before the engine starts the download would
        take the user's click from it."""
        downloads = self.session.downloads

        def dropped():
            return any(r["kind"] == "dropped" and "name=" + name in r["path"]
                       for r in self.session.recorder.reports[start:])

        self.session.wait_for(lambda: dropped() or any(downloads.iterdir()), "the download of %s stayed" % name)
        self.assertEqual(list(downloads.iterdir()), [])

    def assert_saved_alone(self, name):
        """Waits until Downloads holds the whole file `name` and nothing else, then removes it."""
        wait_saved(self.session, self.session.downloads, {name})
        (self.session.downloads / name).unlink()


class ForeignFramesInAFreshProgram(FreshProgram, ForeignFrameChecks, unittest.TestCase):
    """The foreign-frame checks, each in a fresh program."""

    def test_a_submission_that_the_app_cancelled_lends_a_foreign_frame_nothing(self):
        name = "cancelled-submission.csv"
        mark = self.session.recorder.mark()
        self.cover_with(self.page, '<form action="%s/attachment" style="%s" onsubmit="event.preventDefault();'
                                   ' telvFixture.report(\'cancelled\')"><input type="hidden" name="name" value="%s">'
                                   '<input type="hidden" name="held" value="1"><button style="%s">x</button></form>'
                        % (APP_URL, COVER, name, COVER))
        self.session.click(self.window, 200, 200)
        self.session.wait_report(lambda r: r["kind"] == "cancelled" and r["page"] == self.page["page"], mark)
        self.session.act(self.page, {"run": "document.querySelector('form').remove()"}, "run")
        # The user's click in the frame of another origin, on that very address, sends no Referer.
        _, frame = self.frames()
        self.cover_with(frame, '<a referrerpolicy="no-referrer" href="%s&held=1" style="%s">x</a>'
                        % (attachment_url(name), COVER))
        self.session.click(self.window, *self.frame_spot(1))
        self.assert_dropped_unsaved(name, mark)
        # One request, the frame's: the cancelled submission sent none.
        self.assertEqual(self.referers_of("name=" + name), [None])

    def click_in_the_frame_for(self, frame, html, name):
        """The user's click on `html`, a link of the frame of another origin
        to the app's held file `name` for a new window: the window's load of
        it saves nothing."""
        mark = self.session.recorder.mark()
        self.click_covering(frame, html, self.frame_spot(1))
        self.assert_dropped_unsaved(name, mark)
        self.wait_decided("name=" + name)

    def test_a_foreign_frames_new_window_saves_none_of_the_apps_files(self):
        _, frame = self.frames()
        names = set()
        blank = '<a target="_blank" %s href="%s" style="%s">x</a>'
        for name, rel in (("foreign-blank.csv", ""), ("foreign-blank-unreferred.csv", 'rel="noreferrer"')):
            self.click_in_the_frame_for(frame, blank % (rel, attachment_url(name) + "&held=1", COVER), name)
        # The app's own new windows still save its files: a link without a
        # Referer, and a script's `window.open` on the user's click.
        own = {
            "app-blank-unreferred.csv": blank % ('rel="noreferrer"', attachment_url("app-blank-unreferred.csv"), COVER),
            "app-window-open.csv": '<button style="%s" onclick="window.open(%s)">x</button>'
                                   % (COVER, json.dumps(attachment_url("app-window-open.csv")).replace('"', "&quot;")),
        }
        for name, html in own.items():
            with self.subTest(name):
                self.click_covering(self.page, html, (200, 200))
                names |= {name}
                self.wait_decided("name=" + name)
                wait_saved(self.session, self.session.downloads, names)
                self.uncover(self.page)
        # And a new window for a page of the app loads it in the window.
        mark = self.session.recorder.mark()
        self.click_covering(self.page, blank % ("", LINKS_URL, COVER), (200, 200))
        self.session.wait_hello(LINKS_URL, start=mark)

    def test_what_the_app_cancelled_lends_a_foreign_frame_nothing(self):
        _, frame = self.frames()
        # What the app's page cancels: its link's click, and its form's
        # submission, stopped by a listener that runs after the program's.
        cancelled = {
            "click-cancelled.csv": '<a href="%s&held=1" onclick="event.preventDefault()" style="%s">x</a>'
                                   % (attachment_url("click-cancelled.csv"), COVER),
            "submission-stopped-later.csv": '<form action="%s/attachment" style="%s"><input type="hidden"'
                                            ' name="name" value="submission-stopped-later.csv"><input type="hidden"'
                                            ' name="held" value="1"><button style="%s">x</button></form>'
                                            % (APP_URL, COVER, COVER),
        }
        self.session.act(self.page, {"run": "window.addEventListener('submit', function (e) { e.preventDefault(); });"},
                         "run")
        # In the frame, a link to each of those very addresses without a
        # Referer, side by side; the server holds each file until the engine
        # keeps or drops its download.
        self.cover_with(frame, "<div style='%s'>%s</div>" % (COVER, "".join(
            '<a referrerpolicy="no-referrer" href="%s&held=1" style="display: inline-block; width: 50%%;'
            ' height: 100%%">x</a>' % attachment_url(name) for name in cancelled)))
        x, y = self.frame_spot(1)
        for offset, (name, html) in zip((0, 200), cancelled.items()):
            with self.subTest(name):
                self.click_covering(self.page, html, (200, 200))
                self.uncover(self.page)
                self.assertEqual(self.requests_to(HOSTED_PORT, "name=" + name), [])
                # Next, the user's click in the frame on the same address.
                mark = self.session.recorder.mark()
                self.session.click(self.window, x + offset, y)
                self.assert_dropped_unsaved(name, mark)
        # The app's own click still saves its file.
        own = "after-cancelled.csv"
        self.click_covering(self.page, '<a rel="noreferrer" href="%s" style="%s">x</a>' % (attachment_url(own), COVER),
                            (200, 200))
        self.wait_decided("name=" + own)
        self.assert_saved_alone(own)


class TheAppsOwnClicksInAFreshProgram(FreshProgram, unittest.TestCase):
    def test_the_users_click_saves_the_apps_file_without_a_referer_whoever_stops_the_click(self):
        stoppers = {
            "the link's own handler": ("rel-stopped.csv", 'onclick="event.stopPropagation()"', ""),
            "the page's first handler on its window": (
                "window-stopped.csv", "",
                "window.addEventListener('click', function (e) { e.stopImmediatePropagation(); }, true);"),
        }
        for how, (name, handler, script) in stoppers.items():
            with self.subTest(how):
                if script:
                    self.session.act(self.page, {"run": script}, "run")
                self.cover_with(self.page, '<a rel="noreferrer" %s href="%s" style="%s">x</a>'
                                % (handler, attachment_url(name), COVER))
                self.session.click(self.window, 200, 200)
                # The window's load that turned into the download cut the page's poll short.
                self.wait_decided("name=" + name)
                self.assert_saved_alone(name)
                self.assertEqual(self.referers_of("name=" + name), [None])

    def test_a_top_link_of_a_srcdoc_frame_to_the_apps_page_loads_it_in_the_window(self):
        opened = len(self.session.opened())
        url = APP_URL + "/links?via=srcdoc-top"
        self.frame_without_an_address("srcdoc", '<a target="_top" href="%s" style="%s">x</a>' % (url, COVER))
        mark = self.session.recorder.mark()
        self.session.click(self.window, 300, 200)
        self.session.wait_hello(url, start=mark)
        # The engine's own load, whose Referer names the app's document: the
        # program loaded nothing in its place.
        self.assertEqual(self.referers_of("via=srcdoc-top"), [APP_URL])
        self.assertEqual(len(self.session.opened()), opened)


class TheProgramsOwnLoadsInAFreshProgram(FreshProgram, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.start_notification_daemon()

    def follow_sign_in_link(self, code):
        """A second launch with a sign-in link: the program loads the app's callback."""
        self.assertEqual(self.session.launch("telv://gmail/callback?code=" + code).wait(TIMEOUT), 0)

    def sign_in_redirected_to(self, name):
        """The program loads the app's callback, which the server redirects to the attachment `name`."""
        self.session.redirect(CALLBACK_ROUTE, attachment_url(name))
        self.addCleanup(self.session.redirect, CALLBACK_ROUTE, None)
        self.follow_sign_in_link("export")

    def notification_redirected_to(self, name):
        """The user clicks the page's notification for a path that the server
        redirects to the attachment `name`; the program loads that path."""
        # It is shown only while the window is not in front.
        mark = self.session.recorder.mark()
        self.session.close_window(self.window)
        self.session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "hidden", mark)
        path = "/company-platform/away?to=" + quote("/company-platform/attachment?name=" + name, safe="")
        shown = len(self.session.notifications())
        self.session.act(self.page, {"call": {"method": "notify", "args": ["Export", "ready", path]}}, "call")
        self.session.click_notification(self.session.wait_notification(shown + 1))

    def test_the_programs_own_load_redirected_to_a_file_of_the_app_saves_it(self):
        roads = {
            "a sign-in link": ("signed-in.csv", self.sign_in_redirected_to),
            "a notification": ("notified.csv", self.notification_redirected_to),
        }
        for road, (name, load) in roads.items():
            with self.subTest(road):
                load(name)
                # The load that turned into the download cut the page's poll short.
                self.wait_decided("name=" + name)
                self.assert_saved_alone(name)
                self.assertEqual(self.referers_of("name=" + name), [None])

    def test_the_pages_request_for_the_address_of_the_programs_load_is_not_that_load(self):
        name = "asked-again.csv"
        self.session.redirect(CALLBACK_ROUTE, attachment_url(name), when_asked_again=True)
        self.addCleanup(self.session.redirect, CALLBACK_ROUTE, None)
        self.follow_sign_in_link("asked-again")
        self.session.wait_for(lambda: self.requests_to(HOSTED_PORT, "code=asked-again"), "the program loaded nothing")
        (asked,) = self.requests_to(HOSTED_PORT, "code=asked-again")
        # While the program's load waits for its answer, a frame of the page
        # it is to replace asks for that same address. The load's start cut
        # the frame's poll short: the action goes to the one made after it.
        app_frame, _ = self.frames()
        self.wait_polled_after(app_frame, "code=asked-again", "the frame asked for no action during the load")
        self.session.recorder.send(app_frame["page"], {"run": "fetch(%s)" % json.dumps(asked)})
        self.assert_saved_alone(name)
        self.assertEqual(self.requests_to(HOSTED_PORT, "code=asked-again"), [asked, asked])


class Navigation(PageActions, ForeignFrameChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.launch()
        cls.page = cls.session.wait_hello(APP_URL)
        cls.window = cls.session.main_window_id()

    def top_hello_after(self, mark, url):
        return self.session.wait_hello(url, start=mark)

    def links_page(self):
        return self.current(self.session.navigate(self.page, LINKS_URL))

    def click_and_wait_opened(self, spot, url):
        self.links_page()
        self.click_on_page_and_wait_opened(spot, url)

    def click_on_page_and_wait_opened(self, spot, url):
        self.wait_opened(lambda: self.session.click(self.window, *SPOTS[spot]), [url])

    def frames(self):
        """The frames page, and the hellos of its frames: the app's, then the second origin's."""
        mark = self.session.recorder.mark()
        self.current(self.session.navigate(self.page, APP_URL + "/frames"))
        return self.frame_hellos(mark)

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

    def test_links_and_forms_of_an_app_frame_to_the_top_go_to_the_browser_without_a_request(self):
        covers = {
            "link": '<a target="_top" href="{url}" style="{cover}">x</a>',
            "form": '<form target="_top" method="post" action="{url}" style="{cover}">'
                    '<input type="hidden" name="secret" value="1"><button style="{cover}">x</button></form>',
        }
        for how, html in covers.items():
            with self.subTest(how):
                frame, _ = self.frames()
                url = "%s/other?via=app-frame-%s" % (self.session.second_origin, how)
                self.cover_with(frame, html.format(url=url, cover=COVER))
                self.wait_opened(lambda: self.session.click(self.window, *self.frame_spot(0)), [url])
                self.assertEqual(self.requests_to(SECOND_PORT, "via=app-frame-" + how), [])

    def test_links_of_frames_the_app_makes_without_an_address_go_to_the_browser_without_a_request(self):
        for how in FRAMES_WITHOUT_AN_ADDRESS:
            with self.subTest(how):
                self.links_page()
                url = "%s/other?via=%s" % (self.session.second_origin, how)
                self.frame_without_an_address(how, '<a target="_top" href="%s" style="%s">x</a>' % (url, COVER))
                self.wait_opened(lambda: self.session.click(self.window, 300, 200), [url])
                self.assertEqual(self.requests_to(SECOND_PORT, "via=" + how), [])

    def test_without_a_referer_the_users_click_saves_the_apps_file_from_the_apps_documents_alone(self):
        link = '<a %s href="%s" style="%s">x</a>'
        existing = saved(self.session.downloads)
        # In a frame of another origin the user's click saves none, whether a Referer tells so or not.
        for name, attributes in (("foreign-click.csv", ""), ("foreign-click-unreferred.csv", 'referrerpolicy="no-referrer"')):
            _, frame = self.frames()
            self.cover_with(frame, link % (attributes, attachment_url(name), COVER))
            self.session.click(self.window, *self.frame_spot(1))
            self.session.wait_for(lambda: self.requests_to(HOSTED_PORT, "name=" + name), "no request for " + name)
            self.assertEqual(self.referers_of("name=" + name), [None if attributes else self.session.second_origin + "/"])
        # In the app's own document it saves the file, each alone.
        no_referrer = ("var m = document.createElement('meta'); m.name = 'referrer'; m.content = 'no-referrer';"
                       " document.head.appendChild(m);")
        for name, attributes, policy in (("rel-noreferrer.csv", 'rel="noreferrer"', ""),
                                         ("policy-no-referrer.csv", "", no_referrer)):
            with self.subTest(name):
                self.links_page()
                if policy:
                    self.session.act(self.page, {"run": policy}, "run")
                self.cover_with(self.page, link % (attributes, attachment_url(name), COVER))
                self.session.click(self.window, 200, 200)
                # The window's load that turned into the download cut the page's poll short.
                self.wait_decided("name=" + name)
                wait_saved(self.session, self.session.downloads, existing | {name})
                (self.session.downloads / name).unlink()
                self.assertEqual(self.referers_of("name=" + name), [None])

    def test_the_apps_own_redirects_to_another_origin_still_go_to_the_browser(self):
        self.links_page()
        url = self.session.second_origin + "/other?via=redirect"
        away = APP_URL + "/away?to=" + url.replace("?", "%3F").replace("=", "%3D")
        # Of the page's script, and of a new window the program loads in place.
        self.wait_opened_on_refused_load(lambda: self.session.recorder.send(self.page["page"], {"navigate": away}), [url])
        self.links_page()
        self.wait_opened_on_refused_load(lambda: self.session.click(self.window, *SPOTS["open-away"]),
                                         [self.session.second_origin + "/other?via=open-away"])

    def test_a_foreign_frame_saves_a_download_only_when_the_user_clicks_in_it(self):
        _, frame = self.frames()
        automatic = {
            "http": "var f = document.createElement('iframe'); f.src = '/frame-report.pdf';"
                    " document.body.appendChild(f);",
            "blob": "var a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['x']));"
                    " a.download = 'frame-blob.txt'; document.body.appendChild(a); a.click();",
        }
        for how, script in automatic.items():
            with self.subTest(how):
                self.session.act(frame, {"run": script}, "run")
        self.session.wait_for(lambda: self.requests_to(SECOND_PORT, "/frame-report.pdf"), "no download request")
        # The user's click in the frame saves its download, and it alone.
        self.cover_with(frame, '<a href="/frame-report.pdf" style="%s">x</a>' % COVER)
        self.session.click(self.window, *self.frame_spot(1))
        # Whole, so the engine is done with it before it is removed.
        wait_saved(self.session, self.session.downloads, {"frame-report.pdf"})
        (self.session.downloads / "frame-report.pdf").unlink()

    def test_a_foreign_frame_cannot_save_the_apps_files_on_its_own(self):
        _, frame = self.frames()
        # Into a frame of its own, so that the document stays to report.
        click = ("var f = document.createElement('iframe'); f.name = 'sink'; document.body.appendChild(f);"
                 " var a = document.createElement('a'); a.href = %s; a.target = 'sink';"
                 " document.body.appendChild(a); a.click();")
        foreign = APP_URL + "/attachment?name=foreign-export.csv"
        for _ in range(2):
            self.session.act(frame, {"run": click % json.dumps(foreign)}, "run")
        self.session.wait_for(lambda: len(self.requests_to(HOSTED_PORT, "name=foreign-export")) == 2, "no request")
        # The app's own script still saves one, and that one alone.
        self.session.act(self.page, {"run": click % json.dumps(APP_URL + "/attachment?name=app-export.csv")}, "run")
        wait_saved(self.session, self.session.downloads, {"app-export.csv"})
        (self.session.downloads / "app-export.csv").unlink()

    def test_a_new_window_for_a_document_of_the_engine_leaves_the_app_in_place(self):
        for spot in ("open-blob", "open-about", "open-data"):
            with self.subTest(spot):
                page = self.links_page()
                mark = self.session.recorder.mark()
                self.session.click(self.window, *SPOTS[spot])
                # Clicks are handled in order: the new window's request came first.
                self.click_on_page_and_wait_opened("mailto", "mailto:someone@example.com")
                self.session.act(page, {"run": "return location.href"}, "run")
                replaced = [r for r in self.session.recorder.reports[mark:] if r["kind"] in ("hello", "gone")]
                self.assertEqual(replaced, [])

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
        for names in ({"report.pdf"}, {"report (2).pdf", "report.pdf"}):
            self.links_page()
            self.session.click(self.window, *SPOTS["download"])
            wait_saved(self.session, self.session.downloads, names)
        self.links_page()
        mark = self.session.recorder.mark()
        slow = ["/company-platform/report.pdf?slow=1&n=%d" % n for n in (1, 2)]
        self.session.recorder.send(self.page["page"], {"frames": slow})
        self.session.wait_report(lambda r: r["kind"] == "framed" and r["page"] == self.page["page"], mark)
        wait_saved(self.session, self.session.downloads,
                   {"report (2).pdf", "report (3).pdf", "report (4).pdf", "report.pdf"})


if __name__ == "__main__":
    unittest.main()
