"""pymeasure instrument for the FGX01 function generator, through fgx01's SCPI server.

    from fgx01_pymeasure import FGX01

    gen = FGX01("TCPIP::127.0.0.1::5025::SOCKET")   # fgx01 --scpi
    gen.shape = "sine"
    gen.frequency = 1500
    gen.amplitude = 4
    gen.output = True
    assert gen.check_errors() == []
"""
from pymeasure.instruments import Instrument
from pymeasure.instruments.validators import strict_discrete_set, strict_range

BOOLEAN = {True: 1, False: 0}
SHAPES = {"sine": "SIN", "square": "SQU", "triangle": "TRI", "user": "USER", "sweep": "SWE"}
SPACINGS = {"linear": "LIN", "logarithmic": "LOG"}
# The lowest frequency is one step of the generator's frequency word, 12 MHz / 2^28.
FREQUENCY_LIMITS = (0.044703483581543, 1e6)
SWEEP_FREQUENCY_LIMITS = (1, 1e6)


def exact(value):
    """The shortest decimal that reads back as the same float; "%g" would keep only 6 digits."""
    return repr(float(value))


def settable_shape(value, values):
    """A waveform that FUNC takes: the sweep is switched with sweep_enabled."""
    if value == "sweep":
        raise ValueError("the sweep is switched on with sweep_enabled, not with shape")
    return strict_discrete_set(value, values)


def quoted(name):
    """A SCPI string: quotes inside the name are doubled."""
    return str(name).replace('"', '""')


def unquoted(reply):
    """The name inside a quoted SCPI string reply."""
    reply = reply.strip()
    if len(reply) >= 2 and reply[0] == reply[-1] and reply[0] in "\"'":
        return reply[1:-1].replace(reply[0] * 2, reply[0])
    return reply


def preset_number(number):
    return strict_discrete_set(number, range(1, 10))


class FGX01(Instrument):
    """The FGX01 function generator behind fgx01's SCPI server (``fgx01 --scpi``).

    Values beyond the generator's limits are refused here; those that reach it anyway (through
    ``write``) are limited by it and queued as error -222, which ``check_errors`` returns.
    """

    def __init__(self, adapter, name="FGX01 function generator", **kwargs):
        kwargs.setdefault("read_termination", "\n")
        kwargs.setdefault("write_termination", "\n")
        # includeSCPI would put *STB? and *OPC? on the instance as bare property objects;
        # this class has its own.
        super().__init__(adapter, name, includeSCPI=False, **kwargs)

    id = Instrument.measurement(
        "*IDN?", """The identification: maker, model, serial number, program version.""",
        separator="\n", cast=str)

    complete = Instrument.measurement(
        "*OPC?", """1 once every earlier command has run and its reports reached the generator.""",
        cast=int)

    shape = Instrument.control(
        "FUNC?", "FUNC %s",
        """The waveform: "sine", "square", "triangle" or "user" (the library file); reads
        "sweep" while the sweep runs.""",
        validator=settable_shape, values=SHAPES, map_values=True, cast=str)

    frequency = Instrument.control(
        "FREQ?", "FREQ %s",
        """Frequency in Hz, 0.044703483581543 to 1e6 (1e5 for the square).""",
        validator=strict_range, values=FREQUENCY_LIMITS, set_process=exact)

    amplitude = Instrument.control(
        "VOLT?", "VOLT %s",
        """Amplitude in Vpp, 0.2 to 10.""",
        validator=strict_range, values=(0.2, 10), set_process=exact)

    offset = Instrument.control(
        "VOLT:OFFS?", "VOLT:OFFS %s",
        """Offset in V, -2.5 to 2.5; held in the generator's steps of 2.5/127 V.""",
        validator=strict_range, values=(-2.5, 2.5), set_process=exact)

    voltage_high = Instrument.control(
        "VOLT:HIGH?", "VOLT:HIGH %s",
        """High level in V, offset + amplitude / 2; setting it keeps the low level.""",
        validator=strict_range, values=(-2.4, 7.5), set_process=exact)

    voltage_low = Instrument.control(
        "VOLT:LOW?", "VOLT:LOW %s",
        """Low level in V, offset - amplitude / 2; setting it keeps the high level.""",
        validator=strict_range, values=(-7.5, 2.4), set_process=exact)

    output = Instrument.control(
        "OUTP?", "OUTP %d",
        """Output on (True) or off (False).""",
        validator=strict_discrete_set, values=BOOLEAN, map_values=True)

    sweep_enabled = Instrument.control(
        "SWE:STAT?", "SWE:STAT %d",
        """Sweep running (True) or not (False); switching it on reads the sweep values.""",
        validator=strict_discrete_set, values=BOOLEAN, map_values=True)

    sweep_start = Instrument.control(
        "FREQ:STAR?", "FREQ:STAR %s",
        """Sweep start frequency in Hz, 1 to 1e6.""",
        validator=strict_range, values=SWEEP_FREQUENCY_LIMITS, set_process=exact)

    sweep_stop = Instrument.control(
        "FREQ:STOP?", "FREQ:STOP %s",
        """Sweep stop frequency in Hz, 1 to 1e6.""",
        validator=strict_range, values=SWEEP_FREQUENCY_LIMITS, set_process=exact)

    sweep_time = Instrument.control(
        "SWE:TIME?", "SWE:TIME %s",
        """Sweep time in s, 1 to 100000.""",
        validator=strict_range, values=(1, 100000), set_process=exact)

    sweep_spacing = Instrument.control(
        "SWE:SPAC?", "SWE:SPAC %s",
        """Sweep spacing: "linear" or "logarithmic".""",
        validator=strict_discrete_set, values=SPACINGS, map_values=True, cast=str)

    sweep_hold = Instrument.control(
        "SWE:HOLD?", "SWE:HOLD %d",
        """Running sweep held (True) or going on (False).""",
        validator=strict_discrete_set, values=BOOLEAN, map_values=True)

    library_file = Instrument.control(
        "FUNC:USER?", 'FUNC:USER "%s"',
        """Library waveform file of the "user" shape; a name without folder is looked up in
        the program's lib folder.""",
        set_process=quoted, get_process=unquoted, separator="\n", cast=str)

    def save_preset(self, number):
        """Stores the whole front panel in preset 1..9."""
        self.write("*SAV %d" % preset_number(number))

    def recall_preset(self, number):
        """Recalls preset 1..9; the output is off afterwards."""
        self.write("*RCL %d" % preset_number(number))

    def check_errors(self):
        """Reads the error queue until it is empty: a list of (code, message), oldest first."""
        errors = []
        while True:
            code, _, message = self.ask("SYST:ERR?").strip().partition(",")
            if int(code) == 0:
                return errors
            errors.append((int(code), unquoted(message)))
