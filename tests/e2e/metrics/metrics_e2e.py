"""velkor's --metrics endpoint end to end, with the real tools as referees:
promtool and prometheus_client's OpenMetrics parser read the scrapes, a real
Prometheus server scrapes the run and answers queries, and plain sockets
send what no scraper should. Each case is one function; the first argument
names it, the second is the velkor binary. Exit status 0: the case held.

Every wait polls until its condition holds, bounded by what a heavily loaded
machine may take, never by a short limit."""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

VELKOR = None
PATIENCE = 120.0  # seconds a condition may take on a loaded machine


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def check(cond, why):
    if not cond:
        fail(why)


class Velkor:
    """velkor --display none with --metrics 127.0.0.1:0 in a directory of
    its own (with a VELKOR.CFG, so the menu takes the keys at once)."""

    def __init__(self, args, workdir):
        self.dir = workdir
        with open(os.path.join(workdir, "VELKOR.CFG"), "w") as f:
            f.write("278\n")
        self.proc = subprocess.Popen(
            [VELKOR, "--display", "none", "--metrics", "127.0.0.1:0"] + args,
            cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = []
        first = self.proc.stderr.readline().decode()
        self.lines.append(first)
        m = re.search(r"metrics listening on 127\.0\.0\.1:(\d+)$", first.rstrip("\n"))
        check(m, "the first line on standard error says where the metrics listen: " + repr(first))
        self.port = int(m.group(1))
        check(self.port > 0, "a port was chosen")
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stderr:
            self.lines.append(line.decode())

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()


def scrape(port, accept=None, timeout=PATIENCE):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Accept": accept} if accept else {}
    c.request("GET", "/metrics", headers=headers)
    r = c.getresponse()
    body = r.read().decode()
    c.close()
    return r.status, r.getheader("Content-Type"), body


def samples(text):
    """{'name{labels}': value} of a text-format scrape."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        name, value = line.rsplit(" ", 1)
        out[name] = float(value)
    return out


def poll(what, fn):
    """fn() until it gives something true; that value."""
    end = time.monotonic() + PATIENCE
    while True:
        v = fn()
        if v:
            return v
        if time.monotonic() > end:
            fail("waited %d s for %s" % (PATIENCE, what))
        time.sleep(0.2)


def scraped_once(v, cond):
    def once():
        s = samples(scrape(v.port)[2])
        return s if cond(s) else None
    return once


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


STEP = 2.4 / 128  # one code of the 2.4 V range


# --- cases -----------------------------------------------------------------

def case_promtool(tmp):
    """promtool finds nothing to say of a scrape on each screen; the
    OpenMetrics form parses strictly with the families and units named."""
    promtool = shutil.which("promtool")
    check(promtool, "promtool is installed")
    from prometheus_client.openmetrics.parser import text_string_to_metric_families
    v = Velkor(["--keys", "F1 wait=4 Esc F7", "--signal", "sine,freq=50"], tmp)
    try:
        seen = {}
        for screen, key in (("dvm", "velkor_dvm_volts"), ("scope", "velkor_scope_vpp_volts")):
            poll(key, scraped_once(v, lambda s: key in s))
            status, ctype, body = scrape(v.port)
            check(status == 200, "status %d" % status)
            check(ctype == "text/plain; version=0.0.4; charset=utf-8", "text format: " + str(ctype))
            path = os.path.join(tmp, screen + ".txt")
            with open(path, "w") as f:
                f.write(body)
            r = subprocess.run([promtool, "check", "metrics"], stdin=open(path), capture_output=True, text=True)
            check(r.returncode == 0 and r.stdout == "" and r.stderr == "",
                  "promtool on the %s screen's scrape: %r %r" % (screen, r.stdout, r.stderr))
            for line in body.splitlines():
                m = re.match(r"([a-z_]+)(\{| )", line)
                if m:
                    check(("# HELP " + m.group(1) + " ") in body and ("# TYPE " + m.group(1) + " ") in body,
                          "HELP and TYPE for " + m.group(1))
            status, ctype, om = scrape(v.port, "application/openmetrics-text;version=1.0.0,"
                                               "text/plain;version=0.0.4;q=0.5")
            check(ctype == "application/openmetrics-text; version=1.0.0; charset=utf-8", "OpenMetrics: " + str(ctype))
            check(om.endswith("# EOF\n"), "OpenMetrics ends with # EOF")
            seen[screen] = {f.name: f for f in text_string_to_metric_families(om)}
        dvm, scope = seen["dvm"], seen["scope"]
        check(dvm["velkor"].type == "info", "velkor_info is an info")
        labels = dvm["velkor"].samples[0].labels
        check(labels == {"version": labels["version"], "unit": "sim", "port": "0x278"}, "info labels: %r" % labels)
        check(dvm["velkor_dvm_readings"].type == "counter", "readings: a counter")
        check(dvm["velkor_dvm_volts"].unit == "volts", "volts' unit")
        check(scope["velkor_scope_frequency_hertz"].unit == "hertz", "hertz' unit")
        check(scope["velkor_period_seconds"].unit == "seconds", "period's unit")
        check("velkor_dvm_volts" not in scope, "the voltmeter's reading is not served once its screen closed")
        check(scope["velkor_dvm_open"].samples[0].value == 0, "velkor_dvm_open 0 on the scope")
        check(scope["velkor_dvm_readings"].samples[0].value > 0, "the readings' count stays")
        check("velkor_dvm_last_reading_timestamp_seconds" in scope, "the last reading's time stays")
    finally:
        v.stop()


def case_prometheus(tmp):
    """A real Prometheus scrapes the headless voltmeter exporter each second;
    its API returns the volts to one code and a rising count of readings."""
    prom = shutil.which("prometheus")
    check(prom, "prometheus is installed")
    v = Velkor(["--keys", "F1", "--signal", "dc,offset=0.5"], tmp)
    p = None
    try:
        cfg = os.path.join(tmp, "prometheus.yml")
        with open(cfg, "w") as f:
            f.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                    "scrape_configs:\n  - job_name: velkor\n    static_configs:\n"
                    "      - targets: ['127.0.0.1:%d']\n" % v.port)
        for attempt in range(5):  # the free port may be taken before Prometheus binds it
            web = free_port()
            log = open(os.path.join(tmp, "prometheus.log"), "w")
            p = subprocess.Popen([prom, "--config.file=" + cfg, "--storage.tsdb.path=" + os.path.join(tmp, "data"),
                                  "--web.listen-address=127.0.0.1:%d" % web],
                                 cwd=tmp, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

            def ready():
                if p.poll() is not None:
                    return "gone"
                try:
                    return urllib.request.urlopen("http://127.0.0.1:%d/-/ready" % web, timeout=5).status == 200
                except OSError:
                    return False
            r = poll("Prometheus to be ready", ready)
            if r is True:
                break
            p = None
        check(p is not None, "Prometheus started: " + open(os.path.join(tmp, "prometheus.log")).read()[-2000:])

        def query(q):
            url = "http://127.0.0.1:%d/api/v1/query?%s" % (web, urllib.parse.urlencode({"query": q}))
            try:
                d = json.load(urllib.request.urlopen(url, timeout=30))
            except OSError:
                return None
            res = d.get("data", {}).get("result", [])
            return float(res[0]["value"][1]) if res else None

        volts = poll("velkor_dvm_volts in Prometheus", lambda: query("velkor_dvm_volts"))
        check(abs(volts - 0.5) <= STEP, "velkor_dvm_volts %g is 0.5 V to one code" % volts)
        first = poll("velkor_dvm_readings_total", lambda: query("velkor_dvm_readings_total"))
        poll("a rising velkor_dvm_readings_total",
             lambda: (query("velkor_dvm_readings_total") or 0) > first)
        check(query("up{job='velkor'}") == 1, "the target is up")
        check(query("velkor_unit_responding") == 1, "the unit answers")
    finally:
        if p:
            p.terminate()
            try:
                p.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                p.kill()
        v.stop()


def case_sine(tmp):
    """The scope's metrics of a 50 Hz sine of 1 V peak are the status line's
    measurements: frequency within 1 %, levels to a few codes."""
    v = Velkor(["--keys", "F7", "--signal", "sine,freq=50,amp=1"], tmp)
    try:
        s = poll("the scope's frequency", scraped_once(v, lambda s: "velkor_scope_frequency_hertz" in s))
        check(abs(s["velkor_scope_frequency_hertz"] - 50) <= 0.5, "frequency %g" % s["velkor_scope_frequency_hertz"])
        check(abs(s["velkor_scope_vpp_volts"] - 2.0) <= 3 * STEP, "vpp %g" % s["velkor_scope_vpp_volts"])
        check(abs(s["velkor_scope_rms_volts"] - 2 ** -0.5) <= 3 * STEP, "rms %g" % s["velkor_scope_rms_volts"])
        check(abs(s["velkor_scope_mean_volts"]) <= 3 * STEP, "mean %g" % s["velkor_scope_mean_volts"])
        check(abs(s["velkor_scope_min_volts"] + 1) <= 3 * STEP, "min %g" % s["velkor_scope_min_volts"])
        check(abs(s["velkor_scope_max_volts"] - 1) <= 3 * STEP, "max %g" % s["velkor_scope_max_volts"])
        check(s["velkor_period_seconds"] == 100e-6, "period %g" % s["velkor_period_seconds"])
        check(s["velkor_range_volts"] == 2.4, "range %g" % s["velkor_range_volts"])
        check(s['velkor_mode{mode="continous"}'] == 1 and s['velkor_mode{mode="norm"}'] == 0, "the mode")
        check(s["velkor_trigger_level_volts"] == 0, "the trigger level")
        check(s['velkor_screen{screen="scope"}'] == 1, "the screen on view")
        check("velkor_dvm_volts" not in s, "no voltmeter reading on the scope")
        passes = s["velkor_scope_passes_total"]
        poll("more passes", scraped_once(v, lambda t: t["velkor_scope_passes_total"] > passes))
    finally:
        v.stop()


def case_loss(tmp):
    """The voltmeter's log removed under the run: the loss is counted."""
    v = Velkor(["--keys", "F1", "--signal", "dc,offset=0.5", "--dvm-log", "dvm.csv"], tmp)
    try:
        s = poll("readings", scraped_once(v, lambda s: s.get("velkor_dvm_readings_total", 0) > 0))
        check(s["velkor_losses_total"] == 0, "no loss yet")
        os.remove(os.path.join(tmp, "dvm.csv"))
        poll("velkor_losses_total to count the loss", scraped_once(v, lambda s: s["velkor_losses_total"] >= 1))
        s = samples(scrape(v.port)[2])
        check("velkor_dvm_volts" in s, "the voltmeter goes on")
    finally:
        v.stop()
    check(any("dvm log" in line for line in v.lines), "the loss is told on standard error: %r" % v.lines)


def case_fullfs(tmp):
    """The voltmeter's log on a file system that fills: the loss is counted.
    Needs root for the tmpfs (CI runs as root); says so and passes otherwise."""
    fs = os.path.join(tmp, "fs")
    os.mkdir(fs)
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", fs]).returncode:
        print("skipped: no tmpfs can be mounted here (needs root)")
        return
    try:
        v = Velkor(["--keys", "F1", "--signal", "dc,offset=0.5", "--dvm-log", os.path.join(fs, "dvm.csv")], tmp)
        try:
            poll("readings", scraped_once(v, lambda s: s.get("velkor_dvm_readings_total", 0) > 0))
            fd = os.open(os.path.join(fs, "fill"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"x" * 4096):
                    pass
            except OSError:
                pass  # full
            os.close(fd)
            poll("velkor_losses_total to count the full disk",
                 scraped_once(v, lambda s: s["velkor_losses_total"] >= 1))
        finally:
            v.stop()
    finally:
        subprocess.run(["umount", "-l", fs])


def pass_rate(v, seconds):
    a = samples(scrape(v.port)[2])["velkor_scope_passes_total"]
    t0 = time.monotonic()
    time.sleep(seconds)
    b = samples(scrape(v.port)[2])["velkor_scope_passes_total"]
    return (b - a) / (time.monotonic() - t0)


def case_parallel(tmp):
    """50 scrapers at once for 30 s while the scope runs: every scrape is
    answered whole, and the passes come at the rate they came without them."""
    v = Velkor(["--keys", "F7", "--signal", "sine,freq=50"], tmp)
    try:
        poll("passes", scraped_once(v, lambda s: s["velkor_scope_passes_total"] > 2))
        quiet = pass_rate(v, 10)
        check(quiet > 0, "passes without scrapers")
        stop = time.monotonic() + 30
        errors, counts = [], []

        def scraper():
            n, last = 0, 0
            while time.monotonic() < stop:
                try:
                    status, _, body = scrape(v.port)
                    s = samples(body)
                    if status != 200 or s["velkor_scope_passes_total"] < last:
                        errors.append("status %d, passes %g after %g" % (status, s["velkor_scope_passes_total"], last))
                    last = s["velkor_scope_passes_total"]
                    n += 1
                except Exception as e:  # noqa: BLE001 - any failure of a scrape is the finding
                    errors.append(repr(e))
                # Twenty scrapes a second each, a thousand in all: hundreds of
                # times what a Prometheus asks, without the test's own parsing
                # taking the cores the run's passes need (bench/figures.py
                # measures scrapers that never pause).
                time.sleep(0.05)
            counts.append(n)

        threads = [threading.Thread(target=scraper) for _ in range(50)]
        a = samples(scrape(v.port)[2])["velkor_scope_passes_total"]
        t0 = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        b = samples(scrape(v.port)[2])["velkor_scope_passes_total"]
        loaded = (b - a) / (time.monotonic() - t0)
        check(not errors, "every scrape answered: %d errors, first %r" % (len(errors), errors[:3]))
        check(sum(counts) >= 50, "scrapes were made: %d" % sum(counts))
        print("passes/s: %.2f alone, %.2f under %d scrapes in 30 s" % (quiet, loaded, sum(counts)))
        # Loose: the machine itself may be busier in one half than the other.
        check(loaded >= 0.5 * quiet, "passes keep their rate: %.2f/s under scrapes, %.2f/s alone" % (loaded, quiet))
    finally:
        v.stop()


def exchange(port, data, read_while_sending=False):
    """What the server sends back for data, read to the close: (bytes, how it ended)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
    got = []

    def reader():
        try:
            while True:
                b = s.recv(65536)
                if not b:
                    break
                got.append(b)
        except OSError:
            pass
    t = threading.Thread(target=reader)
    t.start()
    try:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
    except OSError:
        pass  # the server answered and closed before it took everything
    t.join(PATIENCE + 10)
    s.close()
    return b"".join(got)


def one_response(raw):
    """(status, headers, body) of exactly one HTTP response, or a failure."""
    head, sep, body = raw.partition(b"\r\n\r\n")
    check(sep, "a whole response head: %r" % raw[:200])
    lines = head.decode("latin-1").split("\r\n")
    m = re.match(r"HTTP/1\.[01] (\d{3}) ", lines[0])
    check(m, "a status line: %r" % lines[0])
    headers = {k.lower(): v for k, _, v in (l.partition(": ") for l in lines[1:])}
    n = int(headers.get("content-length", "-1"))
    check(n == len(body), "the body is its Content-Length and nothing follows: %d of %d" % (len(body), n))
    return int(m.group(1)), headers, body


BAD = [
    # name, request, status (None: closed with nothing said)
    ("root", b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 404),
    ("other path", b"GET /metrics/x HTTP/1.1\r\nHost: x\r\n\r\n", 404),
    ("a file", b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
    ("post", b"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 405),
    ("put of a megabyte", b"PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n" + b"x" * 1048576,
     405),
    ("delete", b"DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405),
    ("lower-case get", b"get /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405),
    ("a header of a megabyte", b"GET /metrics HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 1048576 + b"\r\n\r\n", 431),
    ("a path of a megabyte", b"GET /" + b"a" * 1048576 + b" HTTP/1.1\r\nHost: x\r\n\r\n", 414),
    ("a header line without a colon", b"GET /metrics HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400),
    ("not HTTP", b"GET /metrics FTP/1.1\r\n\r\n", 400),
    ("HTTP/9.9", b"GET /metrics HTTP/9.9\r\n\r\n", 505),
    ("garbage", b"GARBAGE\r\n\r\n", None),
]


def case_badrequests(tmp):
    """Each request that is no scrape is answered with its status and nothing
    else (or closed unanswered); a connection that never speaks is closed in
    time; the run and the other scrapes go on meanwhile."""
    v = Velkor(["--keys", "F1", "--signal", "dc,offset=0.5"], tmp)
    try:
        poll("readings", scraped_once(v, lambda s: s.get("velkor_dvm_readings_total", 0) > 0))
        silent = socket.create_connection(("127.0.0.1", v.port), timeout=PATIENCE)
        unread = socket.create_connection(("127.0.0.1", v.port), timeout=PATIENCE)
        unread.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")  # and never reads the answer
        t0 = time.monotonic()
        before = samples(scrape(v.port)[2])["velkor_dvm_readings_total"]
        for name, request, want in BAD:
            raw = exchange(v.port, request)
            if want is None:
                check(raw == b"" or raw.startswith(b"HTTP/1.1 400 "), "%s: closed or 400: %r" % (name, raw[:100]))
                continue
            status, headers, body = one_response(raw)
            check(status == want, "%s: %d, not %d" % (name, status, want))
            check(b"velkor_" not in body, "%s: no metrics in the answer" % name)
            if want == 405:
                check(headers.get("allow") == "GET, HEAD", "%s: Allow: %r" % (name, headers.get("allow")))
        # HEAD: the head of a scrape and no body.
        raw = exchange(v.port, b"HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
        head, _, rest = raw.partition(b"\r\n\r\n")
        check(head.startswith(b"HTTP/1.1 200 ") and rest == b"", "HEAD: a head and no body: %r" % raw[:200])
        # A scrape that sends a megabyte of body with its GET is answered, and
        # the rest is never read.
        raw = exchange(v.port, b"GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n" +
                       b"x" * 1048576)
        check(raw == b"" or raw.startswith(b"HTTP/1.1 "), "GET with a body: %r" % raw[:100])
        # Meanwhile the run went on and a plain scrape is answered.
        after = poll("readings to go on", scraped_once(v, lambda s: s["velkor_dvm_readings_total"] > before))
        check("velkor_dvm_volts" in after, "the voltmeter is served")
        # The connection that never spoke is closed by the server in time.
        silent.settimeout(PATIENCE)
        check(silent.recv(1) == b"", "the silent connection is closed")
        check(time.monotonic() - t0 < PATIENCE, "in time")
        silent.close()
        unread.close()
    finally:
        v.stop()


def case_refused(tmp):
    """--metrics on a port in use ends the run at once, with one line."""
    held = socket.socket()
    held.bind(("127.0.0.1", 0))
    held.listen(1)
    port = held.getsockname()[1]
    with open(os.path.join(tmp, "VELKOR.CFG"), "w") as f:
        f.write("278\n")
    r = subprocess.run([VELKOR, "--display", "none", "--keys", "F1", "--metrics", "127.0.0.1:%d" % port],
                       cwd=tmp, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=PATIENCE)
    held.close()
    check(r.returncode == 2, "status %d" % r.returncode)
    # With no display the line carries the time first.
    check(re.fullmatch(r"[-0-9T:.+]+ velkor: --metrics 127\.0\.0\.1:%d: Address already in use\n" % port, r.stderr),
          repr(r.stderr))


def case_docs(tmp):
    """docs/metrics.md's scrape config and alert rules are what promtool
    accepts, and its unit is the one in docs/."""
    promtool = shutil.which("promtool")
    check(promtool, "promtool is installed")
    docs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs")
    text = open(os.path.join(docs, "metrics.md")).read()
    yamls = re.findall(r"```yaml\n(.*?)```", text, re.S)
    check(len(yamls) == 2, "a scrape config and a rules file: %d yaml blocks" % len(yamls))
    with open(os.path.join(tmp, "prometheus.yml"), "w") as f:
        f.write(yamls[0])
    with open(os.path.join(tmp, "velkor.rules.yml"), "w") as f:
        f.write(yamls[1])
    r = subprocess.run([promtool, "check", "config", "prometheus.yml"], cwd=tmp, capture_output=True, text=True)
    check(r.returncode == 0, "promtool check config: %s %s" % (r.stdout, r.stderr))
    check("SUCCESS: 3 rules found" in r.stdout, "the three rules checked: " + r.stdout)
    unit = re.search(r"```ini\n(.*?)```", text, re.S).group(1)
    service = open(os.path.join(docs, "velkor-metrics.service")).read()
    kept = "".join(l + "\n" for l in service.splitlines() if not l.startswith("#"))
    check(unit == kept, "the unit in the text is docs/velkor-metrics.service")
    check("velkor_dvm_volts{" in text, "a panel's query")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    case, VELKOR = sys.argv[1], os.path.abspath(sys.argv[2])
    os.environ["LC_ALL"] = "C"
    tmp = tempfile.mkdtemp(prefix="velkor-metrics-")
    try:
        CASES[case](tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok")
