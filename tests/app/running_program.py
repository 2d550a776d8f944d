"""The real fgx01 for the Python client tests: started with a virtual generator and SCPI on a
free loopback port, in folders of its own, ended with SIGTERM; and the reports it must send,
worked out from the generator's packet layout.

A test script takes the program as its first argument:  script.py FGX01_PROGRAM
"""
import ctypes
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from fractions import Fraction

PROGRAM = None
REPORT_SIZE = 65
PR_SET_PDEATHSIG = 1
LISTENING = re.compile(r"SCPI server listening on 127\.0\.0\.1:(\d+)")


def end_with_the_test():
    """A program started here ends with the test, even when the test runner kills the test."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class RunningProgram:
    """fgx01 --virtual-device CAPTURE --scpi 127.0.0.1:0, past its start-up probe; environment
    adds to or replaces the program's variables (a display, a D-Bus session)."""

    def __init__(self, environment=None):
        self.home = tempfile.mkdtemp(prefix="fgx01-")  # mode 0700
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.capture = os.path.join(self.home, "reports.bin")
        environment = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                           XDG_DATA_HOME=os.path.join(self.home, "data"),
                           QT_QPA_PLATFORM="offscreen") | (environment or {})
        self.process = subprocess.Popen(
            [PROGRAM, "--virtual-device", self.capture, "--scpi", "127.0.0.1:0"],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, preexec_fn=end_with_the_test)
        self.stderr_lines = []
        lines = queue.Queue()
        # Read all along, so that a full pipe never blocks the program.
        self.reader = threading.Thread(target=self.read_stderr, args=(lines,), daemon=True)
        self.reader.start()
        self.port = self.wait_for_port(lines)
        time.sleep(1)  # past the start-up probe, so the virtual generator is open
        # A sanitizer build on a busy machine can take longer; reports given before the probe
        # opens the generator would arrive only with it.
        if not wait_for(lambda: self.query("SYST:CONN?") == "1", 30):
            self.close()
            raise RuntimeError("the start-up probe did not open the virtual generator:\n" +
                               self.errors())

    def read_stderr(self, lines):
        for line in self.process.stderr:
            self.stderr_lines.append(line)
            lines.put(line)
        lines.put(None)

    def wait_for_port(self, lines):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                line = lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            found = LISTENING.search(line)
            if found:
                return int(found.group(1))
        self.close()
        raise RuntimeError("fgx01 did not say where it listens:\n" + self.errors())

    @property
    def resource(self):
        return f"TCPIP::127.0.0.1::{self.port}::SOCKET"

    def errors(self):
        return "".join(self.stderr_lines)

    def stop(self):
        """Ends the program with SIGTERM; its exit code."""
        return stop_program(self.process, self.reader)

    def close(self):
        self.stop()
        self.process.stderr.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=10)

    def query(self, message):
        """One message on a connection of its own; the reply line without its LF."""
        return query_port(self.port, message)

    def reports(self):
        """Every report sent to the virtual generator so far, 65 bytes each."""
        try:
            with open(self.capture, "rb") as capture:
                data = capture.read()
        except FileNotFoundError:
            return []
        whole = len(data) - len(data) % REPORT_SIZE
        return [data[at:at + REPORT_SIZE] for at in range(0, whole, REPORT_SIZE)]


def stop_program(process, reader):
    """Ends a program with SIGTERM (killed after 15 s) and waits for its stderr reader; its exit
    code, None when it had to be killed."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        code = None
    reader.join(timeout=5)
    return code


def query_port(port, message):
    """One message to the SCPI server on a loopback port, on a connection of its own; the reply
    line without its LF."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(message.encode() + b"\n")
        reply = b""
        while not reply.endswith(b"\n"):
            received = connection.recv(4096)
            if not received:
                break
            reply += received
    return reply.decode().rstrip("\n")


class ProgramTestCase(unittest.TestCase):
    """Each test with a program of its own, which must end in order."""

    def setUp(self):
        self.program = RunningProgram()
        self.addCleanup(self.program.close)

    def tearDown(self):
        code = self.program.stop()
        self.assertEqual(code, 0, "fgx01 did not end in order:\n" + self.program.errors())


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def report(packet):
    """A packet as it travels: report identifier 0, the packet, zeros up to 65 bytes."""
    return bytes([0] + list(packet) + [0] * (REPORT_SIZE - 1 - len(packet)))


def frequency_word(hertz):
    """16 x nearest(F x 2^28 / 12 MHz), from the decimal text the client sent."""
    exact = Fraction(str(hertz)) * 2**28 / 12_000_000
    if abs(exact - int(exact) - Fraction(1, 2)) < Fraction(1, 10**6):
        raise ValueError(f"{hertz} Hz lies at a tie of the frequency word; choose another")
    return 16 * round(exact)


def frequency_report(hertz):
    """The frequency packet of a plain waveform: no sweep step, 1000 ticks, no flags."""
    word = frequency_word(hertz).to_bytes(6, "little")
    return report([14, 2, 0] + [0] * 8 + list(word) + list((1000).to_bytes(4, "little")) + [0])


def level_report(offset, amplitude, sweep_running, output_on, kind):
    """The level packet: calibrated offset byte, amplitude byte, 0, sweep running, output on,
    waveform kind (1 sine, 2 square, 3 triangle, 6 sweep, 7 library)."""
    return report([14, 5, 0, offset, amplitude, 0, sweep_running, output_on, kind])


def is_frequency_report(sent):
    return sent[1:3] == bytes([14, 2])


def is_level_report(sent):
    return sent[1:3] == bytes([14, 5])


def word_of(sent):
    """The frequency word of a frequency report."""
    return int.from_bytes(sent[12:18], "little")


def last(reports, kind):
    """The last report of a kind (is_frequency_report, is_level_report), or None."""
    return next((sent for sent in reversed(reports) if kind(sent)), None)


def main():
    global PROGRAM
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
