"""The Wave Sequence window under a real window manager (openbox on an Xvfb display of its own):
it stays in front of the main window, but another program's window, once activated, comes in
front of it.

    window_stacking.py FGX01_PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import unittest

import running_program
from running_program import RunningProgram, end_with_the_test, wait_for
from signal_with_box import Display


def window_named(display, title, seconds=20):
    """The X window id of the window whose title is exactly title, once it is mapped."""
    found = []

    def search():
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
            env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
        found[:] = result.stdout.split()
        return len(found) == 1

    if not wait_for(search, seconds):
        raise AssertionError(f"no single window titled {title!r}: {found}")
    return int(found[0])


def stacking(display):
    """The managed windows from bottom to top, as the window manager stacks them."""
    result = subprocess.run(["xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"],
                            env=dict(os.environ, DISPLAY=display), capture_output=True,
                            text=True, check=True)
    _, _, ids = result.stdout.partition("#")
    return [int(word.strip(), 16) for word in ids.split(",") if word.strip()]


class WindowStacking(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.run_on_display = dict(os.environ, DISPLAY=self.display.name)
        said = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(said.close)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.run_on_display,
                                   stdin=subprocess.DEVNULL, stdout=said, stderr=said,
                                   preexec_fn=end_with_the_test)
        self.addCleanup(manager.wait, 10)
        self.addCleanup(manager.terminate)
        if not wait_for(lambda: self.window_manager_running() or manager.poll() is not None, 60):
            self.fail("openbox did not start in 60 s")
        if manager.poll() is not None:
            said.seek(0)
            self.fail(f"openbox ended with status {manager.returncode}:\n{said.read()}")
        self.program = RunningProgram({"DISPLAY": self.display.name, "QT_QPA_PLATFORM": "xcb"})
        self.addCleanup(self.program.close)

    def window_manager_running(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                env=self.run_on_display, capture_output=True, text=True)
        return "window id" in result.stdout

    def activate(self, window):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)],
                       env=self.run_on_display, check=True, timeout=20)

    def above(self, upper, lower):
        return wait_for(lambda: self.is_above(upper, lower), 10)

    def is_above(self, upper, lower):
        order = stacking(self.display.name)
        return upper in order and lower in order and order.index(upper) > order.index(lower)

    def test_the_wave_sequence_window_is_in_front_of_the_main_window_only(self):
        main = window_named(self.display.name, "FGX01")
        self.activate(main)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+o", "w"],
                       env=self.run_on_display, check=True, timeout=20)
        sequence = window_named(self.display.name, "Wave Sequence")
        self.assertTrue(self.above(sequence, main))

        other = subprocess.Popen(["xmessage", "-title", "Another program", "another program"],
                                 env=self.run_on_display, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=end_with_the_test)
        self.addCleanup(other.wait, 10)
        self.addCleanup(other.kill)
        another = window_named(self.display.name, "Another program")
        self.activate(another)
        self.assertTrue(self.above(another, sequence),
                        f"another program's window stays behind: {stacking(self.display.name)}")

        # The main window activated again brings the sequence window along in front of it.
        self.activate(main)
        self.assertTrue(self.above(sequence, main),
                        f"the sequence window fell behind: {stacking(self.display.name)}")


if __name__ == "__main__":
    running_program.PROGRAM = sys.argv.pop(1)
    unittest.main()
