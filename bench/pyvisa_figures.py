#!/usr/bin/python3
"""Prints, with Debian's PyVISA and pyvisa-py, the median time of write("*CLS") followed by
query("*IDN?"), beside the same work sent as one message, query("*CLS;*IDN?"), measured in the
same run, and their ratio. A client that leaves Nagle's algorithm on (pyvisa-py 0.5.1 cannot
switch it off) waits for the server's ACK of the write before the query may leave.

    bench/pyvisa_figures.py BUILD_DIR
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import pyvisa

ROUNDS = 60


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


def median_ms(work):
    times = []
    for _ in range(ROUNDS):
        began = time.perf_counter()
        work()
        times.append(time.perf_counter() - began)
    return 1000 * statistics.median(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder,
                           XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_RUNTIME_DIR=os.path.join(folder, "run"))
        os.mkdir(environment["XDG_RUNTIME_DIR"], 0o700)
        program = os.path.join(build, "src", "app", "fgx01")
        process, port = start_program(program, os.path.join(folder, "reports.bin"), environment)
        try:
            manager = pyvisa.ResourceManager("@py")
            generator = manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                              read_termination="\n", write_termination="\n",
                                              timeout=5000)
            generator.query("*IDN?")
            split = median_ms(lambda: (generator.write("*CLS"), generator.query("*IDN?")))
            joined = median_ms(lambda: generator.query("*CLS;*IDN?"))
            generator.close()
            manager.close()
            print("pyvisa_write_then_query_median_ms %.3f" % split)
            print("pyvisa_one_message_median_ms %.3f" % joined)
            print("pyvisa_write_then_query/one_message %.2f time ratio" % (split / joined))
        finally:
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    main()
