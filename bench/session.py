#!/usr/bin/env python3
"""The real velkor on a pseudo-terminal, used as a person uses it, measured
from outside: the wall-clock period of the oscilloscope's passes (one burst of
terminal output per pass), the share of a core each screen takes, how far the
platform clock stands from the wall clock, and the peak memory of a session.

    bench/session.py passes  BINARY          pass period at 60, 100 and 267 us
    bench/session.py cpu     BINARY          share of a core in every screen
    bench/session.py lag     BINARY [SECS]   platform clock - wall clock in scope
    bench/session.py session BINARY          peak RSS of menu, DVM 2 s, scope 5 s, F10

Figures go to standard output; nothing is asserted.
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = {
    "F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F6": "\x1b[17~", "F7": "\x1b[18~",
    "F9": "\x1b[20~", "F10": "\x1b[21~", "Enter": "\r", "Esc": "\x1b",
}
# What the real unit takes for one CONTINOUS pass, in ms, at these periods.
REAL_PASS_MS = {60: 240.0, 100: 266.0, 267: 373.0}


class Run:
    """velkor in an 80 x 25 terminal of its own, in a fresh directory."""

    def __init__(self, binary, args=(), cols=80, rows=25):
        self.dir = tempfile.mkdtemp(prefix="velkor-session-")
        with open(os.path.join(self.dir, "VELKOR.CFG"), "w") as f:
            f.write("278\n")
        self.binary = os.path.abspath(binary)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.proc = subprocess.Popen([self.binary, *args], stdin=slave, stdout=slave, stderr=slave,
                                     cwd=self.dir, env=env, start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.fd = master
        self.out = bytearray()
        self.bursts = []  # (start, end, bytes) of each burst of output
        self.rusage = None
        self.wiring = None

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            self.out += data
            # Output less than 20 ms apart belongs to one present.
            if self.bursts and now - self.bursts[-1][1] < 0.020:
                s, _, n = self.bursts[-1]
                self.bursts[-1] = (s, now, n + len(data))
            else:
                self.bursts.append((now, now, len(data)))

    def wait_for(self, text, seconds=10):
        end = time.monotonic() + seconds
        while text.encode() not in self.out:
            if time.monotonic() > end:
                raise SystemExit(f"velkor never showed {text!r}")
            self.read_for(0.02)

    def send(self, *keys, gap=0.15):
        for k in keys:
            os.write(self.fd, KEYS.get(k, k).encode())
            self.read_for(gap)

    def cpu_s(self):
        """Time velkor has spent on a processor so far (the scheduler's count)."""
        with open(f"/proc/{self.proc.pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9

    def peak_kib(self):
        """velkor's peak resident set so far (since its exec: the forked
        interpreter before it does not count, as it would in ru_maxrss)."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise SystemExit("no VmHWM")

    def cpu_share(self, seconds):
        """Share of one core taken over the next seconds, the terminal read meanwhile."""
        c0, t0 = self.cpu_s(), time.monotonic()
        self.read_for(seconds)
        return (self.cpu_s() - c0) / (time.monotonic() - t0)

    def lag_us(self):
        """Platform clock minus wall clock, read from velkor's memory; its
        Clock is the first member of the wiring's Pc: mode, wall, origin_ns,
        now_us."""
        if self.wiring is None:
            self.wiring = wiring_address(self.binary, self.proc.pid)
        addr = self.wiring
        with open(f"/proc/{self.proc.pid}/mem", "rb") as m:
            m.seek(addr)
            wall_ns = time.monotonic_ns()
            raw = m.read(32)
        mode, _wall, origin_ns, now_us = struct.unpack("<i4xQQQ", raw)
        if mode != 1:
            raise SystemExit(f"velkor's clock is not paced (mode {mode})")
        return now_us - (wall_ns - origin_ns) / 1000

    def end(self, seconds=10):
        """Waits for velkor to end (kills it after seconds); its wait status."""
        end = time.monotonic() + seconds
        while True:
            self.read_for(0.05)
            pid, status, self.rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > end:
                self.proc.kill()
                _, status, self.rusage = os.wait4(self.proc.pid, 0)
                break
        os.close(self.fd)
        shutil.rmtree(self.dir, ignore_errors=True)
        return status


def wiring_address(binary, pid):
    nm = subprocess.run(["nm", binary], capture_output=True, text=True, check=True).stdout
    sym = [l.split()[0] for l in nm.splitlines() if l.endswith("_GLOBAL__N_16wiringE")]
    if not sym:
        raise SystemExit("velkor's wiring is not in its symbol table")
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and os.path.realpath(parts[5]) == os.path.realpath(binary) and int(parts[2], 16) == 0:
                return int(parts[0].split("-")[0], 16) + int(sym[0], 16)
    raise SystemExit("velkor's image is not in its map")


def open_menu(run):
    run.wait_for("F10 - exit")
    run.read_for(0.3)


def set_period(run, period):
    run.send("F6")
    run.send(*str(period), "Enter")


def pass_periods(bursts, since):
    starts = [s for s, _, _ in bursts if s >= since]
    gaps = [b - a for a, b in zip(starts, starts[1:])]
    return starts, gaps


def cmd_passes(binary):
    for period, real_ms in REAL_PASS_MS.items():
        run = Run(binary, ["--signal", "noise,amp=1"])
        open_menu(run)
        set_period(run, period)
        run.send("F7")
        run.read_for(1.5)  # the opening and a few passes
        since = time.monotonic()
        share = run.cpu_share(10)
        starts, gaps = pass_periods(run.bursts, since)
        run.send(" ")
        run.read_for(0.6)
        run.send("F10")
        run.end()
        mean_ms = (starts[-1] - starts[0]) / (len(starts) - 1) * 1000
        gaps.sort()
        print(f"period {period:3d} us: {len(starts)} passes, mean {mean_ms:.1f} ms "
              f"(min {gaps[0] * 1000:.1f}, median {gaps[len(gaps) // 2] * 1000:.1f}, max {gaps[-1] * 1000:.1f}); "
              f"real unit {real_ms:.0f} ms, ratio {mean_ms / real_ms:.4f}; cpu {share * 100:.2f} % of a core")


def cmd_cpu(binary):
    run = Run(binary, ["--signal", "dc,offset=0.8"])
    open_menu(run)
    print(f"menu:                     {run.cpu_share(5) * 100:.2f} % of a core")
    run.send("F9")
    run.read_for(0.5)
    print(f"information:              {run.cpu_share(3) * 100:.2f} % of a core")
    run.send(" ")
    run.read_for(0.5)
    run.send("F1")
    run.read_for(1)
    print(f"voltmeter:                {run.cpu_share(5) * 100:.2f} % of a core")
    run.send("Esc")
    run.read_for(0.5)
    run.send("F7")
    run.read_for(1)
    print(f"scope CONTINOUS:          {run.cpu_share(5) * 100:.2f} % of a core")
    run.send(" ")
    run.read_for(0.6)
    run.send("F2", "F3")  # SINGLE, then the trigger level
    run.send(*"0.3", "Enter")
    run.read_for(0.3)
    run.send("F7")
    run.read_for(1)
    print(f"scope SINGLE, no trigger: {run.cpu_share(5) * 100:.2f} % of a core")
    run.send(" ")
    run.read_for(0.6)
    run.send("F2")  # NORM
    run.read_for(0.3)
    run.send("F7")
    run.read_for(1)
    print(f"scope NORM, no trigger:   {run.cpu_share(5) * 100:.2f} % of a core")
    run.send(" ")
    run.read_for(0.6)
    run.send("F10")
    run.end()


def cmd_lag(binary, seconds=60):
    run = Run(binary, ["--signal", "sine"])
    open_menu(run)
    run.read_for(2)  # the menu waits: the platform clock must not fall behind for it
    run.send("F7")
    t0 = time.monotonic()
    c0 = run.cpu_s()
    lags = []
    while time.monotonic() - t0 < seconds:
        run.read_for(0.1)
        lag = run.lag_us()
        lags.append(lag)
    share = (run.cpu_s() - c0) / (time.monotonic() - t0)
    run.send(" ")
    run.read_for(0.6)
    run.send("F10")
    run.end()
    print(f"after {seconds} s of scope: platform clock - wall clock = {lags[-1] / 1000:+.2f} ms; "
          f"over {len(lags)} readings, ten a second: {min(lags) / 1000:+.2f} to {max(lags) / 1000:+.2f} ms; "
          f"cpu {share * 100:.2f} % of a core")


def cmd_session(binary):
    run = Run(binary)
    open_menu(run)
    run.send("F1")
    run.read_for(2)
    run.send("Esc")
    run.read_for(0.5)
    run.send("F7")
    run.read_for(5)
    run.send(" ")
    run.read_for(0.6)
    peak = run.peak_kib()
    run.send("F10")
    status = run.end()
    print(f"session: exit status {os.waitstatus_to_exitcode(status)}, peak RSS {peak} KiB")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    what, binary, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    cmds = {"passes": cmd_passes, "cpu": cmd_cpu, "lag": cmd_lag, "session": cmd_session}
    if what not in cmds:
        raise SystemExit(__doc__)
    cmds[what](binary, *[int(a) for a in rest])


if __name__ == "__main__":
    main()
