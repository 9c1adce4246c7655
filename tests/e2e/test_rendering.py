"""How the window draws: without GL where GL would run on the CPU, as under
Xvfb, with the defaults where the user's environment says how to render."""

import os
import pathlib
import unittest

from harness import APP_URL, Session

USERS_OWN = ("GDK_GL", "GDK_BACKEND", "WEBKIT_DISABLE_COMPOSITING_MODE")
# GDK's GL check at display start loads Mesa's GLX driver into the program.
GLX_DRIVER = "libGLX_mesa.so"


def maps_glx_driver(pid):
    return GLX_DRIVER in pathlib.Path("/proc/%d/maps" % pid).read_text()


class Rendering(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)

    def run_program(self, env):
        """Starts the program with `env`; gives whether it loaded the GLX driver."""
        mark = self.session.recorder.mark()
        program = self.session.launch(env=env)
        try:
            self.session.wait_hello(APP_URL, start=mark)
            self.session.wait_page_on_screen(self.session.main_window_id())
            loaded = maps_glx_driver(program.pid)
        finally:
            self.assertEqual(self.session.stop(program), 0)
        self.assertEqual(self.session.stderr_of(program), "")
        return loaded

    def test_gl_follows_the_machine(self):
        # Xvfb offers no direct rendering: GL there is always drawn on the CPU.
        users_own = any(name in os.environ for name in USERS_OWN)
        self.assertEqual(self.run_program({}), users_own)

    def test_the_users_environment_wins(self):
        self.assertTrue(self.run_program({"GDK_BACKEND": "x11"}))


if __name__ == "__main__":
    unittest.main()
