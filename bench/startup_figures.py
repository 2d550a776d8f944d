#!/usr/bin/env python3
"""Prints start-up time and resident memory of fgx01 beside a bare Qt main window, measured in
the same run, with their ratios:

  the median time from exec to the window being made and shown (fgx01: its "SCPI server
  listening" line, printed right before the window is shown; the bare window: "shown");
  the median resident memory one second later.

    bench/startup_figures.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def measure(command, marker, environment):
    began = time.perf_counter()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        for line in process.stderr:
            if marker in line:
                break
        shown = time.perf_counter() - began
        time.sleep(1)
        return shown, resident_kib(process.pid)
    finally:
        process.terminate()
        process.wait(10)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment["XDG_DATA_HOME"] = tempfile.mkdtemp()
    environment["XDG_RUNTIME_DIR"] = tempfile.mkdtemp()
    program = os.path.join(build, "src", "app", "fgx01")
    bare = os.path.join(build, "bench", "bare_window")
    figures = {"fgx01": [], "bare": []}
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "reports.bin")
        # Interleaved, so that both see the same load on the machine.
        for _ in range(runs):
            figures["fgx01"].append(measure(
                [program, "--virtual-device", capture, "--scpi", "127.0.0.1:0"],
                "SCPI server listening", environment))
            figures["bare"].append(measure([bare], "shown", environment))
    start = {name: 1000 * statistics.median(f[0] for f in runs) for name, runs in figures.items()}
    memory = {name: statistics.median(f[1] for f in runs) / 1024
              for name, runs in figures.items()}
    print("fgx01_startup_ms %.1f" % start["fgx01"])
    print("bare_window_startup_ms %.1f" % start["bare"])
    print("fgx01/bare_window %.2f start-up ratio" % (start["fgx01"] / start["bare"]))
    print("fgx01_resident_mib %.1f" % memory["fgx01"])
    print("bare_window_resident_mib %.1f" % memory["bare"])
    print("fgx01/bare_window %.2f resident memory ratio" % (memory["fgx01"] / memory["bare"]))


if __name__ == "__main__":
    main()
