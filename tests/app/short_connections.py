"""Lab scripts that connect, send one FREQ and go, many times in a row: every command reaches the
generator, in order, however the client ends its connection, and a query sent last is answered
before the server closes.

Usage: short_connections.py FGX01_PROGRAM
"""
import re
import socket
import subprocess

import pyvisa

import running_program
from running_program import frequency_report, frequency_word, is_frequency_report, word_of

COUNT = 50


def frequencies(first, step, count=COUNT):
    """Different frequencies with digits below the hertz, over several ranges."""
    return [f"{first + i * step:.3f}" for i in range(count)]


def read_to_the_end(connection):
    received = b""
    while True:
        data = connection.recv(4096)
        if not data:
            return received
        received += data


class ShortConnections(running_program.ProgramTestCase):

    def setUp(self):
        super().setUp()
        # With the output on, every FREQ sends a frequency packet.
        self.assertEqual(self.program.query("FUNC SIN;OUTP ON;*OPC?"), "1")
        self.already_sent = len(self.program.reports())

    def sent_frequencies(self):
        return [sent for sent in self.program.reports()[self.already_sent:]
                if is_frequency_report(sent)]

    def expect_on_the_wire(self, sent):
        """Each frequency of `sent` reached the generator once, in order; FREQ? answers the
        last."""
        running_program.wait_for(lambda: len(self.sent_frequencies()) >= len(sent))
        reports = self.sent_frequencies()
        self.assertEqual(len(reports), len(sent),
                         f"{len(reports)} of {len(sent)} frequency packets reached the generator")
        self.assertEqual([word_of(r) for r in reports], [frequency_word(f) for f in sent])
        self.assertEqual(reports, [frequency_report(f) for f in sent])
        self.assertEqual(float(self.program.query("FREQ?")), float(sent[-1]))

    def test_pyvisa_opens_writes_and_closes(self):
        sent = frequencies(1001.125, 1999.37)
        rm = pyvisa.ResourceManager("@py")
        try:
            for hertz in sent:
                gen = rm.open_resource(self.program.resource, read_termination="\n",
                                       write_termination="\n", timeout=10000)
                gen.write(f"FREQ {hertz}")
                gen.close()
        finally:
            rm.close()
        self.expect_on_the_wire(sent)

    def test_raw_socket_closed_after_writing(self):
        sent = frequencies(37.5, 2011.113)
        for hertz in sent:
            with self.program.connect() as connection:
                connection.sendall(f"FREQ {hertz}\n".encode())
        self.expect_on_the_wire(sent)

    def test_half_closed_socket_gets_the_reply_to_its_last_query(self):
        sent = frequencies(2200.25, 1733.7)
        for i, hertz in enumerate(sent):
            with self.program.connect() as connection:
                if i % 2 == 0:
                    connection.sendall(f"FREQ {hertz};*OPC?\n".encode())
                    expected = re.escape(b"1\n")
                else:
                    connection.sendall(f"FREQ {hertz}\n*IDN?\n".encode())
                    expected = rb"Brastel,FGX01,reports,[0-9.]+\n"
                connection.shutdown(socket.SHUT_WR)
                reply = read_to_the_end(connection)
            self.assertRegex(reply, b"^" + expected + b"$", f"connection {i}, FREQ {hertz}")
        self.expect_on_the_wire(sent)

    def test_end_of_stream_ends_the_last_line(self):
        sent = frequencies(555.555, 1901.01)
        for i, hertz in enumerate(sent):
            with self.program.connect() as connection:
                # No LF after the last command: the half-close ends it.
                if i % 2 == 0:
                    connection.sendall(f"FREQ {hertz}".encode())
                    expected = b""
                else:
                    connection.sendall(f"FREQ {hertz};*OPC?".encode())
                    expected = b"1\n"
                connection.shutdown(socket.SHUT_WR)
                reply = read_to_the_end(connection)
            self.assertEqual(reply, expected, f"connection {i}, FREQ {hertz}")
        self.expect_on_the_wire(sent)

    def test_lxi_raw_mode(self):
        sent = frequencies(3100.5, 4021.25, count=20)
        for hertz in sent:
            done = subprocess.run(["lxi", "scpi", "-r", "-a", "127.0.0.1", "-p",
                                   str(self.program.port), f"FREQ {hertz}"],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=30)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.expect_on_the_wire(sent)


if __name__ == "__main__":
    running_program.main()
