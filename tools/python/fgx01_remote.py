#!/usr/bin/env python3
"""Drive a running fgx01 through its "FGX200Data" block, with the standard library only.

    python3 fgx01_remote.py square 2000 4 -1     # square wave, 2 kHz, 4 Vpp, -1 V offset
"""
import struct
import sys
import time
from multiprocessing import resource_tracker, shared_memory

FUNCTIONS = {"sine": 1, "square": 2, "triangle": 3}


def open_block(name):
    block = shared_memory.SharedMemory(name=name)
    # Before Python 3.13 an attached block is registered with the resource tracker, which would
    # remove the program's block when this script ends. It is the program's, not ours.
    if sys.version_info < (3, 13):
        resource_tracker.unregister(block._name, "shared_memory")
    return block


def set_slot(block, slot, value):
    struct.pack_into("<i", block.buf, 4 * slot, value)


def get_slot(block, slot):
    return struct.unpack_from("<i", block.buf, 4 * slot)[0]


def send(function, hertz, volts, offset, timeout=2.0):
    block = open_block("FGX200Data")
    try:
        set_slot(block, 5, 0)  # the program writes 56 here after every poll
        set_slot(block, 10, 0)  # ordinary control word
        set_slot(block, 2, round(hertz * 1000))  # millihertz
        set_slot(block, 3, round(volts * 1000))  # millivolts peak to peak
        set_slot(block, 4, round(offset * 1000))  # millivolts
        set_slot(block, 1, FUNCTIONS[function])  # the function last
        deadline = time.monotonic() + timeout
        while get_slot(block, 5) != 56:
            if time.monotonic() > deadline:
                raise TimeoutError("fgx01 did not poll; is it running?")
            time.sleep(0.005)
    finally:
        block.close()


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in FUNCTIONS:
        sys.exit("usage: fgx01_remote.py sine|square|triangle HERTZ VOLTS OFFSET")
    send(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
