#!/usr/bin/python3
"""Prints the SCPI figures, one per line, each beside a reference measured in the same run:

  *IDN? queries per second over one connection, and a bare TCP echo's round trips per second;
  the median time from sending "FREQ <f>;*OPC?" to its frequency report in the capture file,
  and the median round trip of "*IDN?" (the same socket work without the generator);
  with PyVISA and pyvisa-py (Debian's, hence Debian's interpreter), the median time of
  write("*CLS") followed by query("*IDN?"), and of the same work as one message,
  query("*CLS;*IDN?"): pyvisa-py 0.5.1 leaves Nagle's algorithm on, so its query waits for the
  server's ACK of the write;
  the ratios.

    bench/scpi_figures.py BUILD_DIR
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import pyvisa


def start_program(program, capture, environment):
    process = subprocess.Popen([program, "--virtual-device", capture, "--scpi", "127.0.0.1:0"],
                               env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    listening = re.compile(r"SCPI server listening on 127\.0\.0\.1:(\d+)")
    for line in process.stderr:
        found = listening.search(line)
        if found:
            return process, int(found.group(1))
    raise RuntimeError("fgx01 did not start its SCPI server")


class Lines:
    def __init__(self, port):
        self.connection = socket.create_connection(("127.0.0.1", port))
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b""

    def ask(self, line):
        self.connection.sendall(line + b"\n")
        while b"\n" not in self.pending:
            chunk = self.connection.recv(65536)
            if not chunk:
                raise ConnectionError("closed")
            self.pending += chunk
        reply, self.pending = self.pending.split(b"\n", 1)
        return reply


def per_second(ask, count):
    began = time.perf_counter()
    for _ in range(count):
        ask()
    return count / (time.perf_counter() - began)


def median_ms(work, rounds=60):
    times = []
    for _ in range(rounds):
        began = time.perf_counter()
        work()
        times.append(time.perf_counter() - began)
    return 1000 * statistics.median(times)


def pyvisa_figures(port):
    manager = pyvisa.ResourceManager("@py")
    generator = manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                      write_termination="\n", timeout=5000)
    generator.query("*IDN?")
    split = median_ms(lambda: (generator.write("*CLS"), generator.query("*IDN?")))
    joined = median_ms(lambda: generator.query("*CLS;*IDN?"))
    generator.close()
    manager.close()
    print("pyvisa_write_then_query_median_ms %.3f" % split)
    print("pyvisa_one_message_median_ms %.3f" % joined)
    print("pyvisa_write_then_query/one_message %.2f time ratio" % (split / joined))


def echo_server():
    server = socket.create_server(("127.0.0.1", 0))

    def serve():
        connection, _ = server.accept()
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while True:
            data = connection.recv(65536)
            if not data:
                return
            connection.sendall(data)

    threading.Thread(target=serve, daemon=True).start()
    return server.getsockname()[1]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment["XDG_DATA_HOME"] = tempfile.mkdtemp()
    environment["XDG_RUNTIME_DIR"] = tempfile.mkdtemp()
    program = os.path.join(build, "src", "app", "fgx01")
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "reports.bin")
        process, port = start_program(program, capture, environment)
        try:
            time.sleep(1.5)  # past the start-up probe
            lines = Lines(port)
            lines.ask(b"FUNC SIN;OUTP ON;*OPC?")
            queries = per_second(lambda: lines.ask(b"*IDN?"), 3000)
            echo = Lines(echo_server())
            echoes = per_second(lambda: echo.ask(b"*IDN?"), 3000)
            print("scpi_idn_queries_per_second %.0f" % queries)
            print("tcp_echo_round_trips_per_second %.0f" % echoes)
            print("scpi_idn/tcp_echo %.2f rate ratio" % (queries / echoes))

            latencies = []
            round_trips = []
            for change in range(200):
                size = os.path.getsize(capture)
                began = time.perf_counter()
                lines.connection.sendall(b"FREQ %d;*OPC?\n" % (2000 + change % 2 * 1000))
                while os.path.getsize(capture) == size:
                    if time.perf_counter() - began > 5:
                        raise TimeoutError("no report")
                latencies.append(time.perf_counter() - began)
                lines.ask(b"")  # the *OPC? reply
                began = time.perf_counter()
                lines.ask(b"*IDN?")
                round_trips.append(time.perf_counter() - began)
            latency = 1000 * statistics.median(latencies)
            round_trip = 1000 * statistics.median(round_trips)
            print("scpi_freq_to_report_median_ms %.3f" % latency)
            print("scpi_idn_round_trip_median_ms %.3f" % round_trip)
            print("scpi_freq_to_report/idn_round_trip %.2f time ratio" % (latency / round_trip))
            pyvisa_figures(port)
        finally:
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    main()
