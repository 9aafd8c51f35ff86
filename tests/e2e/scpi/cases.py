"""The SCPI server end to end, with the clients labs use: one case per run,
`cases.py VELKOR CASE`, in a fresh directory. Exit status 0 when it holds."""
import csv
import os
import random
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velkor_scpi import REPLY_S, Velkor, check, errors, fail, version  # noqa: E402

BINARY = sys.argv[1]


def idn_pyvisa():
    v = Velkor(BINARY)
    inst = v.visa()
    idn = inst.query("*IDN?")
    check(idn == "MORLESK,VELKOR,0," + version(BINARY), idn)
    check(len(idn.split(",")) == 4, idn)
    check(inst.query("SYST:VERS?") == "1999.0", "SYST:VERS?")
    inst.close()
    v.stop()


def idn_lxi():
    v = Velkor(BINARY)
    r = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-p", str(v.port), "-r", "-t", str(REPLY_S), "*IDN?"],
                       capture_output=True, text=True, timeout=REPLY_S * 2)
    check(r.returncode == 0, "lxi: %d %s %s" % (r.returncode, r.stdout, r.stderr))
    check(r.stdout.strip() == "MORLESK,VELKOR,0," + version(BINARY), repr(r.stdout))
    v.stop()


def config_bits(vcd):
    """The configuration line as each request line falls, from the VCD."""
    names, bits, cfgbit = {}, "", "x"
    for line in vcd.splitlines():
        tok = line.split()
        if not tok:
            continue
        if tok[0] == "$var":
            names[tok[3]] = tok[4]
        elif len(tok[0]) >= 2 and tok[0][0] in "01xz" and tok[0][1:] in names:
            name, value = names[tok[0][1:]], tok[0][0]
            if name == "cfgbit":
                cfgbit = value
            if name == "req" and value == "0":
                bits += cfgbit
    return bits


def period_on_the_wire():
    v = Velkor(BINARY, "--wire-trace", "trace.vcd")
    inst = v.visa()
    check(inst.query("ACQ:PER 60;*OPC?") == "1", "ACQ:PER 60")
    check(float(inst.query("ACQ:PER?")) == 60, "ACQ:PER?")
    check(errors(inst) == [], "errors")
    inst.close()
    v.stop()
    # The word 267 - 60 = 207, least significant bit first.
    with open("trace.vcd") as f:
        bits = config_bits(f.read())
    check(bits == "11110011", "configuration bits on the wire: %r" % bits)


def trigger_read_back():
    v = Velkor(BINARY)
    inst = v.visa()
    inst.write("TRIG:LEV 0.5;SLOP NEG")
    check(inst.query("TRIG:LEV?;SLOP?") == "5.000000E-01;NEG", "read back")
    inst.write("TRIG:POS 2;:ACQ:MODE NORM;:TRIG:LEV -125mV")
    got = inst.query("TRIG:POS?;LEV?;:ACQ:MODE?")
    check(got == "2.000000E+00;-1.250000E-01;NORM", got)
    check(errors(inst) == [], "errors")
    inst.close()
    v.stop()


def frame_as_saved():
    os.mkdir("frames")
    v = Velkor(BINARY, "--signal", "sine,freq=50,amp=1", "--save", "frames")
    inst = v.visa()
    check(inst.query("DIG;*OPC?") == "1", "DIG")
    codes = inst.query_binary_values("WAV:DATA?", datatype="B", container=bytes, header_fmt="ieee",
                                     expect_termination=True)
    check(len(codes) == 640, "640 codes, not %d" % len(codes))
    pre = [float(x) for x in inst.query("WAV:PRE?").split(",")]
    inst.write("WAV:FORM ASC")
    volts = [float(x) for x in inst.query("WAV:DATA?").split(",")]
    check(errors(inst) == [], "errors")
    inst.close()
    v.stop()
    with open("frames/scope-0001.csv") as f:
        rows = list(csv.DictReader(f))
    check([int(r["code"]) for r in rows] == list(codes), "WAV:DATA? is not the saved frame's codes")
    fmt, _, points, _, xinc, xorig, xref, yinc, yorig, yref = pre
    check(points == 640, "points")
    for i, r in enumerate(rows):
        v_pre = (codes[i] - yref) * yinc + yorig
        check(abs(v_pre - float(r["volts"])) < 1e-6, "row %d: %g V by the preamble, %s in the CSV" % (i, v_pre, r["volts"]))
        check(abs(volts[i] - float(r["volts"])) < 1e-6, "row %d: %g V in ASCii, %s in the CSV" % (i, volts[i], r["volts"]))
        t_pre = ((i - xref) * xinc + xorig) * 1e6
        check(abs(t_pre - float(r["time_us"])) < 1e-3, "row %d: %g us by the preamble, %s in the CSV" % (i, t_pre, r["time_us"]))


def frequency():
    v = Velkor(BINARY, "--signal", "sine,freq=50,amp=1")
    inst = v.visa()
    inst.write("ACQ:PER 267")  # 171 ms a trace: eight periods of 50 Hz
    check(inst.query("DIG;*OPC?") == "1", "DIG")
    f = float(inst.query("MEAS:FREQ?"))
    check(abs(f - 50) <= 0.5, "MEAS:FREQ? %g" % f)
    vpp = float(inst.query("MEAS:VPP?"))
    check(abs(vpp - 2) < 0.1, "MEAS:VPP? %g" % vpp)
    check(errors(inst) == [], "errors")
    inst.close()
    v.stop()


def voltmeter():
    v = Velkor(BINARY, "--signal", "dc,offset=0.5")
    inst = v.visa()
    one_code = 2.4 / 128
    for q in ("MEAS:VOLT:DC?", "READ?", "FETC?"):
        volts = float(inst.query(q))
        check(abs(volts - 0.5) <= one_code, "%s %g" % (q, volts))
    check(float(inst.query("RANG?")) == 2.4, "RANG?")
    check(errors(inst) == [], "errors")
    inst.close()
    v.stop()


def each_error():
    v = Velkor(BINARY)
    c = v.raw()
    table = [
        ("*IDN", -100), ("ACQ:MODE,CONT", -102), ("FOO:BAR 1", -113), ("ACQ:PER 50", -222),
        ("ACQ:MODE FAST", -224), ("X" * 100000, -223),
    ]
    for cmd, code in table:
        c.send(cmd + "\n")
        got = c.ask("SYST:ERR?")
        check(got.startswith("%d," % code), "%s...: %s" % (cmd[:20], got))
        check(c.ask("SYST:ERR?") == '0,"No error"', "one error for " + cmd[:20])
    # Errors set their class in the event status register: a command error.
    c.send("FOO\n")
    check(int(c.ask("*ESR?")) & 0x20, "CME")
    c.send("*CLS\n")
    # The queue holds 16; past that its last entry says it overflowed.
    for i in range(20):
        c.send("FOO%d\n" % i)
    check(c.ask("SYST:ERR:COUN?") == "16", "count")
    got = errors(c)
    check(len(got) == 16 and got[-1] == '-350,"Queue overflow"', repr(got))
    check(all(e.startswith("-113,") for e in got[:-1]), repr(got))
    c.close()
    v.stop()


def four_clients():
    v = Velkor(BINARY, "--signal", "sine,freq=50,amp=1")
    failures = []

    def client(n):
        try:
            inst = v.visa()
            for _ in range(5):
                check(inst.query("*IDN?").startswith("MORLESK,VELKOR,0,"), "IDN")
                check(inst.query("DIG;*OPC?") == "1", "DIG")
                codes = inst.query_binary_values("WAV:DATA?", datatype="B", container=bytes)
                check(len(codes) == 640, "codes")
                inst.write("FOO%d" % n)  # an error in this client's own queue only
                check(inst.query("SYST:ERR?").startswith("-113,\"Undefined header;FOO%d" % n), "own error")
            inst.close()
        except BaseException as e:  # noqa: B902
            failures.append("client %d: %r" % (n, e))

    threads = [threading.Thread(target=client, args=(n,)) for n in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check(not failures, "; ".join(failures))
    v.stop()


def dig_seconds(inst):
    t0 = time.monotonic()
    check(inst.query("DIG;*OPC?") == "1", "DIG")
    return time.monotonic() - t0


def client_that_never_reads():
    v = Velkor(BINARY, "--signal", "sine,freq=50,amp=1")
    inst = v.visa()
    before = sorted(dig_seconds(inst) for _ in range(5))[2]
    # One client asks and never reads; another floods and never reads.
    slow = v.raw()
    flood = v.raw()
    flood.sock.setblocking(False)
    during = []
    start = time.monotonic()
    flooded = 0
    dropped = False
    while time.monotonic() - start < 60:
        slow.send("WAV:DATA?\n")
        try:
            while True:
                flooded += flood.sock.send(b"WAV:FORM ASC;DATA?\n" * 100)
        except BlockingIOError:
            pass
        except (BrokenPipeError, ConnectionResetError):
            dropped = True
        during.append(dig_seconds(inst))
        time.sleep(1)
    check(dropped, "the client that floods and never reads was never dropped (%d bytes sent)" % flooded)
    median = sorted(during)[len(during) // 2]
    # Loosely: the passes keep their pace while the clients hang.
    check(median < before * 3 + 1, "a trace took %.2f s with a client that never reads, %.2f s before" % (median, before))
    check(inst.query("*IDN?").startswith("MORLESK"), "still answering")
    inst.close()
    v.stop()


def abuse():
    v = Velkor(BINARY)
    # Ten megabytes in one line, then a command.
    c = v.raw()
    c.send(b"A" * (10 * 1024 * 1024) + b"\n*IDN?\n")
    check(c.line().startswith("MORLESK,VELKOR"), "after 10 MB")
    got = errors(c)
    check(got == ['-223,"Too much data;a line of 65536 bytes or more"'], repr(got))
    c.close()
    # Random bytes, then a command on a line of its own.
    rnd = random.Random(32)
    c = v.raw()
    c.send(bytes(rnd.randrange(256) for _ in range(1024 * 1024)) + b"\n*CLS;*IDN?\n")
    check(c.line().endswith("MORLESK,VELKOR,0," + version(BINARY)), "after random bytes")
    c.close()
    # A client gone mid-block, its connection reset.
    c = v.raw()
    c.send("DIG;:WAV:DATA?;DATA?;DATA?\n")
    c.sock.recv(3)
    c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    c.close()
    c = v.raw()
    check(c.ask("*IDN?").startswith("MORLESK"), "after a reset client")
    c.close()
    v.stop()


def sigterm_with_clients():
    v = Velkor(BINARY, "--signal", "sine,freq=50,amp=1", "--mode", "norm", "--trigger", "2,+,4")
    a, b = v.raw(), v.raw()
    check(a.ask("*IDN?").startswith("MORLESK"), "a")
    # b waits for a trace that never triggers (2 V on a 1 V sine).
    b.send("DIG;*OPC?\n")
    time.sleep(1)
    v.stop(143)
    for c in (a, b):
        c.sock.settimeout(REPLY_S)
        got = c.sock.recv(100)
        check(got == b"", "the socket was not closed: %r" % got)


def docs_ci_capture():
    """The CI capture of docs/scpi.md, run as it stands there."""
    import re
    doc = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../docs/scpi.md")).read()
    block = re.search(r"## A capture in CI.*?```sh\n(.*?)```", doc, re.S).group(1)
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(BINARY)) + ":" + os.environ["PATH"])
    r = subprocess.run(["bash", "-e", "-c", block], env=env, capture_output=True, text=True, timeout=REPLY_S * 4)
    check(r.returncode == 0, "status %d: %s %s" % (r.returncode, r.stdout, r.stderr))
    check(r.stdout.startswith("frequency "), r.stdout)
    check(os.path.exists("frames/scope-0001.csv"), "the frame DIG took")


CASES = {f.__name__: f for f in (idn_pyvisa, idn_lxi, period_on_the_wire, trigger_read_back, frame_as_saved,
                                 frequency, voltmeter, each_error, four_clients, client_that_never_reads, abuse,
                                 sigterm_with_clients, docs_ci_capture)}

if __name__ == "__main__":
    CASES[sys.argv[2]]()
