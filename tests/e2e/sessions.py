#!/usr/bin/python3
"""Crafted sigrok sessions, written into the directory given, one file a case,
and their names printed one a line as NAME KIND REFEREE, KIND being
  same     velkor plays what sigrok-cli reads from it, or both refuse it
  refused  velkor refuses what it cannot replay or what is damaged, whatever
           sigrok makes of it (no rate, a rate of 0, a sample that is no
           number, several devices, a bad CRC)
and REFEREE how sigrok-cli is asked: csv (-O csv, whose first column is the
channel), or analog (-O analog, the lines of the channel velkor names: sigrok's
CSV output garbles several analog channels, or logic and analog ones).
"""
import io, os, random, struct, subprocess, sys, warnings, zipfile

warnings.simplefilter('ignore')  # zipfile's word on a name written twice, which a case means

out = sys.argv[1]
cases = []
M = '[device 1]\nsamplerate=1 kHz\ntotal analog=1\nanalog1=A0\n'


def f32(*v):
    return struct.pack('<%df' % len(v), *v)


def session(name, members, meta=M, kind='same', version='2', method=zipfile.ZIP_DEFLATED, comment=b'', raw=None,
            referee='csv'):
    path = os.path.join(out, name + '.sr')
    buf = io.BytesIO()
    z = zipfile.ZipFile(buf, 'w', method)
    if version is not None:
        z.writestr('version', version)
    if meta is not None:
        z.writestr('metadata', meta.encode('utf-8', 'surrogateescape') if isinstance(meta, str) else meta)
    for m, data in members:
        z.writestr(m, data)
    z.comment = comment
    z.close()
    data = buf.getvalue()
    if raw:
        data = raw(data)
    open(path, 'wb').write(data)
    cases.append((name, kind, referee))


def chunks(*sizes, start=0.0, channel=1):
    v, ms = start, []
    for i, n in enumerate(sizes):
        ms.append(('analog-1-%d-%d' % (channel, i + 1), f32(*[v + q for q in range(n)])))
        v += n
    return ms


def eocd(data):
    return data.rindex(b'PK\x05\x06')


def patch(data, at, fmt, value):
    return data[:at] + struct.pack(fmt, value) + data[at + struct.calcsize(fmt):]


# Ordinary files: stored and deflated, comments, many chunks, any order.
session('deflated', chunks(3, 0, 5, 2))
session('stored', chunks(4, 4), method=zipfile.ZIP_STORED)
session('archive-comment', chunks(2, 2), comment=b'written by hand')
session('comment-with-end-signature', chunks(2, 3), comment=b'PK\x05\x06' + b'\0' * 16 + b'\0\0')
session('comment-with-end-signature-2', chunks(2, 3), comment=b'PK\x05\x06' + b'\0' * 8 + b'\xff' * 8 + b'\0\0tail')
session('bytes-after-the-end', chunks(3), raw=lambda d: d + b'garbage')
session('many-chunks', [('analog-1-1-%d' % m, f32(m)) for m in range(1, 1206)])
shuffled = chunks(*[1 + m % 4 for m in range(300)])
random.Random(7).shuffle(shuffled)
session('shuffled', shuffled)
session('swapped', chunks(1, 2, 3)[:1] + chunks(1, 2, 3)[2:] + chunks(1, 2, 3)[1:2])
session('odd-bytes', [('analog-1-1-1', f32(1, 2) + b'\1\2'), ('analog-1-1-2', f32(3))])
session('two-channels', chunks(2, 3) + chunks(4, channel=2, start=-9),
        meta='[device 1]\nsamplerate=2 kHz\ntotal analog=2\nanalog1=A\nanalog2=B\n', referee='analog')
session('logic-first', [('logic-1-1', b'\1\0\1')] + chunks(2, 2, channel=3),
        meta='[device 1]\ncapturefile=logic-1\ntotal probes=2\nsamplerate=1 kHz\nunitsize=1\ntotal analog=1\nanalog3=A0\n',
        referee='analog')
session('logic-unchunked', [('logic-1', b'\1\0\1')] + chunks(2, channel=3),
        meta='[device 1]\ncapturefile=logic-1\ntotal probes=2\nsamplerate=1 kHz\nunitsize=1\ntotal analog=1\nanalog3=A0\n')
session('logic-missing', chunks(2, channel=3),
        meta='[device 1]\ncapturefile=logic-1\ntotal probes=2\nsamplerate=1 kHz\nunitsize=1\ntotal analog=1\nanalog3=A0\n')

# Data descriptors: written to a stream that cannot seek.
class Unseekable(io.RawIOBase):
    def __init__(self):
        self.b = bytearray()
    def writable(self):
        return True
    def write(self, d):
        self.b += d
        return len(d)
u = Unseekable()
with zipfile.ZipFile(u, 'w', zipfile.ZIP_DEFLATED) as z:
    for n, d in [('version', b'2'), ('metadata', M.encode())] + chunks(3, 4):
        with z.open(n, 'w') as w:
            w.write(d)
open(os.path.join(out, 'data-descriptors.sr'), 'wb').write(bytes(u.b))
cases.append(('data-descriptors', 'same', 'csv'))

# zip64 sizes in every local header and entry.
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
    for n, d in [('version', b'2'), ('metadata', M.encode())] + chunks(2, 5):
        with z.open(n, 'w', force_zip64=True) as w:
            w.write(d)
open(os.path.join(out, 'zip64-sizes.sr'), 'wb').write(b.getvalue())
cases.append(('zip64-sizes', 'same', 'csv'))

# Junk before the first PK: offsets counted from the file's start, or not.
b = io.BytesIO()
b.write(b'y' * 100)
with zipfile.ZipFile(b, 'a', zipfile.ZIP_DEFLATED) as z:
    for n, d in [('version', b'2'), ('metadata', M.encode())] + chunks(2, 2):
        z.writestr(n, d)
open(os.path.join(out, 'junk-before.sr'), 'wb').write(b.getvalue())
cases.append(('junk-before', 'same', 'csv'))
session('junk-before-offsets-not-moved', chunks(3), raw=lambda d: b'x' * 100 + d)

# Which chunks: sigrok asks for analog-1-K-1, -2... by name until one is missing.
session('gap', chunks(1, 1) + [('analog-1-1-4', f32(9))])
session('no-first-chunk', chunks(1, 1, 1)[1:])
session('chunk-twice', chunks(1) + [('analog-1-1-1', f32(7))] + chunks(1, 1)[1:])
session('chunk-zero', [('analog-1-1-0', f32(5))] + chunks(2))
session('leading-zero', [('analog-1-1-01', f32(5))])
session('leading-zero-later', chunks(2) + [('analog-1-1-02', f32(5))])
session('unchunked', [('analog-1-1', f32(4, 5, 6))])
session('unchunked-and-chunked', chunks(2) + [('analog-1-1', f32(4, 5, 6))])
session('empty-chunk-between', chunks(2, 0, 1))
session('out-of-order-with-gap', [('analog-1-1-3', f32(3)), ('analog-1-1-1', f32(1)), ('analog-1-1-5', f32(5))])


def entry_twice(d):
    # The directory lists the last chunk's entry twice.
    e = eocd(d)
    n, size, off = struct.unpack('<HII', d[e + 10:e + 20])
    last = d.rindex(b'PK\x01\x02', off, e)
    dup = d[last:e]
    d = d[:e] + dup + d[e:]
    e += len(dup)
    d = patch(d, e + 8, '<H', n + 1)
    d = patch(d, e + 10, '<H', n + 1)
    return patch(d, e + 12, '<I', size + len(dup))
session('entry-listed-twice', chunks(2, 3), raw=entry_twice)

# The metadata as sigrok reads it.
session('total-analog-0', chunks(2), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=0\nanalog1=A0\n')
session('no-total-analog', chunks(2), meta='[device 1]\nsamplerate=1 kHz\nanalog1=A0\n')
session('analog5-alone', chunks(2, channel=5) + chunks(1), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1\nanalog5=A0\n')
session('probes-before', chunks(2, channel=3) + chunks(1),
        meta='[device 1]\nsamplerate=1 kHz\ntotal probes=2\ntotal analog=1\nanalog3=A0\n')
session('analog-before-probes', chunks(1, channel=1) + chunks(2, channel=2, start=7),
        meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1\ntotal probes=1\nanalog1=A0\n')
session('channel-not-named', chunks(2), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1\n')
session('name-before-total', chunks(2), meta='[device 1]\nsamplerate=1 kHz\nanalog1=A0\ntotal analog=1\n')
session('analog-key-not-a-number', chunks(2), meta=M + 'analogX=q\n')
session('analog01', chunks(2), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1\nanalog01=A0\n')
session('key-twice', chunks(2), meta=M + 'samplerate=2 kHz\n')
session('group-twice', chunks(2), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1\n[global]\n[device 1]\nanalog1=A0\nsamplerate=3 kHz\n')
session('crlf', chunks(2), meta=M.replace('\n', '\r\n'))
session('spaces-and-comments', chunks(2), meta='# x\n[device 1]\n  samplerate = 1 kHz\n\ntotal analog = 1 \n analog1 = A0  \n')
session('key-before-group', chunks(2), meta='x=1\n' + M)
session('line-no-key', chunks(2), meta=M + 'just words\n')
session('total-analog-not-a-number', chunks(2), meta='[device 1]\nsamplerate=1 kHz\ntotal analog=1x\nanalog1=A0\n')
session('device-x', chunks(2), meta=M.replace('device 1', 'device x'))
session('device-2-alone', chunks(2), meta=M.replace('device 1', 'device 2'))
session('no-version', chunks(2), version=None)
session('version-3', chunks(2), version='3')
session('version-1', chunks(2), version='1')
session('no-metadata', chunks(2), meta=None)

# Rates as sigrok parses them.
for i, r in enumerate(['3 MHZ', '1 THz', '+1000', '0.5', '1.5 MHz', '1.5MHz', '.5 kHz', '1 mHz', '2.5 kHz', '1k',
                       '1 k Hz', '1kHz ', ' 1kHz', 'abc', '1e3', '10 PHz', '1 hz', '7\\s', '1.']):
    session('rate-list-%d' % i, chunks(2), meta='[device 1]\nsamplerate=%s\ntotal analog=1\nanalog1=A0\n' % r)

# What velkor cannot replay, or finds damaged.
session('no-rate', chunks(2), meta='[device 1]\ntotal analog=1\nanalog1=A0\n', kind='refused')
session('rate-0', chunks(2), meta='[device 1]\nsamplerate=0\ntotal analog=1\nanalog1=A0\n', kind='refused')
session('rate-minus-1', chunks(2), meta='[device 1]\nsamplerate=-1\ntotal analog=1\nanalog1=A0\n', kind='refused')
session('nan-sample', [('analog-1-1-1', f32(1, float('nan'), 2))], kind='refused')
session('infinite-sample', [('analog-1-1-1', f32(1, float('inf')))], kind='refused')
session('two-devices', chunks(2), meta=M + M.replace('device 1', 'device 2'), kind='refused')
session('first-analog-disabled', chunks(1) + chunks(1, channel=5),
        meta='[device 1]\nsamplerate=1 kHz\ntotal analog=5\nanalog5=E\n', kind='refused')


def bad_crc(d):
    at = d.rindex(b'PK\x01\x02', 0, d.rindex(b'analog-1-1-1'))
    return patch(d, at + 16, '<I', struct.unpack('<I', d[at + 16:at + 20])[0] ^ 1)
session('bad-crc', chunks(3), kind='refused', raw=bad_crc)

# The directory's consistency: count, size, offset.
def count(delta):
    return lambda d: patch(patch(d, eocd(d) + 8, '<H', struct.unpack('<H', d[eocd(d) + 8:eocd(d) + 10])[0] + delta),
                           eocd(d) + 10, '<H', struct.unpack('<H', d[eocd(d) + 10:eocd(d) + 12])[0] + delta)
session('count-one-short', chunks(2, 2), raw=count(-1))
session('count-one-over', chunks(2, 2), raw=count(1))
session('size-short', chunks(2, 2), raw=lambda d: patch(d, eocd(d) + 12, '<I', struct.unpack('<I', d[eocd(d) + 12:eocd(d) + 16])[0] - 1))
session('offset-off', chunks(2, 2), raw=lambda d: patch(d, eocd(d) + 16, '<I', struct.unpack('<I', d[eocd(d) + 16:eocd(d) + 20])[0] + 1))


def no_zip64_end(d):
    # 70,000 entries and no zip64 end record: only the count's low 16 bits.
    e = eocd(d)
    loc = d.rindex(b'PK\x06\x07', 0, e)
    rec = d.rindex(b'PK\x06\x06', 0, loc)
    n, size, off = struct.unpack('<QQQ', d[rec + 32:rec + 56])
    tail = d[e:]
    d = d[:rec] + tail
    e = rec
    for at, fmt, v in [(8, '<H', n & 0xFFFF), (10, '<H', n & 0xFFFF), (12, '<I', size), (16, '<I', off)]:
        d = patch(d, e + at, fmt, v)
    return d
session('70000-chunks-no-zip64-end', [('analog-1-1-%d' % m, f32(m % 1000)) for m in range(1, 69999)],
        method=zipfile.ZIP_STORED, raw=no_zip64_end)

# A capture of sigrok's own demo device: logic and two analog channels.
demo = os.path.join(out, 'demo.sr')
if subprocess.run(['sigrok-cli', '-d', 'demo:analog_channels=2:logic_channels=8', '--samples', '3000', '-o', demo],
                  capture_output=True).returncode == 0:
    cases.append(('demo', 'same', 'analog'))

for c in cases:
    print(*c)
