"""Two real fgx01 programs of one user on two virtual generators, side by side: each takes its
own, fgx01ctl --device, the Python client's --device and SCPI reach only the program that drives
the generator named, and a third program for a held generator ends with the message and sends
nothing.

    several_generators.py FGX01_PROGRAM FGX01CTL
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import running_program  # noqa: E402
from running_program import end_with_the_test, query_port, stop_program, wait_for  # noqa: E402

PYTHON_CLIENT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "python",
                             "fgx01_remote.py")
FGX01CTL = None
REPORT_SIZE = 65
HELD_STATUS = 3


class Bench:
    """One user's folders and two virtual generators, A1 and B2."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="fgx01-bench-")  # mode 0700
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.generators = {name: os.path.join(self.home, name + ".bin") for name in ("A1", "B2")}
        self.environment = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                                XDG_DATA_HOME=os.path.join(self.home, "data"),
                                QT_QPA_PLATFORM="offscreen")
        self.programs = []

    def virtual_devices(self):
        arguments = []
        for path in self.generators.values():
            arguments += ["--virtual-device", path]
        return arguments

    def start(self, *arguments):
        program = Program(self, list(arguments))
        self.programs.append(program)
        return program

    def sizes(self):
        return {name: os.path.getsize(path) if os.path.exists(path) else 0
                for name, path in self.generators.items()}

    def close(self):
        for program in self.programs:
            program.stop()
        shutil.rmtree(self.home, ignore_errors=True)


class Program:
    LISTENING = re.compile(r"SCPI server listening on 127\.0\.0\.1:(\d+)")

    def __init__(self, bench, arguments):
        self.process = subprocess.Popen(
            [running_program.PROGRAM] + bench.virtual_devices() + arguments +
            ["--scpi", "127.0.0.1:0"],
            env=bench.environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, preexec_fn=end_with_the_test)
        self.lines = []
        self.queue = queue.Queue()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.port = None

    def read(self):
        for line in self.process.stderr:
            self.lines.append(line)
            self.queue.put(line)
        self.queue.put(None)

    def errors(self):
        return "".join(self.lines)

    def wait_until_connected(self):
        """Past the start-up probe with its generator open; the SCPI port."""
        deadline = time.monotonic() + 30
        while self.port is None and time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=1)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("fgx01 ended:\n" + self.errors())
            found = self.LISTENING.search(line)
            if found:
                self.port = int(found.group(1))
        if self.port is None:
            raise AssertionError("fgx01 did not say where it listens:\n" + self.errors())
        if not wait_for(lambda: self.query("SYST:CONN?") == "1", 30):
            raise AssertionError("the generator was not opened:\n" + self.errors())

    def query(self, message):
        return query_port(self.port, message)

    def stop(self):
        code = stop_program(self.process, self.reader)
        self.process.stderr.close()
        return code


class SeveralGenerators(unittest.TestCase):
    def setUp(self):
        self.bench = Bench()
        self.addCleanup(self.bench.close)
        # The first takes the last generator listed, the second the one left.
        self.first = self.bench.start()
        self.first.wait_until_connected()
        self.second = self.bench.start()
        self.second.wait_until_connected()

    def client(self, command, *arguments):
        return subprocess.run(command + list(arguments), env=self.bench.environment,
                              capture_output=True, text=True, timeout=30)

    def assert_only_grows(self, name, action):
        """Runs action; only generator name's capture grows."""
        before = self.bench.sizes()
        action()
        others = [other for other in before if other != name]
        self.assertTrue(wait_for(lambda: self.bench.sizes()[name] > before[name], 10),
                        "nothing reached " + name)
        time.sleep(0.5)  # anything misdirected would have arrived by now
        after = self.bench.sizes()
        for other in others:
            self.assertEqual(after[other], before[other], "a report reached " + other)

    def test_each_program_says_its_own_generator(self):
        self.assertTrue(self.first.query("*IDN?").startswith("Brastel,FGX01,B2,"))
        self.assertTrue(self.second.query("*IDN?").startswith("Brastel,FGX01,A1,"))

    def test_scpi_reaches_only_its_own_generator(self):
        self.assert_only_grows("B2", lambda: self.first.query("FREQ 2000;*OPC?"))
        self.assert_only_grows("A1", lambda: self.second.query("FREQ 3000;*OPC?"))

    def test_fgx01ctl_device_reaches_only_the_program_of_that_generator(self):
        for name in ("A1", "B2"):
            def run(name=name):
                done = self.client([FGX01CTL, "--device", name], "sine", "1234")
                self.assertEqual(done.returncode, 0, done.stderr)
            self.assert_only_grows(name, run)

    def test_fgx01ctl_device_by_path(self):
        def run():
            done = self.client([FGX01CTL, "--device", self.bench.generators["A1"]], "sine", "300")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_only_grows("A1", run)

    def test_the_python_client_device_reaches_only_that_program(self):
        def run():
            done = self.client(["/usr/bin/python3", PYTHON_CLIENT, "--device", "A1"], "square",
                               "2000", "4", "-1")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_only_grows("A1", run)

    def test_fgx01ctl_without_device_drives_the_first_program(self):
        def run():
            done = self.client([FGX01CTL], "sine", "4321")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_only_grows("B2", run)

    def test_a_device_no_program_drives_is_refused(self):
        done = self.client([FGX01CTL, "--device", "C3"], "sine", "1000")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("C3", done.stderr)

    def test_a_third_program_for_a_held_generator_ends_and_sends_nothing(self):
        before = self.bench.sizes()
        for arguments in (["--device", "A1"], ["--device", self.bench.generators["B2"]], []):
            third = self.bench.start(*arguments)
            third.process.wait(timeout=30)
            code = third.stop()
            self.assertEqual(code, HELD_STATUS, third.errors())
            self.assertRegex(third.errors(),
                             r"fgx01: the FGX01 (A1|B2) is in use by another fgx01 \(process (%d|%d)\)"
                             % (self.first.process.pid, self.second.process.pid))
        self.assertEqual(self.bench.sizes(), before)
        # The two programs still drive their own.
        self.assert_only_grows("A1", lambda: self.second.query("FREQ 5000;*OPC?"))

    def test_a_generator_pulled_out_and_back_returns_to_its_own_program(self):
        marker = self.bench.generators["A1"] + ".unplugged"
        open(marker, "w").close()
        self.assertTrue(wait_for(lambda: self.second.query("SYST:CONN?") == "0", 10))
        self.assertEqual(self.first.query("SYST:CONN?"), "1")
        os.unlink(marker)
        self.assertTrue(wait_for(lambda: self.second.query("SYST:CONN?") == "1", 10))
        self.assert_only_grows("A1", lambda: self.second.query("FREQ 6000;*OPC?"))

    def tearDown(self):
        for program in (self.first, self.second):
            self.assertEqual(program.stop(), 0, program.errors())


def main():
    global FGX01CTL
    running_program.PROGRAM = sys.argv.pop(1)
    FGX01CTL = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
