#!/usr/bin/env python3
"""Runs every benchmark of velkor-bench briefly and checks that each ran to
the end: a clean exit, a JSON report that parses, every benchmark listed by
--benchmark_list_tests in it with iterations and no error. Then the
benchmarks that advance the PC's clock again for half a second each: the
conversions' clock then passes an hour (the headless presenter's default
limit) many times over, so that a benchmark that only holds for a short run
is seen too.

    bench/smoke.py build/velkor-bench
"""
import json
import os
import subprocess
import sys
import tempfile

# Those whose iterations cost the PC's clock time (a conversion's 100 ms
# pulse, a capture's arm sequence), and a minimum time that takes the
# conversions (some 300 ns of the host's each) past an hour of it.
CLOCKED = "BM_Getad0|BM_Capture"
CLOCKED_MIN_TIME = "0.5"


def run(bench, args, out):
    cmd = [bench, *args, "--benchmark_out=" + out, "--benchmark_out_format=json"]
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    if p.returncode != 0:
        sys.exit(f"smoke: {' '.join(cmd)} ended with {p.returncode}:\n{p.stdout}")
    try:
        with open(out) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"smoke: no well-formed JSON report from {' '.join(cmd)}: {e}")


def check(report, expected, what):
    runs = {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            sys.exit(f"smoke: {b.get('name')} ({what}): {b.get('error_message')}")
        if not isinstance(b.get("iterations"), int) or b["iterations"] < 1:
            sys.exit(f"smoke: {b.get('name')} ({what}) ran no iteration")
        runs[b.get("run_name", b.get("name"))] = b
    missing = [n for n in expected if n not in runs]
    if missing:
        sys.exit(f"smoke: not in the report ({what}): {', '.join(missing)}")
    return len(runs)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: smoke.py VELKOR_BENCH")
    bench = sys.argv[1]
    listed = subprocess.run([bench, "--benchmark_list_tests"], stdout=subprocess.PIPE, text=True, check=True)
    names = [n for n in listed.stdout.split() if n]
    if not names:
        sys.exit("smoke: velkor-bench lists no benchmark")
    clocked = [n for n in names if n.startswith(tuple(CLOCKED.split("|")))]
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "report.json")
        n = check(run(bench, ["--benchmark_min_time=0.001"], out), names, "briefly")
        m = check(run(bench, ["--benchmark_filter=" + CLOCKED, "--benchmark_min_time=" + CLOCKED_MIN_TIME], out),
                  clocked, "for " + CLOCKED_MIN_TIME + " s")
    print(f"smoke: {n} benchmarks ran to the end; {m} of them again for {CLOCKED_MIN_TIME} s each")


if __name__ == "__main__":
    main()
