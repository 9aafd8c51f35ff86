#!/usr/bin/env python3
"""Every figure the README and docs/ give, measured on the real binary and
printed beside the place that gives it. Run it on a Release build, on a
machine as idle as you can have it; nothing is asserted.

    bench/figures.py BUILD_DIR [WHAT...]

WHAT (all by default): passes cpu trace readings frames startup memory window metrics
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402  (the pseudo-terminal runner beside this script)

PERIODS = (60, 100, 267)
TRACE_LIMIT = 256 * 1024 * 1024  # --wire-trace's default max


def growth(run, path, seconds):
    """Bytes a second that a file of the run grows by over the next seconds."""
    full = os.path.join(run.dir, path)
    s0, t0 = os.path.getsize(full), time.monotonic()
    run.read_for(seconds)
    return (os.path.getsize(full) - s0) / (time.monotonic() - t0)


def quit_scope(run):
    run.send(" ")
    run.read_for(0.6)
    run.send("F10")
    run.end()


def fig_passes(binary):
    print("README (The simulated unit): a CONTINOUS pass takes, at 60, 100 and 267 us:")
    session.cmd_passes(binary)


def fig_cpu(binary):
    print("README (The simulated unit): share of a core in each screen:")
    session.cmd_cpu(binary)


def fig_trace(binary):
    print("README (--wire-trace), docs/real-unit.md: wire trace written a second:")
    rates = {}
    for period in PERIODS:
        run = session.Run(binary, ["--wire-trace", "trace.vcd", "--signal", "sine"])
        session.open_menu(run)
        session.set_period(run, period)
        run.send("F7")
        run.read_for(1.5)
        rates[period] = growth(run, "trace.vcd", 10)
        quit_scope(run)
        print(f"  scope CONTINOUS at {period:3d} us: {rates[period] / 1e6:.2f} MB a second")
    # The voltmeter's trace is small and held in a buffer for long: the whole
    # trace of a visit, less that of a run that only shows the menu.
    def whole_trace(dvm_seconds):
        run = session.Run(binary, ["--wire-trace", "trace.vcd", "--signal", "dc,offset=0.8"])
        session.open_menu(run)
        if dvm_seconds:
            run.send("F1")
            run.read_for(dvm_seconds)
            run.send("Esc")
            run.read_for(0.3)
        run.send("F10")
        path = os.path.join(run.dir, "trace.vcd")
        run.read_for(1)
        size = os.path.getsize(path)
        run.end()
        return size

    seconds = 20
    dvm = (whole_trace(seconds) - whole_trace(0)) / seconds
    print(f"  voltmeter: {dvm / 1e3:.1f} KB a second")
    minutes = TRACE_LIMIT / rates[100] / 60
    print(f"  the default max of 256 MiB lasts {minutes:.1f} minutes of scope at 100 us "
          f"({TRACE_LIMIT / rates[60] / 60:.1f} at 60 us, {TRACE_LIMIT / rates[267] / 60:.1f} at 267 us)")


def fig_readings(binary):
    print("README (Logging the voltmeter): readings a second:")
    run = session.Run(binary, ["--dvm-log", "volts.csv", "--signal", "dc,offset=0.8"])
    session.open_menu(run)
    run.send("F1")
    run.read_for(1.5)
    log = os.path.join(run.dir, "volts.csv")

    def lines():
        with open(log) as f:
            return sum(1 for _ in f)

    n0, t0 = lines(), time.monotonic()
    run.read_for(20)
    rate = (lines() - n0) / (time.monotonic() - t0)
    run.send("Esc")
    run.read_for(0.3)
    run.send("F10")
    run.end()
    print(f"  {rate:.2f} readings a second, {rate * 3600:,.0f} an hour")


def fig_frames(binary, frames=50):
    print("README (--record): bytes a recorded frame:")
    with tempfile.TemporaryDirectory() as rec:
        run = session.Run(binary, ["--record", rec, "--record-max", str(frames), "--signal", "sine"])
        session.open_menu(run)
        run.send("F7")
        run.wait_for("recording stopped", 60)
        quit_scope(run)
        sizes = {}
        for name in os.listdir(rec):
            kind = os.path.splitext(name)[1] if name.startswith("scope-") else name
            sizes[kind] = sizes.get(kind, 0) + os.path.getsize(os.path.join(rec, name))
        total = sum(sizes.values())
        each = ", ".join(f"{k} {v / frames / 1e3:.1f} KB" for k, v in sorted(sizes.items()))
        print(f"  {frames} frames: {total / frames / 1e3:.1f} KB a frame ({each})")


def to_menu_s(argv, marker):
    """Seconds from the start of a program on a pseudo-terminal to its menu."""
    t0 = time.monotonic()
    run = session.Run(argv[0], argv[1:])
    run.wait_for(marker)
    took = time.monotonic() - t0
    run.send("F10")
    run.end()
    return took


def fig_startup(build, binary, starts=15):
    print("start-up: from exec to the menu on a pseudo-terminal (median of %d):" % starts)
    velkor = statistics.median(to_menu_s([binary], "F10 - exit") for _ in range(starts))
    bare = os.path.join(build, "bare-ncurses")
    line = f"  velkor {velkor * 1000:.1f} ms"
    if os.path.exists(bare):
        b = statistics.median(to_menu_s([bare], "F10") for _ in range(starts))
        line += f"; a bare ncurses program of the same menu {b * 1000:.1f} ms"
    print(line)


def fig_memory(binary):
    print("peak memory of a session (menu, voltmeter 2 s, scope 5 s, F10):")
    session.cmd_session(binary)


def fig_window(build):
    print("docs/window.md (Cost): one frame through the window presenter, offscreen driver:")
    bench = os.path.join(build, "velkor-bench")
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "window.json")
        subprocess.run([bench, "--benchmark_filter=BM_Present(Text|Graphics)", "--benchmark_repetitions=5",
                        "--benchmark_out=" + out, "--benchmark_out_format=json"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(out) as f:
            runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    spans = {}
    for b in runs:
        ms = b["real_time"] / 1000 if b["time_unit"] == "us" else b["real_time"]
        spans.setdefault(b["run_name"], []).append(ms)
    for name, ms in sorted(spans.items()):
        print(f"  {name}: {min(ms):.2f} to {max(ms):.2f} ms")


def fig_metrics(binary, scrapers=50, seconds=20):
    """The scope's passes a second alone and under 50 scrapers at once, and
    what those scrapers get: scrapes a second and their latency."""
    import http.client
    import re
    import threading
    print("docs/metrics.md (Never in the run's way): passes a second with and without 50 scrapers:")
    d = tempfile.mkdtemp(prefix="velkor-bench-")
    with open(os.path.join(d, "VELKOR.CFG"), "w") as f:
        f.write("278\n")
    p = subprocess.Popen([os.path.abspath(binary), "--display", "none", "--keys", "F7", "--metrics", "0"], cwd=d,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    port = int(re.search(r":(\d+)$", p.stderr.readline().decode().strip()).group(1))

    def scrape():
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        c.request("GET", "/metrics")
        body = c.getresponse().read().decode()
        c.close()
        return body

    def passes():
        return float(re.search(r"^velkor_scope_passes_total (\S+)$", scrape(), re.M).group(1))

    def rate(during):
        a, t0 = passes(), time.monotonic()
        during()
        return (passes() - a) / (time.monotonic() - t0)

    time.sleep(2)
    alone = rate(lambda: time.sleep(seconds))
    latencies = []

    def scraper(stop):
        while time.monotonic() < stop:
            t = time.monotonic()
            scrape()
            latencies.append(time.monotonic() - t)

    def load():
        stop = time.monotonic() + seconds
        threads = [threading.Thread(target=scraper, args=(stop,)) for _ in range(scrapers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    loaded = rate(load)
    p.terminate()
    p.wait()
    shutil.rmtree(d, ignore_errors=True)
    latencies.sort()
    print(f"  {alone:.2f} passes a second alone, {loaded:.2f} under {scrapers} scrapers")
    print(f"  {len(latencies) / seconds:,.0f} scrapes a second; latency median "
          f"{latencies[len(latencies) // 2] * 1000:.1f} ms, 99th percentile "
          f"{latencies[len(latencies) * 99 // 100] * 1000:.1f} ms")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = sys.argv[1]
    binary = os.path.join(build, "velkor")
    figs = {
        "passes": lambda: fig_passes(binary),
        "cpu": lambda: fig_cpu(binary),
        "trace": lambda: fig_trace(binary),
        "readings": lambda: fig_readings(binary),
        "frames": lambda: fig_frames(binary),
        "startup": lambda: fig_startup(build, binary),
        "memory": lambda: fig_memory(binary),
        "window": lambda: fig_window(build),
        "metrics": lambda: fig_metrics(binary),
    }
    chosen = sys.argv[2:] or list(figs)
    for what in chosen:
        if what not in figs:
            raise SystemExit(__doc__)
    for what in chosen:
        figs[what]()
        sys.stdout.flush()


if __name__ == "__main__":
    main()
