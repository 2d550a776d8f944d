#!/usr/bin/env python3
"""Drive a running fgx01 through its "FGX200Data" block, with the standard library only.

    python3 fgx01_remote.py square 2000 4 -1             # square wave, 2 kHz, 4 Vpp, -1 V offset
    python3 fgx01_remote.py library säge.lib 1000 5 0    # library waveform file, 1 kHz
    python3 fgx01_remote.py --device AB12 sine 1000 2 0  # the fgx01 that holds generator AB12

Without --device the command goes to the program with the documented block names; with it, to
the running program that holds the generator named by its USB serial number or its device path
(a symbolic link, such as /dev/fgx01/by-serial/AB12, counts as the node it points to), found
through the claim files "fgx01-generator-*.lock" in the block folder.

Exit status: 0 taken; 1 the program is not running (no running fgx01 holds the generator
--device names) or its block cannot be used, nothing was done; 2 bad arguments; 4 written, but the program did not take it in time (stopped or busy: the
command stays in the block and may still be applied while that program runs); 5 carried out, but
the program's output limits cut the amplitude or offset (its status bar says how); 6 refused
under the program's strict output limits: the setting lies beyond them, nothing changed.
"""
import errno
import fcntl
import mmap
import os
import stat
import struct
import sys
import time

FUNCTIONS = {"sine": 1, "square": 2, "triangle": 3, "library": 5}
GENERATOR = ("FGX200Data", 1000)
POLL_MARK = 56
LONGEST_NAME = 219


class NotRunning(Exception):
    """The program is not running or its blocks cannot be used: nothing was done."""


class NotTaken(Exception):
    """The command was written, but the program did not take it in time; it may still."""


class LimitCut(Exception):
    """The program carried the command out, but its output limits cut the setting."""

    status = 5


class LimitRefused(Exception):
    """The program's strict output limits refused the command: nothing changed."""

    status = 6


LIMIT_RESULT = 6  # the slot where the program says what its output limits made of a command


def block_folder():
    """The folder of the blocks, by the rule fgx01 and fgx01ctl follow: $XDG_RUNTIME_DIR when it
    is an absolute path, otherwise /tmp/fgx01-<uid> (made with mode 0700); either must be a
    folder of this user, not a symbolic link, with mode 0700. Whatever another user put at the
    name is never used."""
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime.startswith("/"):
        return checked_folder(runtime, " (the folder XDG_RUNTIME_DIR names)")
    fallback = "/tmp/fgx01-%d" % os.geteuid()
    try:
        os.mkdir(fallback, 0o700)
        os.chmod(fallback, 0o700)  # whatever the umask took
    except FileExistsError:
        pass
    except OSError as error:
        raise NotRunning("%s: cannot be created: %s" % (fallback, error.strerror))
    return checked_folder(fallback,
                          " (XDG_RUNTIME_DIR is not set; remove it or set XDG_RUNTIME_DIR)",
                          " (XDG_RUNTIME_DIR is not set; only that user or root can remove it: "
                          "set XDG_RUNTIME_DIR to a private folder of yours)")


def checked_folder(path, where, where_foreign=None):
    try:
        info = os.lstat(path)
    except OSError as error:
        raise NotRunning("%s: %s%s" % (path, error.strerror, where))
    if info.st_uid != os.geteuid():
        reason = "belongs to another user (uid %d)" % info.st_uid
        where = where_foreign or where
    elif stat.S_ISLNK(info.st_mode):
        reason = "is a symbolic link, not a folder of its own"
    elif not stat.S_ISDIR(info.st_mode):
        reason = "is not a folder"
    elif stat.S_IMODE(info.st_mode) != 0o700:
        reason = "has mode 0%03o, not 0700" % stat.S_IMODE(info.st_mode)
    else:
        return path
    raise NotRunning("%s: %s%s" % (path, reason, where))


def unescaped(text):
    """A claim's value: %XX is the byte XX; any other byte stands for itself."""
    result = bytearray()
    index = 0
    while index < len(text):
        pair = text[index + 1:index + 3]
        if text[index:index + 1] == b"%" and len(pair) == 2 and all(
                chr(c) in "0123456789ABCDEFabcdef" for c in pair):
            result.append(int(pair, 16))
            index += 3
        else:
            result.append(text[index])
            index += 1
    return os.fsdecode(bytes(result))


def held_claim(path):
    """The claim file's values when a running program holds it, else None. Held means another
    open file holds its flock: a shared lock taken here without waiting fails, or is given back
    at once."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY)
    except OSError:
        return None
    try:
        info = os.fstat(fd)
        if (not stat.S_ISREG(info.st_mode) or info.st_uid != os.geteuid()
                or info.st_mode & 0o077):
            return None
        try:
            fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
        except BlockingIOError:
            pass
        else:
            fcntl.flock(fd, fcntl.LOCK_UN)
            return None
        values = {}
        for line in os.pread(fd, 16384, 0).split(b"\n"):
            name, equals, value = line.partition(b"=")
            if equals:
                values[name.decode("ascii", "replace")] = unescaped(value)
        return values
    finally:
        os.close(fd)


def resolved(path):
    try:
        return os.path.realpath(path, strict=True)
    except OSError:
        return path


def names_generator(serial, path, wanted):
    """Whether wanted is the generator's serial number or its path (a link counts as its target)."""
    if not wanted:
        return False
    if serial and serial == wanted:
        return True
    if path == wanted:
        return True
    return wanted.startswith("/") and resolved(wanted) == resolved(path)


def holder_blocks(folder, wanted):
    """The suffix of the block names of the running program that holds the generator wanted
    names, the lowest instance first; NotRunning when none does."""
    claims = []
    for name in os.listdir(folder):
        if not (name.startswith("fgx01-generator-") and name.endswith(".lock")):
            continue
        values = held_claim(os.path.join(folder, name))
        if values is None:
            continue
        try:
            pid = int(values.get("pid", "0"))
            instance = int(values.get("instance", "1"))
        except ValueError:
            continue
        blocks = values.get("blocks", "")
        if pid > 0 and "/" not in blocks:
            claims.append((instance, blocks, values.get("serial", ""), values.get("path", "")))
    for _, blocks, serial, path in sorted(claims):
        if names_generator(serial, path, wanted):
            return blocks
    raise NotRunning("no running fgx01 holds the FGX01 %s" % wanted)


def program_running(folder, suffix=""):
    """The pid in the lock file of the running program, or None."""
    try:
        fd = os.open(os.path.join(folder, "fgx01%s.lock" % suffix),
                     os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except OSError:
        return None
    try:
        pid = int(os.read(fd, 24).split(b"\n")[0] or b"0")
    except ValueError:
        return None
    finally:
        os.close(fd)
    if pid <= 0:
        return None
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return None
    except PermissionError:
        pass
    return pid


def open_block(folder, name, size):
    """Maps a block the program made: a regular file of this user, private, of its size."""
    path = os.path.join(folder, name)
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NONBLOCK | os.O_NOCTTY)
    except OSError as error:
        raise NotRunning("%s: %s" % (path, "is a symbolic link" if error.errno == errno.ELOOP
                                     else error.strerror))
    try:
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            raise NotRunning("%s: is not a regular file" % path)
        if info.st_uid != os.geteuid():
            raise NotRunning("%s: belongs to another user (uid %d)" % (path, info.st_uid))
        if info.st_mode & 0o077:
            raise NotRunning("%s: can be reached by other users (mode 0%03o)"
                             % (path, stat.S_IMODE(info.st_mode)))
        if info.st_size < size:
            raise NotRunning("%s: has %d bytes, fewer than %d" % (path, info.st_size, size))
        # A page that a full file system cannot store would end this process with SIGBUS at its
        # first touch; storage for it now, or the cause.
        try:
            os.posix_fallocate(fd, 0, size)
        except OSError as error:
            if error.errno in (errno.ENOSPC, errno.EDQUOT, errno.ENOMEM):
                raise NotRunning("%s: no room for its pages in its folder: %s; nothing was sent"
                                 % (path, error.strerror))
        return mmap.mmap(fd, size, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
    finally:
        os.close(fd)


def library_name_slots(name):
    """The name as the block carries it: its file-system bytes (UTF-8), one per slot."""
    data = os.fsencode(name)
    if not data:
        raise ValueError("the library file name is empty")
    if len(data) > LONGEST_NAME:
        raise ValueError("the library file name has %d bytes; the block carries 1 to %d"
                         % (len(data), LONGEST_NAME))
    if b"\0" in data:
        raise ValueError("the library file name holds a NUL byte")
    try:
        data.decode("utf-8", "strict")
    except UnicodeDecodeError:
        raise ValueError("the library file name is not UTF-8, which the program reads")
    return list(data)


def set_slot(block, slot, value):
    struct.pack_into("<i", block, 4 * slot, value)


def get_slot(block, slot):
    return struct.unpack_from("<i", block, 4 * slot)[0]


def stopped_note(pid):
    """" (its process N is stopped)" when the program is stopped (SIGSTOP, a debugger)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as file:
            line = file.read()
    except OSError:
        return ""
    state = line[line.rfind(b")") + 2:][:1]
    return " (its process %d is stopped)" % pid if state in (b"T", b"t") else ""


def wait_for_poll(block, deadline, pid, timeout):
    set_slot(block, 5, 0)  # the program writes 56 here at the end of every poll
    while get_slot(block, 5) != POLL_MARK:
        if time.monotonic() > deadline:
            # Nothing in this block takes a command back without a race with the program's poll.
            raise NotTaken("fgx01 did not take the command within %g s%s; it stays in the block "
                           "and may still be applied while this fgx01 runs"
                           % (timeout, stopped_note(pid)))
        time.sleep(0.005)


def send(function, hertz, volts, offset, name=None, timeout=2.0, device=None):
    """Sends the waveform to the program with the documented block names, or with device (a USB
    serial number or a device path) to the program that holds that generator."""
    name_slots = library_name_slots(name) if function == "library" else []
    folder = block_folder()
    suffix = "" if device is None else holder_blocks(folder, device)
    pid = program_running(folder, suffix)
    if pid is None:
        raise NotRunning("fgx01 is not running (no running program holds %s)"
                         % os.path.join(folder, "fgx01%s.lock" % suffix))
    block = open_block(folder, GENERATOR[0] + suffix, GENERATOR[1])
    try:
        if name_slots:
            set_slot(block, 30, len(name_slots))
            for index, byte in enumerate(name_slots):
                set_slot(block, 31 + index, byte)
        set_slot(block, LIMIT_RESULT, 0)  # written again by the poll that takes the command
        set_slot(block, 10, 0)  # ordinary control word
        set_slot(block, 2, round(hertz * 1000))  # millihertz
        set_slot(block, 3, round(volts * 1000))  # millivolts peak to peak
        set_slot(block, 4, round(offset * 1000))  # millivolts
        set_slot(block, 1, FUNCTIONS[function])  # the function last
        # A poll that began before the writes may end after them; the second one saw them.
        deadline = time.monotonic() + timeout
        wait_for_poll(block, deadline, pid, timeout)
        wait_for_poll(block, deadline, pid, timeout)
        limit_result = get_slot(block, LIMIT_RESULT)
        if limit_result == 1:
            raise LimitCut("the output limits cut the setting (see the program's status bar)")
        if limit_result == 2:
            raise LimitRefused("refused: the setting lies beyond the output limits (strict)")
    finally:
        block.close()


def main(arguments):
    usage = ("usage: fgx01_remote.py [--device WANTED] sine|square|triangle HERTZ VOLTS OFFSET\n"
             "       fgx01_remote.py [--device WANTED] library FILE HERTZ VOLTS OFFSET")
    name = None
    device = None
    if arguments[:1] == ["--device"]:
        if len(arguments) < 2 or not arguments[1]:
            print(usage, file=sys.stderr)
            return 2
        device = arguments[1]
        arguments = arguments[2:]
    if arguments[:1] == ["library"] and len(arguments) == 5:
        name = arguments.pop(1)
    if len(arguments) != 4 or arguments[0] not in FUNCTIONS:
        print(usage, file=sys.stderr)
        return 2
    try:
        values = [float(value) for value in arguments[1:]]
        send(arguments[0], *values, name=name, device=device)
    except ValueError as error:
        print("fgx01_remote.py: %s" % error, file=sys.stderr)
        return 2
    except NotRunning as error:
        print("fgx01_remote.py: %s" % error, file=sys.stderr)
        return 1
    except NotTaken as error:
        print("fgx01_remote.py: %s" % error, file=sys.stderr)
        return 4
    except (LimitCut, LimitRefused) as error:
        print("fgx01_remote.py: %s" % error, file=sys.stderr)
        return error.status
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
