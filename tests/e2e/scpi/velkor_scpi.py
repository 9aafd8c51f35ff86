"""What the SCPI end-to-end cases share: velkor started with --scpi on a
port of its own choosing, the port read from its standard error, and the
clients that talk to it (pyvisa, raw sockets)."""
import os
import re
import signal
import socket
import subprocess
import sys
import time

# Bounds for a heavily loaded machine: a wait ends as soon as its condition
# holds, these only stop a run that would never end.
START_S = 60
REPLY_S = 60


def fail(why):
    print("FAILED: " + why, file=sys.stderr)
    sys.exit(1)


def check(cond, why):
    if not cond:
        fail(why)


class Velkor:
    """velkor --display none --scpi 127.0.0.1:0 in the current directory."""

    def __init__(self, binary, *args):
        self.err_path = "velkor-stderr.txt"
        self.err = open(self.err_path, "wb")
        self.proc = subprocess.Popen([binary, "--display", "none", "--scpi", "127.0.0.1:0", *args],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.err)
        self.port = None
        deadline = time.monotonic() + START_S
        while time.monotonic() < deadline:
            m = re.search(r"scpi listening on 127\.0\.0\.1:(\d+)$", self.stderr(), re.M)
            if m:
                self.port = int(m.group(1))
                return
            if self.proc.poll() is not None:
                fail("velkor ended at start: " + self.stderr())
            time.sleep(0.05)
        fail("velkor never said where it listens: " + self.stderr())

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def visa(self, timeout_s=REPLY_S):
        import pyvisa
        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource("TCPIP::127.0.0.1::%d::SOCKET" % self.port)
        inst.read_termination = "\n"
        inst.write_termination = "\n"
        inst.timeout = int(timeout_s * 1000)
        return inst

    def raw(self):
        return Raw(self.port)

    def stop(self, expect=143):
        """SIGTERM, as a service manager ends it: status 128 + 15."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(timeout=START_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("velkor did not end on SIGTERM")
        check(status == expect, "velkor ended with %s, not %s: %s" % (status, expect, self.stderr()))
        return status


class Raw:
    """A plain TCP client: lines out, lines or blocks in."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=REPLY_S)
        self.buf = b""

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode())

    def line(self):
        while b"\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("the server closed the connection; had %r" % self.buf[:200])
            self.buf += chunk
        line, _, self.buf = self.buf.partition(b"\n")
        return line.decode()

    def ask(self, cmd):
        self.send(cmd + "\n")
        return self.line()

    def close(self):
        self.sock.close()


def errors(client):
    """Every error queued, oldest first, until 0,"No error"."""
    out = []
    for _ in range(64):
        e = client.ask("SYST:ERR?") if isinstance(client, Raw) else client.query("SYST:ERR?")
        if e.startswith("0,"):
            return out
        out.append(e)
    fail("the error queue never emptied: %r" % out)


def version(binary):
    out = subprocess.run([binary, "--version"], capture_output=True, text=True).stdout
    return out.split()[1]
