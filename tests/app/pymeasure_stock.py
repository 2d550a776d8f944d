"""pymeasure's stock Agilent 33220A class, unchanged, drives the running program as it would a
bench generator: what this generator has works, what it lacks gives a SCPI error within the
client's timeout and never hangs.

Usage: pymeasure_stock.py FGX01_PROGRAM
"""

from pymeasure.instruments.agilent import Agilent33220A
from pyvisa.constants import StatusCode
from pyvisa.errors import VisaIOError

import running_program
from running_program import frequency_report, is_frequency_report, is_level_report, last, \
    level_report

SLOW_REPLY_MS = 10000
# A query that fails has no reply (IEEE 488.2), so its read ends at this timeout.
FAILED_QUERY_MS = 1000


def nothing_or_timeout(action):
    """Runs a get or a set: a failed query may end in the client's timeout, and nothing else."""
    try:
        action()
    except VisaIOError as error:
        if error.error_code != StatusCode.error_timeout:
            raise


class StockBenchGenerator(running_program.ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.gen = Agilent33220A(self.program.resource, read_termination="\n",
                                 write_termination="\n", timeout=SLOW_REPLY_MS)
        self.addCleanup(self.gen.adapter.connection.close)

    def error_codes(self):
        return [int(float(error.split(":")[1])) for error in self.gen.check_errors()]

    def test_what_this_generator_has(self):
        gen = self.gen
        gen.shape = "SIN"
        gen.frequency = 2500
        gen.amplitude = 4
        gen.amplitude_unit = "VPP"
        gen.offset = 0.5
        gen.output = True
        self.assertEqual(gen.ask("*OPC?"), "1")
        reports = self.program.reports()
        self.assertEqual(last(reports, is_frequency_report), frequency_report(2500))
        # 0.5 V is code 152; 127 + 0.95 x 25 = 150.75 -> 151. 0.95 x 4 x 25.5 = 96.9 -> 97.
        self.assertEqual(last(reports, is_level_report), level_report(151, 97, 0, 1, 1))
        self.assertEqual(gen.shape, "SIN")
        self.assertEqual(gen.frequency, 2500)
        self.assertEqual(gen.amplitude, 4)
        self.assertEqual(gen.amplitude_unit, "VPP")
        self.assertAlmostEqual(gen.offset, 25 * 2.5 / 127, places=4)
        self.assertIs(gen.output, True)

        gen.offset = 0
        gen.voltage_high = 3
        self.assertAlmostEqual(gen.voltage_high, 3, delta=2.5 / 127 / 2)
        gen.voltage_low = -3
        self.assertAlmostEqual(gen.voltage_low, -3, delta=2.5 / 127 / 2)
        self.assertAlmostEqual(gen.voltage_high, 3, delta=2.5 / 127 / 2)
        self.assertAlmostEqual(gen.amplitude, 6, delta=2.5 / 127)

        gen.shape = "SQU"
        self.assertEqual(gen.shape, "SQU")
        gen.square_dutycycle = 50
        self.assertEqual(gen.square_dutycycle, 50)
        gen.write('FUNC:USER "sawtooth.lib"')
        gen.shape = "USER"
        self.assertEqual(gen.shape, "USER")
        self.assertEqual(gen.ask("*OPC?"), "1")
        self.assertEqual(last(self.program.reports(), is_level_report)[9], 7, "library waveform")

        gen.burst_state = False
        self.assertIs(gen.burst_state, False)
        gen.trigger_source = "IMM"
        self.assertEqual(gen.trigger_source, "IMM")
        gen.trigger_state = False
        self.assertIs(gen.trigger_state, False)
        gen.beeper_state = False
        self.assertIs(gen.beeper_state, False)
        gen.remote_local_state = "REM"
        gen.remote_local_state = "LOC"
        self.assertEqual(gen.check_errors(), [])

    def test_what_it_lacks_is_an_error(self):
        gen = self.gen
        gen.shape = "SIN"
        gen.output = True
        self.assertEqual(gen.check_errors(), [])

        def setter(name, value):
            return lambda: setattr(gen, name, value)

        def getter(name):
            return lambda: getattr(gen, name)

        cases = [(f"shape {shape}", setter("shape", shape), -224)
                 for shape in ("RAMP", "PULS", "NOIS", "DC")]
        for name, value in [("ramp_symmetry", 50), ("pulse_period", 1e-3),
                            ("pulse_hold", "WIDT"), ("pulse_width", 1e-4),
                            ("pulse_dutycycle", 20), ("pulse_transition", 1e-8),
                            ("burst_mode", "TRIG"), ("burst_ncycles", 10)]:
            cases.append((f"{name} = {value!r}", setter(name, value), -224))
            cases.append((name, getter(name), -224))
        cases += [
            ("burst_state = True", setter("burst_state", True), -224),
            ("trigger_source = BUS", setter("trigger_source", "BUS"), -224),
            ("trigger_source = EXT", setter("trigger_source", "EXT"), -224),
            ("trigger_state = True", setter("trigger_state", True), -224),
            ("beeper_state = True", setter("beeper_state", True), -224),
            ("beep()", gen.beep, -224),
            ("remote_local_state = RWL", setter("remote_local_state", "RWL"), -224),
            ("amplitude_unit = VRMS", setter("amplitude_unit", "VRMS"), -224),
            ("amplitude_unit = DBM", setter("amplitude_unit", "DBM"), -224),
            ("square_dutycycle = 30", setter("square_dutycycle", 30), -224),
            ("trigger()", gen.trigger, -211),
            ("frequency = 5e6", setter("frequency", 5e6), -222),
            ("amplitude = 0.05", setter("amplitude", 0.05), -222),
            ("offset = 4", setter("offset", 4), -222),
            ("offset = -4", setter("offset", -4), -222),
        ]
        for description, action, code in cases:
            with self.subTest(description):
                gen.adapter.connection.timeout = FAILED_QUERY_MS
                nothing_or_timeout(action)
                gen.adapter.connection.timeout = SLOW_REPLY_MS
                self.assertEqual(self.error_codes(), [code])

        self.assertEqual(gen.frequency, 1e6, "limited to the highest")
        self.assertEqual(gen.amplitude, 0.2, "limited to the lowest")
        self.assertEqual(gen.offset, -2.5, "limited to the lowest")
        self.assertEqual(gen.shape, "SIN", "what it lacks changes nothing")
        self.assertIs(gen.output, True)
        self.assertEqual(gen.burst_state, False)
        self.assertEqual(gen.trigger_source, "IMM")


if __name__ == "__main__":
    running_program.main()
