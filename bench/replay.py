#!/usr/bin/env python3
"""A replay of a long recording against the generator, measured from outside
on the real velkor: start-up to the menu, share of a core on the scope, and
peak memory of a session (menu, scope 5 s, F10), each on the generator, a
100 MB WAV and sigrok session (the largest a whole-file loader takes), a
1 GiB WAV (48 kHz mono 16-bit, about 3.1 h) and a 1 GiB sigrok session
(1 MS/s, about 270 s, in chunks of 2^20 samples and, as sigrok-cli writes
them, of 1020); then how long a 4 GiB file that cannot be replayed takes to
be refused. With --old BINARY, the same files through that binary too (a
velkor that reads a recording whole), side by side.

    bench/replay.py BINARY [--old BINARY] [--runs N] [--refusals-only]

The files are made in a temporary directory (the WAV and the 4 GiB files
sparse) and deleted at the end. Figures go to standard output; nothing is
asserted.
"""
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Run, open_menu  # noqa: E402

GIB = 1 << 30


def wav_header(data_bytes, rate=48000, channels=1, bits=16):
    block = channels * bits // 8
    return (b"RIFF" + struct.pack("<I", 36 + data_bytes) + b"WAVE" + b"fmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits) +
            b"data" + struct.pack("<I", data_bytes))


def make_wav(path, data_bytes, rate=48000):
    """A WAV whose samples are a hole in the file: silence, read from no disk."""
    with open(path, "wb") as f:
        f.write(wav_header(data_bytes, rate))
        f.truncate(44 + data_bytes)


def make_session(path, samples, chunk):
    """A deflated session at 1 MS/s: a 1 kHz sine of 5 V."""
    import math
    period = b"".join(struct.pack("<f", 5 * math.sin(2 * math.pi * k / 1000)) for k in range(1000))
    long = period * (chunk // 1000 + 2)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("version", "2")
        z.writestr("metadata", "[device 1]\nsamplerate=1 MHz\ntotal analog=1\nanalog1=A0\n")
        done, m = 0, 1
        while done < samples:
            n = min(chunk, samples - done)
            phase = done % 1000
            z.writestr(f"analog-1-1-{m}", long[4 * phase:4 * (phase + n)])
            done += n
            m += 1


def startup_ms(binary, args):
    """From the spawn to the menu's last line on the terminal."""
    t0 = time.monotonic()
    run = Run(binary, args)
    seen = None
    while seen is None and time.monotonic() - t0 < 10:
        r, _, _ = select.select([run.fd], [], [], 0.001)
        if r:
            try:
                run.out += os.read(run.fd, 65536)
            except OSError:
                break
            if b"F10 - exit" in run.out:
                seen = time.monotonic()
    run.read_for(0.3)
    run.send("F10")
    run.end()
    return ((seen or time.monotonic()) - t0) * 1000


def scope_session(binary, args):
    """Share of a core over 5 s of the scope, and the session's peak RSS;
    None when velkor shows no menu (it refused the file)."""
    run = Run(binary, args)
    try:
        open_menu(run)
    except SystemExit:
        run.end()
        return None
    run.send("F7")
    run.read_for(1)
    share = run.cpu_share(5)
    run.send(" ")
    run.read_for(0.6)
    peak = run.peak_kib()
    run.send("F10")
    status = run.end()
    return share * 100, peak, os.waitstatus_to_exitcode(status)


def refused(binary, path):
    """How long velkor takes to end on a file with no terminal to show it on,
    its peak RSS, its status and the last line it said."""
    # The peak RSS as GNU time sees it (a small parent of its own: this
    # interpreter's pages would count in its child's maximum), then the time
    # without it.
    with tempfile.TemporaryFile() as err:
        p = subprocess.run(["/usr/bin/time", "-f", "peak %M", binary, "--signal", f"file={path}"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peak = int(p.stderr.strip().splitlines()[-1].split()[1])
        t0 = time.monotonic()
        q = subprocess.run([binary, "--signal", f"file={path}"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=err)
        ms = (time.monotonic() - t0) * 1000
        err.seek(0)
        lines = err.read().decode(errors="replace").strip().splitlines()
    return ms, peak, q.returncode, lines[-1] if lines else ""


def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]


def measure_sessions(tmp, binaries, runs):
    wav = os.path.join(tmp, "long.wav")
    make_wav(wav, GIB)
    t0 = time.monotonic()
    big_chunks = os.path.join(tmp, "long-1M.sr")
    make_session(big_chunks, 270_000_000, 1 << 20)
    small_chunks = os.path.join(tmp, "long-1020.sr")
    make_session(small_chunks, 270_000_000, 1020)
    print(f"files made in {time.monotonic() - t0:.1f} s: WAV {os.path.getsize(wav) >> 20} MiB, "
          f"sessions {os.path.getsize(big_chunks) >> 20} and {os.path.getsize(small_chunks) >> 20} MiB "
          f"on disk, 270,000,000 samples each")
    # The largest a loader that holds the file whole still takes (it refuses
    # past 256 MiB), for a figure of both.
    wav100 = os.path.join(tmp, "100MB.wav")
    make_wav(wav100, 100_000_000)
    session100 = os.path.join(tmp, "100MB-1020.sr")
    make_session(session100, 25_000_000, 1020)
    inputs = [("generator (sine)", ["--signal", "sine"]),
              ("100 MB WAV", ["--signal", f"file={wav100}"]),
              ("100 MB session, 1020-sample chunks", ["--signal", f"file={session100},amp=0.5"]),
              ("1 GiB WAV", ["--signal", f"file={wav}"]),
              ("1 GiB session, 2^20-sample chunks", ["--signal", f"file={big_chunks},amp=0.5"]),
              ("1 GiB session, 1020-sample chunks", ["--signal", f"file={small_chunks},amp=0.5"])]
    for name, binary in binaries:
        for what, a in inputs:
            results = [scope_session(binary, a) for _ in range(runs)]
            if None in results:
                ms, peak, code, line = refused(binary, a[1][5:].split(",")[0])
                print(f"{name:7s} {what:36s} refused in {ms:7.1f} ms, peak RSS {peak / 1024:6.1f} MiB, "
                      f"status {code}: {line}")
                continue
            starts = [startup_ms(binary, a) for _ in range(runs)]
            cpu, peak, status = zip(*results)
            print(f"{name:7s} {what:36s} start-up to the menu {median(starts):7.1f} ms; "
                  f"scope {median(cpu):5.2f} % of a core; peak RSS {median(peak) / 1024:6.1f} MiB; "
                  f"exit {status[0]}  (median of {runs})")


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        raise SystemExit(__doc__)
    binaries = [("velkor", args[0])]
    runs = 3
    if "--old" in args:
        binaries.append(("old", args[args.index("--old") + 1]))
    if "--runs" in args:
        runs = int(args[args.index("--runs") + 1])
    tmp = tempfile.mkdtemp(prefix="velkor-replay-")
    try:
        if "--refusals-only" not in args:
            measure_sessions(tmp, binaries, runs)
        # A 4 GiB file that cannot be replayed: not a recording at all, and
        # a WAV whose header gives no sample rate.
        junk = os.path.join(tmp, "junk.bin")
        with open(junk, "wb") as f:
            f.truncate(4 * GIB)
        norate = os.path.join(tmp, "norate.wav")
        make_wav(norate, 4 * GIB - 64, rate=0)
        for name, binary in binaries:
            for path in (junk, norate):
                results = [refused(binary, path) for _ in range(runs)]
                ms = median([r[0] for r in results])
                _, peak, code, line = results[0]
                print(f"{name:7s} refused 4 GiB {os.path.basename(path):10s} in {ms:7.1f} ms "
                      f"(median of {runs}), peak RSS {peak / 1024:.1f} MiB, status {code}: {line}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
