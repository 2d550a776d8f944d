"""A lab script sets output limits on the real program through PyVISA and pyvisa-py: a setting
beyond them reaches the generator cut, the error queue says so, and under the strict switch it is
refused and nothing is sent.

    scpi_output_limits.py FGX01_PROGRAM
"""
import pyvisa

import running_program
from running_program import is_level_report, last, level_report, wait_for

# 2 Vpp of sine about 0 V: amplitude byte 0.95 x 2 x 255 / 10 = 48.45 -> 48, less nearest(3 - 2)
# below 60 -> 47; offset code 127 is 0 V and its byte 127.
SINE_2VPP_AT_0V = level_report(127, 47, 0, 1, 1)
CUT_BY_HIGH = '-222,"Data out of range - amplitude cut to 2.00 Vpp by the high limit +1.00 V"'


class OutputLimitsOverPyvisa(running_program.ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.manager = pyvisa.ResourceManager("@py")
        self.addCleanup(self.manager.close)
        self.gen = self.manager.open_resource(self.program.resource, read_termination="\n",
                                              write_termination="\n", timeout=10000)
        self.addCleanup(self.gen.close)

    def settle(self, message):
        self.gen.write(message)
        self.assertEqual(self.gen.query("*OPC?"), "1")

    def errors(self):
        found = []
        while (error := self.gen.query("SYST:ERR?")) != '0,"No error"':
            found.append(error)
        return found

    def last_level(self):
        return last(self.program.reports(), is_level_report)

    def test_a_setting_beyond_the_limits_is_cut_and_said(self):
        self.settle("FUNC SIN;OUTP ON")
        self.settle("VOLT:LIM:HIGH 1;LOW -1;STAT ON")
        # The 5 Vpp the output had is cut at once.
        self.assertEqual(self.errors(), [CUT_BY_HIGH])
        self.assertEqual(self.gen.query("VOLT:LIM:HIGH?;LOW?;STAT?"),
                         "+1.0000E+00;-1.0000E+00;1")
        self.assertTrue(wait_for(lambda: self.last_level() == SINE_2VPP_AT_0V),
                        self.last_level())
        self.settle("VOLT 20")
        self.assertEqual(self.errors(),
                         ['-222,"Data out of range - limited to 10 Vpp"', CUT_BY_HIGH])
        self.assertEqual(self.gen.query("VOLT?"), "+2.0000E+00")
        self.assertEqual(self.last_level(), SINE_2VPP_AT_0V)

    def test_limits_that_contradict_each_other_change_nothing(self):
        self.settle("VOLT:LIM:HIGH 1")
        self.settle("VOLT:LIM:LOW 2")
        self.assertEqual(self.errors(), [
            '-221,"Settings conflict - the high limit must be at least 0.2 V above the low '
            'limit"'])
        self.assertEqual(self.gen.query("VOLT:LIM:HIGH?;LOW?"), "+1.0000E+00;-7.5000E+00")

    def test_strict_limits_refuse_and_send_nothing(self):
        self.settle("FUNC SIN;OUTP ON;:VOLT 2")
        self.settle("VOLT:LIM:HIGH 1;LOW -1;STAT ON;:SYST:LIM:STR ON")
        self.assertEqual(self.errors(), [])
        self.assertEqual(self.gen.query("SYST:LIM:STR?"), "1")
        sent = len(self.program.reports())
        self.settle("VOLT 20")
        self.settle("VOLT 5")
        self.assertEqual(self.errors(), [
            '-222,"Data out of range - beyond the generator\'s range 0.2 to 10 Vpp"',
            '-222,"Data out of range - beyond the high limit +1.00 V"'])
        self.assertEqual(len(self.program.reports()), sent, "nothing sent")
        self.assertEqual(self.gen.query("VOLT?"), "+2.0000E+00")
        self.assertEqual(self.last_level(), SINE_2VPP_AT_0V)


if __name__ == "__main__":
    running_program.main()
