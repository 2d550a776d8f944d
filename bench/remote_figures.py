#!/usr/bin/env python3
"""Prints the remote-control figures, one per line:

  idle CPU of fgx01 with both pollers running, percent of one core over the sample time;
  the same for a bare Qt window with the same two timers, and for two bare threads that only
  sleep 10 ms and 50 ms at a time (the floor of waking at those periods), with the ratios;
  the median latency from a slot write to its report in the capture file, over 100 changes.

    bench/remote_figures.py BUILD_DIR [SECONDS]
"""
import mmap
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu_percent(command, environment, seconds):
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)  # past start-up
        start = cpu_seconds(process.pid)
        time.sleep(seconds)
        return 100 * (cpu_seconds(process.pid) - start) / seconds
    finally:
        process.terminate()
        process.wait(10)


def slot_to_report_latency(program, environment, changes=100):
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "reports.bin")
        process = subprocess.Popen([program, "--virtual-device", capture], env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            # The program's blocks are files in its runtime folder.
            block_file = open(os.path.join(environment["XDG_RUNTIME_DIR"], "FGX200Data"), "r+b")
            block = mmap.mmap(block_file.fileno(), 1000)
            set_slot = lambda slot, value: struct.pack_into("<i", block, 4 * slot, value)
            latencies = []
            for change in range(changes):
                size = os.path.getsize(capture) if os.path.exists(capture) else 0
                began = time.perf_counter()
                # Direct mode: a new amplitude each time, one level packet each.
                set_slot(2, 1000000)
                set_slot(4, 0)
                set_slot(3, 1000 + 10 * (change % 2 + 1) * 100)
                set_slot(1, 0)
                while (os.path.getsize(capture) if os.path.exists(capture) else 0) == size:
                    if time.perf_counter() - began > 5:
                        raise TimeoutError("no report")
                    time.sleep(0.0005)
                latencies.append(time.perf_counter() - began)
                # A random pause, so that the writes fall anywhere in the 50 ms poll period.
                time.sleep(0.06 + random.random() * 0.05)
            block.close()
            block_file.close()
            return 1000 * statistics.median(latencies)
        finally:
            process.terminate()
            process.wait(10)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment["XDG_DATA_HOME"] = tempfile.mkdtemp()
    # A runtime folder of this run's own (mkdtemp makes it 0700), so its blocks meet no other run.
    environment["XDG_RUNTIME_DIR"] = tempfile.mkdtemp()
    program = os.path.join(build, "src", "app", "fgx01")
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "idle.bin")
        fgx01 = idle_cpu_percent([program, "--virtual-device", capture], environment, seconds)
    bare_timers = idle_cpu_percent([os.path.join(build, "bench", "bare_timers")], environment,
                                   seconds)
    sleepers = idle_cpu_percent([os.path.join(build, "bench", "bare_sleepers")], environment,
                                seconds)
    print("fgx01_idle_cpu_percent %.2f" % fgx01)
    print("bare_qt_timers_idle_cpu_percent %.2f" % bare_timers)
    print("bare_sleeping_threads_idle_cpu_percent %.2f" % sleepers)
    if bare_timers > 0:
        print("fgx01/bare_qt_timers %.2f idle cpu ratio" % (fgx01 / bare_timers))
    if sleepers > 0:
        print("fgx01/bare_sleeping_threads %.2f idle cpu ratio" % (fgx01 / sleepers))
    print("slot_write_to_report_median_ms %.2f" % slot_to_report_latency(program, environment))


if __name__ == "__main__":
    main()
