"""The pymeasure class shipped in tools/python drives the running program: every property is set,
read back and, for the generator's settings, found in the reports it sent.

Usage: pymeasure_fgx01.py FGX01_PROGRAM
"""
import os
import sys
import unittest

from pymeasure.adapters import FakeAdapter

import running_program
from running_program import (frequency_report, frequency_word, is_frequency_report,
                             is_level_report, last, level_report, word_of)

# The class as the source tree has it, ahead of any installed copy.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "python"))
from fgx01_pymeasure import FGX01  # noqa: E402

OFFSET_STEP = 2.5 / 127


def held_offset(volts):
    """The offset as the generator holds it, in whole steps of 2.5/127 V."""
    return round(volts / OFFSET_STEP) * OFFSET_STEP


class WhatTheClassSends(unittest.TestCase):
    """The commands themselves, without a program."""

    def setUp(self):
        self.gen = FGX01(FakeAdapter())

    def sent(self, name, value):
        setattr(self.gen, name, value)
        return self.gen.adapter.read()

    def test_commands(self):
        cases = [
            ("frequency", 123456.7, "FREQ 123456.7"),
            ("frequency", 0.044703483581543, "FREQ 0.044703483581543"),
            ("frequency", 1e6, "FREQ 1000000.0"),
            ("amplitude", 4.25, "VOLT 4.25"),
            ("offset", -1.23456789, "VOLT:OFFS -1.23456789"),
            ("shape", "triangle", "FUNC TRI"),
            ("shape", "user", "FUNC USER"),
            ("output", True, "OUTP 1"),
            ("sweep_enabled", False, "SWE:STAT 0"),
            ("sweep_start", 1234.5678, "FREQ:STAR 1234.5678"),
            ("sweep_time", 12.5, "SWE:TIME 12.5"),
            ("sweep_spacing", "logarithmic", "SWE:SPAC LOG"),
            ("sweep_hold", True, "SWE:HOLD 1"),
            ("library_file", 'say "hi".lib', 'FUNC:USER "say ""hi"".lib"'),
        ]
        for name, value, command in cases:
            with self.subTest(name=name, value=value):
                self.assertEqual(self.sent(name, value), command)

    def test_values_beyond_the_generator_are_refused(self):
        cases = [("frequency", 0.04), ("frequency", 1.1e6), ("amplitude", 0.1),
                 ("amplitude", 20), ("offset", 2.6), ("offset", -2.6), ("sweep_start", 0.5),
                 ("sweep_stop", 2e6), ("sweep_time", 0.5), ("sweep_time", 100001),
                 ("shape", "sweep"), ("shape", "ramp"), ("sweep_spacing", "LIN"),
                 ("output", 2), ("voltage_high", 8), ("voltage_low", -8)]
        for name, value in cases:
            with self.subTest(name=name, value=value), self.assertRaises(ValueError):
                setattr(self.gen, name, value)
        for number in (0, 10):
            with self.subTest(preset=number), self.assertRaises(ValueError):
                self.gen.save_preset(number)
        self.assertEqual(self.gen.adapter.read(), "", "nothing sent")

    def test_presets(self):
        self.gen.save_preset(3)
        self.assertEqual(self.gen.adapter.read(), "*SAV 3")
        self.gen.recall_preset(9)
        self.assertEqual(self.gen.adapter.read(), "*RCL 9")


class TheClassDrivesTheProgram(running_program.ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.gen = FGX01(self.program.resource)
        self.addCleanup(self.gen.adapter.connection.close)
        # A slow machine may need more than the default 2 s for a reply.
        self.gen.adapter.connection.timeout = 10000

    def last_sent(self):
        """The last frequency report and the last level report."""
        self.assertEqual(self.gen.complete, 1)
        reports = self.program.reports()
        return last(reports, is_frequency_report), last(reports, is_level_report)

    def test_settings_reach_the_generator(self):
        # Amplitude byte: 0.95 x Vpp x 255 / 10 (the gain trims in the middle), less
        # nearest(3 - Vpp) below 60. Offset byte: code 127 + nearest(V x 127 / 2.5), 0.95 x the
        # codes beyond 0 V.
        steps = [
            # settings in order, frequency sent, level packet
            ([("shape", "sine"), ("frequency", 1234.5678), ("amplitude", 3), ("offset", 1),
              ("output", True)],
             "1234.5678", level_report(175, 73, 0, 1, 1)),  # 72.68 -> 73; 178 -> 175.45 -> 175
            ([("frequency", 123456.7)], "123456.7", level_report(175, 73, 0, 1, 1)),
            ([("frequency", 7000), ("shape", "square")], "7000", level_report(175, 73, 0, 1, 2)),
            ([("shape", "triangle"), ("amplitude", 4)], "7000", level_report(175, 97, 0, 1, 3)),
            ([("amplitude", 1)], "7000", level_report(175, 22, 0, 1, 3)),  # 24.2 -> 24, less 2
            ([("offset", -1)], "7000", level_report(79, 22, 0, 1, 3)),  # 76 -> 78.65 -> 79
            ([("output", False)], "7000", level_report(79, 22, 0, 0, 3)),
        ]
        expected = {}
        for settings, hertz, level in steps:
            for name, value in settings:
                setattr(self.gen, name, value)
                expected[name] = value
            with self.subTest(settings=settings):
                sent_frequency, sent_level = self.last_sent()
                self.assertEqual(sent_frequency, frequency_report(hertz))
                self.assertEqual(sent_level, level)
                self.assertEqual(self.gen.shape, expected["shape"])
                self.assertEqual(self.gen.frequency, expected["frequency"])
                self.assertEqual(self.gen.amplitude, expected["amplitude"])
                self.assertAlmostEqual(self.gen.offset, held_offset(expected["offset"]), places=4)
                self.assertIs(self.gen.output, expected["output"])
        self.assertEqual(self.gen.check_errors(), [])

    def test_high_and_low_levels(self):
        self.gen.shape = "sine"
        self.gen.amplitude = 4
        self.gen.offset = 0
        self.gen.output = True
        self.assertEqual((self.gen.voltage_high, self.gen.voltage_low), (2, -2))
        for name, value, kept in [("voltage_low", -3, "voltage_high"),
                                  ("voltage_high", 1, "voltage_low"),
                                  ("voltage_high", 4.5, "voltage_low")]:
            before = getattr(self.gen, kept)
            setattr(self.gen, name, value)
            with self.subTest(name=name, value=value):
                high, low = self.gen.voltage_high, self.gen.voltage_low
                amplitude, offset = self.gen.amplitude, self.gen.offset
                # The other level stays, up to the offset's step.
                self.assertLessEqual(abs(getattr(self.gen, name) - value), OFFSET_STEP / 2)
                self.assertLessEqual(abs(getattr(self.gen, kept) - before), OFFSET_STEP / 2)
                self.assertAlmostEqual(amplitude, abs(value - before), delta=OFFSET_STEP)
                self.assertAlmostEqual(offset, held_offset((value + before) / 2), places=4)
                self.assertAlmostEqual(high, offset + amplitude / 2, places=4)
                self.assertAlmostEqual(low, offset - amplitude / 2, places=4)
        self.assertEqual(self.gen.check_errors(), [])

    def test_sweep(self):
        self.gen.shape = "sine"
        self.gen.output = True
        self.gen.sweep_start = 10000
        self.gen.sweep_stop = 1000.5
        self.gen.sweep_time = 10
        self.gen.sweep_spacing = "logarithmic"
        self.gen.sweep_enabled = True
        sent_frequency, sent_level = self.last_sent()
        self.assertEqual(sent_level, level_report(127, 121, 1, 1, 6))
        self.assertEqual(word_of(sent_frequency), frequency_word(10000), "from the start")
        self.assertEqual(self.gen.shape, "sweep")
        self.assertIs(self.gen.sweep_enabled, True)
        self.assertEqual(self.gen.sweep_start, 10000)
        self.assertEqual(self.gen.sweep_stop, 1000.5)
        self.assertEqual(self.gen.sweep_time, 10)
        self.assertEqual(self.gen.sweep_spacing, "logarithmic")

        self.gen.sweep_hold = True
        self.assertIs(self.gen.sweep_hold, True)
        self.gen.sweep_hold = False
        self.assertIs(self.gen.sweep_hold, False)
        self.gen.sweep_spacing = "linear"
        self.assertEqual(self.gen.sweep_spacing, "linear")

        # Leaving the sweep switches the output off, as the panel's Sweep button does.
        self.gen.sweep_enabled = False
        _, sent_level = self.last_sent()
        self.assertEqual(sent_level[8], 0, "output off")
        self.assertIs(self.gen.sweep_enabled, False)
        self.assertIs(self.gen.output, False)
        self.assertEqual(self.gen.shape, "sine")
        self.gen.output = True
        self.assertEqual(self.last_sent(),
                         (frequency_report(1000), level_report(127, 121, 0, 1, 1)))
        self.assertEqual(self.gen.check_errors(), [])

    def test_presets(self):
        self.gen.shape = "triangle"
        self.gen.frequency = 2500
        self.gen.amplitude = 4
        self.gen.offset = 0
        self.gen.output = True
        self.gen.save_preset(4)
        self.gen.shape = "sine"
        self.gen.frequency = 5000
        self.gen.amplitude = 2
        self.gen.recall_preset(4)
        _, sent_level = self.last_sent()
        self.assertEqual(sent_level[8], 0, "recalled with the output off")
        self.assertIs(self.gen.output, False)
        self.assertEqual(self.gen.shape, "triangle")
        self.assertEqual(self.gen.frequency, 2500)
        self.assertEqual(self.gen.amplitude, 4)
        self.gen.output = True
        self.assertEqual(self.last_sent(),
                         (frequency_report(2500), level_report(127, 97, 0, 1, 3)))
        self.assertEqual(self.gen.check_errors(), [])
        self.gen.write("*RCL 10")
        self.assertEqual([code for code, _ in self.gen.check_errors()], [-222])

    def test_library_file(self):
        self.gen.library_file = "sawtooth.lib"  # from the program's lib folder
        self.assertEqual(self.gen.library_file, "sawtooth.lib")
        self.gen.shape = "user"
        self.gen.amplitude = 4
        self.gen.offset = 0
        self.gen.output = True
        _, sent_level = self.last_sent()
        # No gain trim for a library waveform: 4 x 255 / 10 = 102.
        self.assertEqual(sent_level, level_report(127, 102, 0, 1, 7))
        self.assertEqual(self.gen.shape, "user")
        self.assertEqual(self.gen.check_errors(), [])

    def test_a_value_beyond_the_limit_is_limited_and_reported(self):
        self.gen.shape = "sine"
        self.gen.output = True
        self.gen.write("VOLT 20")  # past the class's own check
        errors = self.gen.check_errors()
        self.assertEqual([code for code, _ in errors], [-222], errors)
        self.assertEqual(self.gen.amplitude, 10)
        _, sent_level = self.last_sent()
        self.assertEqual(sent_level[5], 242, "0.95 x 10 x 255 / 10 = 242.25")
        self.assertEqual(self.gen.check_errors(), [])

    def test_identification(self):
        self.assertRegex(self.gen.id, r"^Brastel,FGX01,reports,[0-9.]+$")


if __name__ == "__main__":
    running_program.main()
