"""A private desktop for end-to-end runs of the real executable.

A Session starts Xvfb, openbox and a session D-Bus, the fixture servers on
127.0.0.1 and fresh XDG folders, and when it ends stops every process it
started, and what those started in their process groups, by PID. A
WaylandSession is the same with a headless weston in place of Xvfb and
openbox, and no X display. The executable under test comes from
TELV_E2E_EXE; its build-time address points at the fixture's fixed ports.
"""

import json
import os
import pathlib
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import gi  # noqa: E402

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "fixture"))

from server import Fixture  # noqa: E402
from update_server import UpdateEndpoint  # noqa: E402

HOSTED_PORT = int(os.environ.get("TELV_E2E_PORT_BASE", "47811"))
SECOND_PORT = HOSTED_PORT + 1
UPDATE_PORT = HOSTED_PORT + 2
APP_URL = "http://127.0.0.1:%d/company-platform" % HOSTED_PORT
# What the recorder stands in for: the default browser and mail program.
RECORDED_SCHEMES = ("http", "https", "mailto")
BANNER = bytes((0x1E, 0x6F, 0xD9))  # the fixture page's header colour, as RGB
# Generous: a loaded CI machine starts WebKit's processes slowly.
TIMEOUT = 60
# A helper's readiness is waited for while it lives; this bound is only against a hang.
READY_BOUND = 5 * TIMEOUT
# Debian's interpreter, which has python3-dbusmock.
SYSTEM_PYTHON = "/usr/bin/python3"

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
MOCK = "org.freedesktop.DBus.Mock"
DBUSMENU = "com.canonical.dbusmenu"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
# The compositor's socket, in the session's own XDG_RUNTIME_DIR.
WAYLAND_SOCKET = "telv-e2e-wayland"
# What GTK says, in any process, where the compositor offers no seat (as
# weston's headless backend does) and where no desktop portal runs (the web
# process, in its sandbox, asks the portal for its settings).
COMPOSITOR_NOISE = re.compile(
    r"\(.+:\d+\): Gdk-(CRITICAL|WARNING) \*\*: [\d:.]+: "
    r"(gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT \(seat\)' failed|Failed to read portal settings: .*)"
)


def _stop(process, grace=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    _end_group(process.pid, grace, signal.SIGTERM)


def _activity(pid):
    """What process `pid` does, as /proc tells: its state and where in the kernel it waits."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        with open("/proc/%d/wchan" % pid) as wchan:
            waits = wchan.read().strip()
    except OSError as error:
        return "unknown (%s)" % error
    return "in state %s, waiting in %s" % (state, waits if waits not in ("", "0") else "nothing")


def _accepts_connections(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(str(path))
        except OSError:
            return False
    return True


def _read_ppm(data):
    """Width, height and RGB bytes of a binary PPM image of 8-bit channels."""
    magic, width, height, maxval, pixels = data.split(maxsplit=4)
    if magic != b"P6" or maxval != b"255":
        raise RuntimeError("unexpected screenshot format")
    return int(width), int(height), pixels


def _group_of(pid):
    try:
        with open("/proc/%s/stat" % pid) as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[2])
    except OSError:
        return None


def _live_members(group):
    """PID: pidfd of each process of process group `group` that has not ended.
    A pidfd turns readable only once every thread of its process is gone, so
    a leader that is a zombie while its other threads still run is live."""
    live = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or _group_of(entry) != group:
            continue
        try:
            pidfd = os.pidfd_open(int(entry))
        except OSError:
            continue
        # Checked again with the pidfd held: a PID reused meanwhile is another group's.
        if _group_of(entry) == group and not select.select([pidfd], [], [], 0)[0]:
            live[int(entry)] = pidfd
        else:
            os.close(pidfd)
    return live


def _close_all(pidfds):
    for pidfd in pidfds.values():
        os.close(pidfd)


def _end_group(group, timeout, sig=None):
    """Waits up to `timeout` s until every process of process group `group`
    has ended, after sending each `sig` if given; then kills what is left,
    by PID. Gives whether the group ended without being killed."""
    if sig:
        live = _live_members(group)
        for pidfd in live.values():
            _send(pidfd, sig)
        _close_all(live)
    deadline = time.monotonic() + timeout
    killed = False
    while live := _live_members(group):
        try:
            if time.monotonic() > deadline:
                if killed:
                    raise RuntimeError("process group %d outlived SIGKILL" % group)
                killed = True
                deadline = time.monotonic() + TIMEOUT
            for pidfd in live.values() if killed else ():
                _send(pidfd, signal.SIGKILL)
            select.select(list(live.values()), [], [], max(0, deadline - time.monotonic()))
        finally:
            _close_all(live)
    return not killed


def _send(pidfd, sig):
    try:
        signal.pidfd_send_signal(pidfd, sig)
    except ProcessLookupError:
        pass  # ended meanwhile


class Session:
    def __init__(self):
        self._processes = []
        self._fixture = None
        self._update_endpoint = None
        self.root = None
        self.env = None
        self.display = None
        self._bus = None

    # The display, window manager and bus.

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, args, **kwargs):
        # A group of its own holds whatever the process starts, a restarted copy of it included.
        process = subprocess.Popen(args, **{"env": self.env, "process_group": 0, **kwargs})
        self._processes.append(process)
        return process

    def _start(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="telv-e2e-"))
        env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")
        }
        for name in ("home", "config", "data", "cache", "runtime"):
            (self.root / name).mkdir(mode=0o700)
        env.update(
            HOME=str(self.root / "home"),
            XDG_CONFIG_HOME=str(self.root / "config"),
            XDG_DATA_HOME=str(self.root / "data"),
            XDG_CACHE_HOME=str(self.root / "cache"),
            XDG_RUNTIME_DIR=str(self.root / "runtime"),
            # No GDK_BACKEND: with no Wayland socket GDK takes the X display, and
            # the program chooses its rendering as on a user's desktop.
            GDK_SCALE="1",
            NO_AT_BRIDGE="1",
            LANG="C.UTF-8",
        )
        self.env = env
        self._install_handlers()
        self._start_display()

        bus = self._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._start_window_manager()
        self._fixture = Fixture(HOSTED_PORT, SECOND_PORT).start()

    def _start_display(self):
        read_end, write_end = os.pipe()
        # Without -noreset the server resets whenever its last client leaves,
        # as each readiness probe does; openbox, connecting meanwhile, then
        # sometimes ended at once, with code 1 and nothing said.
        self._spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

    def _start_window_manager(self):
        openbox = self.start_process(["openbox", "--sm-disable"])
        self._wait_ready(openbox, self._window_manager_ready, "openbox did not take the display")

    def _install_handlers(self):
        """The user's folders and default handlers: http, https and mailto go to a
        recorder that appends each URL it is given to a file; telv starts the
        program under test, as an installed program's entry does."""
        home, config = self.root / "home", self.root / "config"
        (home / "Downloads").mkdir()
        (config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        recorder = self.root / "recorder.sh"
        recorder.write_text('#!/bin/sh\nprintf \'%%s\\n\' "$1" >> %s\n' % self.opened_file)
        recorder.chmod(0o755)
        applications = self.root / "data" / "applications"
        applications.mkdir(parents=True)
        entries = {"recorder.desktop": (recorder, RECORDED_SCHEMES)}
        if "TELV_E2E_EXE" in os.environ:
            entries["telv-e2e.desktop"] = (os.environ["TELV_E2E_EXE"], ("telv",))
        defaults = []
        for name, (program, schemes) in entries.items():
            types = "".join("x-scheme-handler/%s;" % scheme for scheme in schemes)
            (applications / name).write_text(
                "[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\nMimeType=%s\nNoDisplay=true\n"
                % (name, program, types)
            )
            defaults += ["x-scheme-handler/%s=%s" % (scheme, name) for scheme in schemes]
        (config / "mimeapps.list").write_text("[Default Applications]\n%s\n" % "\n".join(defaults))
        self.run_tool(["update-desktop-database", str(applications)])

    @property
    def opened_file(self):
        return self.root / "opened.txt"

    def opened(self):
        """The URLs the recorder was handed, in order."""
        if not self.opened_file.exists():
            return []
        return self.opened_file.read_text().splitlines()

    @property
    def downloads(self):
        return self.root / "home" / "Downloads"

    def _window_manager_ready(self):
        # Openbox names its check window on the root once it has taken the
        # root's window management, so it manages every window mapped later.
        out = self.run_tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def _wait_ready(self, helper, ready, message):
        """Waits for `ready()` while `helper`, started by start_process, lives;
        says what it did if it ends first or hangs."""
        try:
            self.wait_for(lambda: helper.poll() is not None or ready(), message, READY_BOUND)
        except TimeoutError:
            raise TimeoutError("%s in %d s; it is %s; standard error: %r"
                               % (message, READY_BOUND, _activity(helper.pid), self.stderr_of(helper))) from None
        if helper.returncode is not None:
            code = helper.returncode
            raise RuntimeError("%s: it ended (%s); standard error: %r"
                               % (message, signal.Signals(-code).name if code < 0 else "exit code %d" % code,
                                  self.stderr_of(helper)))

    def wait_for(self, condition, message, timeout=TIMEOUT):
        # Polls a condition that no process announces; the interval only bounds CPU use.
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise TimeoutError(message)
            time.sleep(0.05)

    def close(self):
        if self._bus:
            self._bus.close_sync(None)
            self._bus = None
        if self._update_endpoint:
            self._update_endpoint.stop()
            self._update_endpoint = None
        if self._fixture:
            self._fixture.stop()
            self._fixture = None
        for process in reversed(self._processes):
            _stop(process)
            for stream in (process.stdout, getattr(process, "stderr_file", None)):
                if stream:
                    stream.close()
        self._processes.clear()
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    # Tools and the program under test.

    def update_endpoint(self):
        """The HTTPS update endpoint on UPDATE_PORT, started on first use."""
        if not self._update_endpoint:
            self._update_endpoint = UpdateEndpoint(
                UPDATE_PORT, os.environ["TELV_E2E_TLS_CERT"], os.environ["TELV_E2E_TLS_KEY"]
            ).start()
        return self._update_endpoint

    @property
    def recorder(self):
        return self._fixture.recorder

    def serve_app_as(self, page):
        """Serves the fixture page `page` at APP_URL, as the first page of a program started later."""
        self._fixture.serve_app_as(page)

    def redirect(self, path, location, when_asked_again=False):
        """Answers the app's `path` with a 302 to `location` (see Fixture.redirect)."""
        self._fixture.redirect(path, location, when_asked_again)

    def take_app_away(self, hang_up=False):
        """The app's server goes out of reach: its port refuses connections,
        or, with `hang_up`, closes each without an answer."""
        self._fixture.take_app_away(hang_up)

    @property
    def hung_up(self):
        """How many connections the app's port closed without an answer."""
        return self._fixture.hung_up

    def bring_app_back(self):
        self._fixture.bring_app_back()

    @property
    def second_origin(self):
        return self._fixture.second_origin

    def run_tool(self, args, check=True):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (args[0], done.stderr.strip()))
        return done.stdout

    def launch(self, *args, env=None):
        """Starts the program under test with `args`, and `env` added to the session's."""
        return self.start_process([os.environ["TELV_E2E_EXE"], *args], env)

    def start_process(self, argv, env=None):
        """Starts `argv` on the desktop; its standard error is kept for the caller to read."""
        stderr = tempfile.TemporaryFile(dir=self.root)
        process = self._spawn(argv, env=dict(self.env, **(env or {})), stdout=subprocess.DEVNULL,
                              stderr=stderr)
        process.stderr_file = stderr
        return process

    @staticmethod
    def stderr_of(process):
        process.stderr_file.seek(0)
        return process.stderr_file.read().decode("utf-8", "replace")

    def stop(self, process, sig=signal.SIGTERM):
        """Sends `sig` and waits for the end; gives the exit code."""
        process.send_signal(sig)
        return process.wait(TIMEOUT)

    @staticmethod
    def _restarted(process):
        """PID: pidfd of each live process of `process`'s group that runs its
        program file: once `process` has ended, the copy it restarted into."""
        program = str(pathlib.Path(process.args[0]).resolve())
        live = _live_members(process.pid)
        for pid in list(live):
            try:
                running = os.readlink("/proc/%d/exe" % pid)
            except OSError:
                running = None
            if running != program:
                os.close(live.pop(pid))
        return live

    @staticmethod
    def kill_web_processes(process):
        """SIGKILL to each WebKit web process that `process` started (they run in
        its process group, inside the sandbox's bwrap); gives their PIDs."""
        live = _live_members(process.pid)
        killed = []
        try:
            for pid, pidfd in live.items():
                try:
                    running = os.readlink("/proc/%d/exe" % pid)
                except OSError:
                    continue
                if os.path.basename(running) == "WebKitWebProcess":
                    _send(pidfd, signal.SIGKILL)
                    killed.append(pid)
        finally:
            _close_all(live)
        return killed

    def restarted_copy(self, process):
        """The PID of the one copy that `process`, now ended, restarted into."""
        copies = self._restarted(process)
        _close_all(copies)
        if len(copies) != 1:
            raise AssertionError("restarted copies of %s: %r" % (process.args[0], sorted(copies)))
        return next(iter(copies))

    def stop_restarted(self, process):
        """Sends SIGTERM to the copy that `process`, now ended, restarted into,
        if there is one, and waits until every process `process` started has ended."""
        copies = self._restarted(process)
        for pidfd in copies.values():
            _send(pidfd, signal.SIGTERM)
        _close_all(copies)
        if not _end_group(process.pid, TIMEOUT):
            raise AssertionError("the restarted program did not end")

    # Pages.

    def wait_report(self, predicate, start=0):
        return self.recorder.wait_report(predicate, TIMEOUT, start)

    def wait_hello(self, url_prefix, top=True, start=0):
        return self.wait_report(
            lambda r: r["kind"] == "hello" and r["url"].startswith(url_prefix) and r["top"] == top,
            start,
        )

    def act(self, page, action, kind):
        """Hands `action` to the page of hello report `page`; gives its report of `kind`."""
        mark = self.recorder.mark()
        self.recorder.send(page["page"], action)
        return self.wait_report(lambda r: r["kind"] == kind and r["page"] == page["page"], mark)

    def navigate(self, page, url, prefix=None):
        """Sends the page to `url`; gives the hello report of the new top document."""
        mark = self.recorder.mark()
        self.recorder.send(page["page"], {"navigate": url})
        return self.wait_hello(prefix or url, start=mark)

    # The window.

    def main_window_id(self, program=None):
        """The X window of the program's main window (title "telv"), of `program` if given."""
        out = ""
        search = ["xdotool", "search", "--name", "^telv$"]
        if program:
            search[2:2] = ["--all", "--pid", str(program.pid)]

        def found():
            nonlocal out
            out = self.run_tool(search, check=False).split()
            return bool(out)

        self.wait_for(found, "no window titled telv")
        return out[0]

    def screenshot_rgb(self, window_id):
        """Width, height and RGB bytes of the window's content, from `import`."""
        data = subprocess.run(
            ["import", "-window", window_id, "-depth", "8", "ppm:-"],
            env=self.env,
            capture_output=True,
            timeout=TIMEOUT,
            check=True,
        ).stdout
        return _read_ppm(data)

    def click(self, window_id, x, y):
        """A real click of the primary button at (x, y) of the window's content."""
        self.run_tool(["xdotool", "mousemove", "--window", window_id, str(x), str(y), "click", "1"])
    def wait_page_on_screen(self, window_id):
        """Waits for the fixture page's header in the window's pixels; gives the last screenshot."""
        shot = None

        def banner_on_screen():
            # The compositor may put the painted frame on screen a little later.
            nonlocal shot
            shot = self.screenshot_rgb(window_id)
            return shot[2].count(BANNER) > shot[0] * 100

        self.wait_for(banner_on_screen, "the page's header never reached the screen")
        return shot

    def close_window(self, window_id):
        """Asks the window manager to close the window, as the title bar's button does."""
        self.run_tool(["wmctrl", "-i", "-c", window_id])

    def config_file(self, name):
        return self.root / "config" / "io.telv.desktop" / name

    @staticmethod
    def read_json(path):
        return json.loads(path.read_text())

    # The session bus, and fake desktop services on it. A test starts the
    # services it needs before it launches the program.

    def bus(self):
        if self._bus is None:
            self._bus = Gio.DBusConnection.new_for_address_sync(
                self.env["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None,
                None,
            )
        return self._bus

    def bus_call(self, name, path, interface, method, signature=None, *args):
        """Calls a method on the session bus; gives the reply's values as a tuple."""
        parameters = GLib.Variant(signature, args) if signature else None
        reply = self.bus().call_sync(
            name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, TIMEOUT * 1000, None
        )
        return reply.unpack() if reply else ()

    def name_owned(self, name):
        return self.bus_call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "(s)", name
        )[0]

    def _start_mock(self, args, name):
        mock = self.start_process([SYSTEM_PYTHON, "-m", "dbusmock", *args])
        self._wait_ready(mock, lambda: self.name_owned(name), "%s did not come up" % name)

    def start_notification_daemon(self):
        """A fake notification server that records each Notify call."""
        self._start_mock(["--template", "notification_daemon"], NOTIFICATIONS)

    def notifications(self):
        """The notifications the fake server was asked to show, oldest first:
        dicts of "id", "summary", "body", "actions" and "hints"."""
        (calls,) = self.bus_call(NOTIFICATIONS, NOTIFICATIONS_PATH, MOCK, "GetMethodCalls", "(s)", "Notify")
        shown = []
        for _, (app, replaces, _icon, summary, body, actions, hints, _timeout) in calls:
            shown.append(
                {"app": app, "id": replaces or len(shown) + 1, "summary": summary, "body": body,
                 "actions": actions, "hints": hints}
            )
        return shown

    def wait_notification(self, count=1):
        """The `count`-th notification, once the server has it."""
        self.wait_for(lambda: len(self.notifications()) >= count, "no notification was shown")
        return self.notifications()[count - 1]

    def click_notification(self, notification, action="default"):
        """The server reports `action` on the notification, as a click on its body does."""
        args = [GLib.Variant("u", notification["id"]), GLib.Variant("s", action)]
        self.bus_call(NOTIFICATIONS, NOTIFICATIONS_PATH, MOCK, "EmitSignal", "(sssav)",
                      NOTIFICATIONS, "ActionInvoked", "us", args)

    def start_status_notifier_watcher(self):
        """A fake StatusNotifierWatcher that records the items registered with it."""
        self._start_mock([WATCHER, WATCHER_PATH, WATCHER], WATCHER)
        self.bus_call(WATCHER, WATCHER_PATH, MOCK, "AddMethod", "(sssss)", WATCHER, "RegisterStatusNotifierItem", "s", "", "")
        self.bus_call(WATCHER, WATCHER_PATH, MOCK, "AddProperty", "(ssv)", WATCHER,
                      "IsStatusNotifierHostRegistered", GLib.Variant("b", True))

    def status_notifier_items(self):
        """The bus names of the items registered with the fake watcher, oldest first."""
        (calls,) = self.bus_call(WATCHER, WATCHER_PATH, MOCK, "GetMethodCalls", "(s)", "RegisterStatusNotifierItem")
        return [args[0] for _, args in calls]

    def wait_status_notifier_item(self, start=0):
        """The bus name of the first item registered with the fake watcher after
        the first `start` registrations."""
        found = []

        def registered():
            found[:] = self.status_notifier_items()
            return len(found) > start

        self.wait_for(registered, "no tray item was registered")
        return found[start]

    def activate_tray_item(self, item):
        """What a host does on a left click of the item."""
        self.bus_call(item, ITEM_PATH, ITEM, "Activate", "(ii)", 0, 0)

    def tray_menu(self, item):
        """The item's menu over dbusmenu: (id, label) per entry, label None for a separator."""
        menu_path = self.bus_call(item, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get", "(ss)", ITEM, "Menu")[0]
        _, (_, _, children) = self.bus_call(item, menu_path, DBUSMENU, "GetLayout", "(iias)", 0, -1, [])
        return [(entry_id, None if props.get("type") == "separator" else props.get("label"))
                for entry_id, props, _ in children]

    def wait_tray_menu(self, item, predicate):
        menu = []

        def matches():
            menu[:] = self.tray_menu(item)
            return predicate(menu)

        self.wait_for(matches, "the tray menu never matched")
        return menu

    def click_tray_menu(self, item, label):
        """Chooses the entry whose label (as dbusmenu carries it) is `label`."""
        menu_path = self.bus_call(item, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get", "(ss)", ITEM, "Menu")[0]
        entry = next(entry_id for entry_id, text in self.tray_menu(item) if text == label)
        self.bus_call(item, menu_path, DBUSMENU, "Event", "(isvu)", entry, "clicked", GLib.Variant("s", ""), 0)

    def start_xembed_tray(self):
        """trayer, an XEmbed system tray, along the top edge of the screen."""
        self._spawn(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "request", "--height", "32",
             "--SetDockType", "true", "--transparent", "false"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

    def click_xembed_icon(self, button):
        """Clicks the one icon that trayer holds with mouse `button`."""
        icon = []

        def embedded():
            out = self.run_tool(["xdotool", "search", "--class", "trayer"], check=False).split()
            for window in out:
                geometry = self.run_tool(["xdotool", "getwindowgeometry", "--shell", window], check=False)
                values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                if int(values.get("WIDTH", "0")) >= 16:
                    icon[:] = [window]
                    return True
            return False

        self.wait_for(embedded, "trayer holds no icon")
        self.run_tool(["xdotool", "mousemove", "--window", icon[0], "8", "8", "click", str(button)])

    def wait_popup_menu(self, pid):
        """Waits until a popup menu of process `pid` is on the screen. GTK takes
        the keyboard for a menu before it maps it, so keys pressed from then on
        go to the menu."""

        def menu_shown():
            windows = self.run_tool(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
            return any("_NET_WM_WINDOW_TYPE_POPUP_MENU"
                       in self.run_tool(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], check=False)
                       for window in windows.split())

        self.wait_for(menu_shown, "no popup menu of process %d came up" % pid)

    def monitor_bus(self, rule):
        """Starts dbus-monitor on `rule`; gives the file it writes to."""
        path = self.root / ("monitor-%d.txt" % len(self._processes))
        with open(path, "wb") as out:
            self._spawn(["dbus-monitor", "--session", rule], stdout=out, stderr=subprocess.DEVNULL)
        return path


class WaylandSession(Session):
    """The session under weston's headless backend, with no X display. The
    compositor has no seat: nothing can be clicked or typed, and no window
    ever has the keyboard focus."""

    def _start_display(self):
        # No on-screen keyboard: weston would start one, and start it again
        # while it shuts down.
        config = self.root / "weston.ini"
        config.write_text("[input-method]\npath=\n")
        # Pixman draws the output, so that screenshots show it; a compositor
        # that went idle would stop drawing.
        compositor = self.start_process(
            ["weston", "--backend=headless-backend.so", "--socket=" + WAYLAND_SOCKET, "--config=%s" % config,
             "--width=1600", "--height=1000", "--use-pixman", "--idle-time=0", "--debug"]
        )
        path = self.root / "runtime" / WAYLAND_SOCKET
        self._wait_ready(compositor, lambda: _accepts_connections(path), "weston did not open its socket")
        self.env["WAYLAND_DISPLAY"] = WAYLAND_SOCKET

    def _start_window_manager(self):
        pass  # the compositor places the windows itself

    def screenshot_rgb(self, window_id=None):
        """Width, height and RGB bytes of the compositor's whole output: no
        client may name another's window. Weston lets weston-screenshooter
        take it because it runs with --debug."""
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.root))
        try:
            subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, capture_output=True,
                           timeout=TIMEOUT, check=True)
            (shot,) = folder.iterdir()
            data = subprocess.run(["convert", str(shot), "-depth", "8", "ppm:-"], capture_output=True,
                                  timeout=TIMEOUT, check=True).stdout
        finally:
            shutil.rmtree(folder)
        return _read_ppm(data)

    def wait_page_on_screen(self, window_id=None):
        """The fixture page's header anywhere on the output."""
        return super().wait_page_on_screen(window_id)

    def own_stderr(self, process):
        """The lines of `process`'s standard error less COMPOSITOR_NOISE."""
        lines = self.stderr_of(process).splitlines()
        return [line for line in lines if line and not COMPOSITOR_NOISE.fullmatch(line)]
