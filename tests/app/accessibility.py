"""The real program as a screen reader meets it: fgx01 on an Xvfb display of its own, with a D-Bus
session and the AT-SPI bus of its own, read and driven through pyatspi.

    accessibility.py FGX01_PROGRAM
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import running_program
from running_program import (RunningProgram, end_with_the_test, frequency_report,
                             is_frequency_report, is_level_report, level_report, wait_for)
from signal_with_box import Display

STARTUP_SECONDS = 30
ACTION_SECONDS = 10
LISTENER_SECONDS = 3


def level_state(sent):
    """Sweep running, output on and waveform kind of a level report."""
    return (sent[7], sent[8], sent[9]) if is_level_report(sent) else None


def read_line(stream, seconds):
    """One line from a pipe, or None when none comes in time."""
    ready, _, _ = select.select([stream], [], [], seconds)
    return stream.readline().strip() if ready else None


class AccessibilityBuses:
    """A D-Bus session bus and the accessibility bus launched on it, in a folder of their own."""

    def __init__(self, display):
        self.folder = tempfile.mkdtemp(prefix="fgx01-buses-")  # mode 0700
        self.environment = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder,
                                DISPLAY=display)
        self.started = []
        session = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--print-address=1"], stdout=subprocess.PIPE, text=True)
        self.address = read_line(session.stdout, 10)
        if not self.address:
            self.close()
            raise RuntimeError("the session bus gave no address")
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = self.address
        # The launcher starts the accessibility bus, which starts the registry: all in the
        # launcher's own process group, so they end together.
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                   stdout=subprocess.DEVNULL, start_new_session=True)

    def start(self, command, **options):
        process = subprocess.Popen(command, env=self.environment, stdin=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=end_with_the_test,
                                   **options)
        self.started.append(process)
        return process

    def close(self):
        for process in reversed(self.started):
            if process.poll() is None:
                if os.getpgid(process.pid) == process.pid:
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def connect_pyatspi(environment):
    """pyatspi for the buses given; libatspi takes the session bus from the environment when it
    first connects, so it is imported only then."""
    for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"):
        os.environ[name] = environment[name]
    import pyatspi  # pylint: disable=import-outside-toplevel
    from gi.repository import Atspi  # pylint: disable=import-outside-toplevel
    Atspi.set_timeout(5000, 20000)
    return pyatspi, Atspi


class Tree:
    """The program's accessible objects, read afresh on every question (no cache, since no event
    loop here would bring it up to date)."""

    def __init__(self, atspi, application):
        application.set_cache_mask(atspi.Cache.NONE)
        self.application = application

    def walk(self, node=None):
        node = node or self.application
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                yield child
                yield from self.walk(child)

    def find(self, role, name, where=lambda node: True):
        """The one object with this role and name (roles as pyatspi.ROLE_...) for which where()
        holds."""
        found = [node for node in self.walk()
                 if node.getRole() == role and node.name == name and where(node)]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} objects of role {role} named {name!r}")
        return found[0]

    @staticmethod
    def has(node, state):
        return node.getState().contains(state)

    @staticmethod
    def actions(node):
        """The names of the node's accessible actions, in lower case."""
        if "Action" not in node.get_interfaces():
            return []
        actions = node.queryAction()
        return [actions.getName(index).lower() for index in range(actions.nActions)]

    def do(self, node, action):
        """Does the accessible action of that name (case does not matter)."""
        names = self.actions(node)
        if action not in names:
            raise AssertionError(f"{node.name!r} offers {names}, not {action!r}")
        node.queryAction().doAction(names.index(action))


RANGES = ["1 MHz range", "100 kHz range", "10 kHz range", "1 kHz range", "100 Hz range",
          "10 Hz range", "0.5 Hz range", "0.05 Hz range"]
WAVEFORMS = ["Sine", "Square", "Triangle", "Sweep"]
SWEEP_FIELDS = ["Sweep start frequency", "Sweep stop frequency", "Sweep time"]


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        cls.buses = AccessibilityBuses(cls.display.name)
        cls.addClassCleanup(cls.buses.close)
        cls.pyatspi, cls.atspi = connect_pyatspi(cls.buses.environment)

    def setUp(self):
        environment = {key: self.buses.environment[key]
                       for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        environment |= {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        self.program = RunningProgram(environment)
        self.addCleanup(self.program.close)
        self.tree = Tree(self.atspi, self.application())

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        pid = self.program.process.pid
        found = []

        def listed():
            found[:] = [app for app in desktop if app is not None and app.get_process_id() == pid]
            return bool(found) and found[0].childCount > 0

        self.assertTrue(wait_for(listed, STARTUP_SECONDS),
                        "the program did not appear on the accessibility bus:\n" +
                        self.program.errors())
        return found[0]

    def tearDown(self):
        self.assertEqual(self.program.stop(), 0, self.program.errors())

    def act(self, role, name, action, count):
        """The action on the control; the reports it sent, count of them at least."""
        before = len(self.program.reports())
        self.tree.do(self.tree.find(role, name), action)
        self.assertTrue(wait_for(lambda: len(self.program.reports()) >= before + count,
                                 ACTION_SECONDS), f"{name}: fewer than {count} reports")
        return self.program.reports()[before:]

    def checked(self, names):
        return [name for name in names
                if self.tree.has(self.tree.find(self.pyatspi.ROLE_RADIO_BUTTON, name),
                                 self.pyatspi.STATE_CHECKED)]

    def readout_node(self, name):
        """A readout: a label that opens its entry, beside captions of the same name."""
        return self.tree.find(self.pyatspi.ROLE_LABEL, name,
                              lambda node: "press" in self.tree.actions(node))

    def readout(self, name):
        return self.readout_node(name).queryText().getText(0, -1)

    def test_the_actions_of_sine_a_range_and_sweep_reach_the_generator(self):
        p = self.pyatspi
        # Sine at 1 kHz, 5 Vpp: the frequency, then the level with the output on.
        sent = self.act(p.ROLE_RADIO_BUTTON, "Sine", "press", 2)
        self.assertEqual(sent, [frequency_report(1000), level_report(127, 121, 0, 1, 1)])
        self.assertEqual(self.checked(WAVEFORMS), ["Sine"])

        # The toggle action clicks as well: the range changes and stays the only one pressed.
        # The range's own calibration sets the amplitude byte.
        sent = self.act(p.ROLE_RADIO_BUTTON, "1 MHz range", "toggle", 2)
        self.assertEqual(sent[0], frequency_report(1_000_000))
        self.assertEqual(level_state(sent[1]), (0, 1, 1))
        self.assertEqual(self.checked(RANGES), ["1 MHz range"])
        self.assertEqual(self.readout("Frequency"), "1000.00 kHz")

        for field in SWEEP_FIELDS:
            self.assertFalse(self.tree.has(self.tree.find(p.ROLE_TEXT, field), p.STATE_ENABLED))
        # Sweep: a frequency packet with a sweep step, then the level of a running sweep.
        sent = self.act(p.ROLE_RADIO_BUTTON, "Sweep", "toggle", 2)
        self.assertTrue(is_frequency_report(sent[0]))
        self.assertNotEqual(sent[0][4:10], bytes(6), "no sweep step")
        self.assertEqual(level_state(sent[1]), (1, 1, 6))
        self.assertEqual(self.checked(WAVEFORMS), ["Sweep"])
        for field in SWEEP_FIELDS:
            entry = self.tree.find(p.ROLE_TEXT, field)
            self.assertTrue(wait_for(lambda entry=entry: self.tree.has(entry, p.STATE_SHOWING),
                                     ACTION_SECONDS), field)
            self.assertTrue(self.tree.has(entry, p.STATE_ENABLED), field)

    def test_buttons_readouts_and_sliders_read_as_what_they_are(self):
        p = self.pyatspi
        # The two lowest ranges show only in place of the slider, below 10 Hz; the other six
        # and the waveforms are radio buttons in view, one range pressed.
        for name in RANGES[:6] + WAVEFORMS:
            button = self.tree.find(p.ROLE_RADIO_BUTTON, name)
            self.assertTrue(self.tree.has(button, p.STATE_SHOWING), name)
        self.assertEqual(self.checked(RANGES), ["1 kHz range"])

        readouts = {"Frequency": "1000.00 Hz", "Amplitude": "5.00 Vpp", "Offset": "0.00 V"}
        for name, value in readouts.items():
            self.assertEqual(self.readout(name), value)

        # The sliders in hertz and volts: 1 kHz at the top of the 100 Hz .. 1 kHz range, 5 Vpp
        # of 0.2 .. 10 V, no offset in -2.5 .. 2.5 V.
        sliders = {"Frequency within the range": (1000, 100, 1000),
                   "Amplitude": (5, 0.2, 10), "Offset": (0, -2.5, 2.5)}
        for name, (value, minimum, maximum) in sliders.items():
            reading = self.tree.find(p.ROLE_SLIDER, name).queryValue()
            self.assertAlmostEqual(reading.currentValue, value, msg=name)
            self.assertAlmostEqual(reading.minimumValue, minimum, msg=name)
            self.assertAlmostEqual(reading.maximumValue, maximum, msg=name)

        # Setting a slider's value moves it as a drag does: 8 V is position 20, and the readout
        # follows.
        self.tree.find(p.ROLE_SLIDER, "Amplitude").queryValue().currentValue = 8.0
        self.assertTrue(wait_for(lambda: self.readout("Amplitude") == "8.00 Vpp", ACTION_SECONDS))

    def test_a_readouts_press_opens_its_entry(self):
        p = self.pyatspi
        entry = self.tree.find(p.ROLE_TEXT, "Amplitude entry")
        self.assertFalse(self.tree.has(entry, p.STATE_SHOWING))
        self.tree.do(self.readout_node("Amplitude"), "press")
        self.assertTrue(wait_for(lambda: self.tree.has(entry, p.STATE_SHOWING), ACTION_SECONDS))
        self.assertEqual(entry.queryText().getText(0, -1), "5.00")

    def status(self):
        """The connection state: the label in the window's status bar with a description of its
        own; the notice beside it (where the SCPI server listens) is described by its text."""
        p = self.pyatspi
        bars = [node for node in self.tree.walk() if node.getRole() == p.ROLE_STATUS_BAR]
        self.assertEqual(len(bars), 1, "one status bar")
        labels = [node for node in self.tree.walk(bars[0])
                  if node.getRole() == p.ROLE_LABEL and node.description
                  and node.description != node.name]
        self.assertEqual(len(labels), 1, [node.name for node in labels])
        return labels[0]

    def test_the_connection_state_is_in_the_status_bar_and_its_changes_are_announced(self):
        state = self.status()
        self.assertEqual(state.name, "FGX01 connected")
        self.assertIn("Connected at", state.description)

        announced = []
        listener = self.atspi.EventListener.new(
            lambda event: announced.append(event.source.name if event.source else None))
        listener.register("object:property-change:accessible-name")
        self.addCleanup(listener.deregister, "object:property-change:accessible-name")
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        events = GLib.MainContext.default()

        def heard():
            while events.iteration(False):
                pass
            return "FGX01 disconnected" in announced

        # The registry tells the program of the new listener on its own time; a program that
        # does not know of it yet sends nothing.
        wait_for(lambda: heard() and False, LISTENER_SECONDS)
        # Pulled out: the next write fails, and the link notices.
        with open(self.program.capture + ".unplugged", "w"):
            pass
        self.tree.do(self.tree.find(self.pyatspi.ROLE_RADIO_BUTTON, "Sine"), "press")
        self.assertTrue(wait_for(heard, ACTION_SECONDS), f"announced: {announced}")
        self.assertEqual(self.status().name, "FGX01 disconnected")


if __name__ == "__main__":
    running_program.PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
