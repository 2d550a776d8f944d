"""A termination signal ends the real program whatever box is open: on a display (Xvfb), a box
waits for an answer in an event loop of its own. A settings file that cannot be written holds up
no close by signal either: the failure goes to stderr and the diagnostics instead of a box.

    signal_with_box.py FGX01_PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from running_program import end_with_the_test, wait_for

PROGRAM = None
# The unprivileged user a run as root switches to, since root may write any file.
OTHER_USER = 65534


class Display:
    """An Xvfb server of its own, on the first free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_the_test)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ":" + number.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class SignalWithBox(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.home = tempfile.mkdtemp(prefix="fgx01-")
        self.addCleanup(shutil.rmtree, self.home, True)
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.settings = os.path.join(self.home, "data", "Brastel", "FGX01")
        os.makedirs(self.settings)
        self.environment = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                                XDG_DATA_HOME=os.path.join(self.home, "data"),
                                DISPLAY=self.display.name, QT_QPA_PLATFORM="xcb")

    def test_a_box_at_start_and_one_in_the_close_sequence_hold_no_signal(self):
        # A settings file that is not a regular file: a box says so at start, and another that
        # the settings cannot be written when the program closes.
        os.mkfifo(os.path.join(self.settings, "FGX01.ini"))
        capture = os.path.join(self.home, "reports.bin")
        program = subprocess.Popen([PROGRAM, "--virtual-device", capture],
                                   env=self.environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True,
                                   preexec_fn=end_with_the_test)
        self.addCleanup(program.stderr.close)
        self.addCleanup(program.kill)
        time.sleep(3)  # the start-up box is up and waits
        self.assertIsNone(program.poll(), "the program did not wait at its box")
        program.send_signal(signal.SIGTERM)
        ended = wait_for(lambda: program.poll() is not None, 5)
        errors = program.stderr.read() if ended else ""
        self.assertTrue(ended, "still running 5 s after SIGTERM, at a box")
        self.assertEqual(program.returncode, 0, errors)
        # The close sequence's box went to stderr instead of waiting.
        self.assertIn("Unable to write to", errors)


    def test_a_read_only_settings_file_holds_no_signal_and_says_why(self):
        path = os.path.join(self.settings, "FGX01.ini")
        with open(path, "w") as settings:
            settings.write("[Menu]\nSkin=2\n")
        os.chmod(path, 0o444)
        start = end_with_the_test
        executable = PROGRAM
        if os.geteuid() == 0:
            for folder, _, names in os.walk(self.home):
                for name in [folder] + [os.path.join(folder, name) for name in names]:
                    os.chown(name, OTHER_USER, OTHER_USER)
            start = as_other_user
            executable = self.copy_for_everyone(PROGRAM)
        environment = dict(self.environment, QT_LOGGING_RULES="fgx01.settings=true")
        capture = os.path.join(self.home, "r.bin")
        program = subprocess.Popen([executable, "--virtual-device", capture], env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   preexec_fn=start)
        self.addCleanup(program.stderr.close)
        self.addCleanup(program.kill)
        time.sleep(3)  # past the start-up probe, no box open
        self.assertIsNone(program.poll(), "the program ended by itself")
        program.send_signal(signal.SIGTERM)
        ended = wait_for(lambda: program.poll() is not None, 1)
        if not ended:
            program.kill()
        errors = program.stderr.read()
        self.assertTrue(ended, "still running 1 s after SIGTERM:\n" + errors)
        self.assertEqual(program.returncode, 0, errors)
        lines = errors.splitlines()
        told = [line for line in lines if line.startswith("fgx01: ")]
        logged = [line for line in lines if line.startswith("fgx01.settings: ")]
        # Told once at start, without a box; then the close's own failure, once each way.
        self.assertEqual(len(logged), 2, errors)
        self.assertEqual(logged[0], "fgx01.settings: Settings will not be stored: " + path +
                         " cannot be written (Permission denied)")
        for where in (told, logged[1:]):
            self.assertEqual(len(where), 1, errors)
            self.assertIn(path, where[0])
            self.assertTrue(where[0].endswith(": Permission denied"), errors)
        self.assertIn("Unable to write to " + path + ": ", told[0])
        with open(path) as settings:
            self.assertEqual(settings.read(), "[Menu]\nSkin=2\n")

    def copy_for_everyone(self, path):
        """A copy of the program that the other user may run: the build may lie in a folder only
        its owner can enter (a clone made with mktemp -d)."""
        folder = tempfile.mkdtemp(prefix="fgx01-program-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        return shutil.copy2(path, folder)


def as_other_user():
    os.setgroups([])
    os.setgid(OTHER_USER)
    os.setuid(OTHER_USER)
    # A change of user clears the parent-death signal, so it is asked for afterwards.
    end_with_the_test()


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
