"""What no SCPI client may do to the real program: outlive its close, make it grow without
bound, or leak what a refused connection took.

    scpi_limits.py FGX01_PROGRAM
"""
import os
import signal
import socket
import threading
import time

import running_program
from running_program import ProgramTestCase, report, wait_for


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def push_until_held(connection, line, seconds=3.0, limit=512 * 1024 * 1024):
    """Sends `line` over and over without reading until the program has taken nothing for
    `seconds` (or `limit` bytes have gone); the bytes sent."""
    connection.setblocking(False)
    chunk = line * (65536 // len(line))
    sent = 0
    last_progress = time.monotonic()
    while sent < limit and time.monotonic() - last_progress < seconds:
        try:
            sent += connection.send(chunk)
            last_progress = time.monotonic()
        except BlockingIOError:
            time.sleep(0.01)
    return sent


class ScpiLimits(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        # Memory is measured: a sanitizer build must hand freed memory back for reuse at once
        # rather than hold it in quarantine, as the plain build does.
        options = os.environ.get("ASAN_OPTIONS")
        os.environ["ASAN_OPTIONS"] = "quarantine_size_mb=0" + (":" + options if options else "")

    def test_a_client_that_never_reads_its_replies_is_held_back(self):
        pid = self.program.process.pid
        before = resident_kib(pid)
        with self.program.connect() as greedy:
            sent = push_until_held(greedy, b"*IDN?;*IDN?;*IDN?;*IDN?\n")
            grown = resident_kib(pid) - before
            # The program's own bounds are 1 MiB of input and 1 MiB of replies; the kernel's
            # buffers on both sides take some megabytes more. Without the bounds it read hundreds
            # of megabytes and grew by as much.
            self.assertLess(sent, 24 * 1024 * 1024, "the program read on without bound")
            self.assertLess(grown, 8 * 1024, f"the program grew by {grown} KiB")
        # Another client is served all the while and after.
        self.assertEqual(self.program.query("FREQ 1234;*OPC?"), "1")

    def test_a_client_streaming_when_the_program_closes_does_not_hold_it(self):
        # Each message changes the frequency, so that every one of them runs an apply, which
        # lets the event loop run: the signal comes in the middle of a message.
        self.assertEqual(self.program.query("FUNC SIN;OUTP ON;*OPC?"), "1")
        stop = threading.Event()
        streamer = self.program.connect()

        def stream():
            frequency = 1000
            try:
                while not stop.is_set():
                    frequency = 1000 + (frequency + 1) % 9000
                    streamer.sendall(b"FREQ %d\n" % frequency)
            except OSError:
                pass

        thread = threading.Thread(target=stream, daemon=True)
        thread.start()
        self.addCleanup(streamer.close)
        self.addCleanup(stop.set)
        time.sleep(1)
        began = time.monotonic()
        self.program.process.send_signal(signal.SIGTERM)
        ended = wait_for(lambda: self.program.process.poll() is not None, 10)
        took = time.monotonic() - began
        stop.set()
        self.assertTrue(ended, "still running 10 s after SIGTERM")
        self.assertLess(took, 1.0, f"ended {took:.2f} s after SIGTERM")
        self.assertEqual(self.program.process.returncode, 0, self.program.errors())
        reports = self.program.reports()
        self.assertEqual(reports[-1], report([20]), "the close command is the last report")
        self.assertEqual(reports.count(report([20])), 1)

    def test_refused_connections_leave_nothing_behind(self):
        pid = self.program.process.pid
        # Four clients still sending fill the places; every further one is refused.
        holders = [self.program.connect() for _ in range(4)]
        for holder in holders:
            self.addCleanup(holder.close)
            holder.sendall(b"*IDN?\n")
            holder.recv(4096)

        def refuse(count):
            for _ in range(count):
                with self.program.connect() as refused:
                    refused.sendall(b"*IDN?\n")
                    refused.settimeout(10)
                    try:
                        self.assertEqual(refused.recv(4096), b"", "a fifth client was served")
                    except ConnectionResetError:
                        pass

        refuse(500)  # past whatever the first refusals allocate once
        descriptors = open_descriptors(pid)
        before = resident_kib(pid)
        refuse(3000)
        self.assertTrue(wait_for(lambda: open_descriptors(pid) <= descriptors, 5),
                        f"{open_descriptors(pid)} descriptors open, {descriptors} before")
        grown = resident_kib(pid) - before
        # 1.4 KB a refusal would be 4 MB.
        self.assertLess(grown, 1024, f"the program grew by {grown} KiB over 3000 refusals")


if __name__ == "__main__":
    running_program.main()
