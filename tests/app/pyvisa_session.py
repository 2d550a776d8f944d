"""A lab script's session with fgx01 over SCPI, through PyVISA and pyvisa-py.

Usage: pyvisa_session.py PORT
"""
import sys

import pyvisa


def main():
    port = int(sys.argv[1])
    rm = pyvisa.ResourceManager("@py")
    gen = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                           read_termination="\n", write_termination="\n", timeout=10000)
    print(gen.query("*IDN?"))
    gen.write("FUNC SIN;FREQ 7 KHZ;VOLT 4;VOLT:OFFS 0.5;OUTP ON")
    assert gen.query("*OPC?") == "1"
    error = gen.query("SYST:ERR?")
    assert error == '0,"No error"', error
    frequency = float(gen.query("FREQ?"))
    assert frequency == 7000.0, frequency
    applied = gen.query("APPL?")
    # The offset as the generator holds it: code 152, (152 - 127) x 2.5 / 127 V.
    assert applied == '"SIN +7.00000000E+03,+4.0000E+00,+4.9213E-01"', applied
    gen.write("FREQ 2 MHZ")
    error = gen.query("SYST:ERR?")
    assert error.startswith("-222,"), error
    gen.write("FREQ 7000")
    assert gen.query("*OPC?") == "1"
    gen.close()
    rm.close()


if __name__ == "__main__":
    main()
