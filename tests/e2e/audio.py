# Audio recordings for velkor --inspect, made in the folder given: WAVs
# written sample by sample (Python's wave, or by hand where it has no
# encoder: float), FLAC and OGG made from them by sox. One line a file:
#   NAME FORMAT CHANNELS SOX_STAT EXACT COUNT RATE FIRST LAST MIN MAX MEAN
# the first channel's samples, as they are in the file, at full scale +-1
# (an integer sample over 2^(bits-1), 8 bits offset by 128), or as sox
# decodes them in 16 bits (OGG is lossy: EXACT 0). SOX_STAT 0 where sox's stat cannot
# tell them (it clips a float past +-1).
import random
import struct
import subprocess
import sys
import wave

out = sys.argv[1]
r = random.Random(30)


def samples(n, top, loud):
    """n integers in [-top, top - 1], first and last not extremes; loud: the
    extremes both inside."""
    v = [r.randint(-top // 4, top // 4) for _ in range(n)]
    if loud:
        v[n // 3], v[2 * n // 3] = -top, top - 1
    return v


def pcm(name, bits, channels, rate, n, loud=True):
    top = 1 << (bits - 1)
    chans = [samples(n, top, loud) for _ in range(channels)]
    # the others louder and elsewhere: a wrong channel or a stride shows
    for c in chans[1:]:
        c[0], c[-1] = -top // 2, top // 2
    w = wave.open(f"{out}/{name}.wav", "wb")
    w.setnchannels(channels)
    w.setsampwidth(bits // 8)
    w.setframerate(rate)
    frames = bytearray()
    for i in range(n):
        for c in chans:
            s = c[i]
            frames += bytes([s + 128]) if bits == 8 else s.to_bytes(bits // 8, "little", signed=True)
    w.writeframes(bytes(frames))
    w.close()
    return [s / top for s in chans[0]]


def float_wav(name, rate, values):
    data = struct.pack(f"<{len(values)}f", *values)
    with open(f"{out}/{name}.wav", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 26 + 12 + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHHH", 18, 3, 1, rate, rate * 4, 4, 32, 0))
        f.write(b"fact" + struct.pack("<II", 4, len(values)))
        f.write(b"data" + struct.pack("<I", len(data)) + data)
    return list(struct.unpack(f"<{len(values)}f", data))


def sox(src, dst, *args):
    subprocess.run(["sox", f"{out}/{src}", *args, f"{out}/{dst}"], check=True)


def decoded(name):
    """The first channel as sox decodes it, as 32-bit floats."""
    raw = subprocess.run(["sox", f"{out}/{name}", "-t", "f32", "-", "remix", "1"], check=True,
                         capture_output=True).stdout
    return list(struct.unpack(f"<{len(raw) // 4}f", raw))


def row(name, fmt, channels, rate, v, sox_stat=1, exact=1):
    # the mean as velkor sums it: each sample as a float, in a double
    f = [struct.unpack("<f", struct.pack("<f", x))[0] for x in v]
    mean = sum(f) / len(f)
    print(name, fmt, channels, sox_stat, exact, len(v), rate, *(repr(x) for x in (f[0], f[-1], min(f), max(f), mean)))


# Counts across the reader's blocks (4096) and inspect's (65536).
row("pcm16.wav", "WAV", 1, 44100, pcm("pcm16", 16, 1, 44100, 70001))
row("pcm24.wav", "WAV", 1, 96000, pcm("pcm24", 24, 1, 96000, 4097))
row("pcm8.wav", "WAV", 1, 8000, pcm("pcm8", 8, 1, 8000, 12345))
row("stereo16.wav", "WAV", 2, 11025, pcm("stereo16", 16, 2, 11025, 30000))
row("three24.wav", "WAV", 3, 48000, pcm("three24", 24, 3, 48000, 5000))
unit = [r.uniform(-0.9, 0.9) for _ in range(9000)]
row("float.wav", "WAV", 1, 22050, float_wav("float", 22050, unit))
# Volts as stored: past full scale, which sox's stat clips.
volts = [r.uniform(-3.3, 3.3) for _ in range(5000)]
volts[1234] = -7.5
row("floatvolts.wav", "WAV", 1, 1000, float_wav("floatvolts", 1000, volts), sox_stat=0)

v = pcm("flac16", 16, 1, 32000, 100003)
sox("flac16.wav", "flac16.flac")
row("flac16.flac", "FLAC", 1, 32000, v)
v = pcm("flac24", 24, 2, 48000, 20000)
sox("flac24.wav", "flac24.flac")
row("flac24.flac", "FLAC", 2, 48000, v)
# Lossy: what it holds is what a decoder of Vorbis gives (sox's, in 16
# bits); quiet enough that no sample of it overshoots full scale.
pcm("vorbis", 16, 1, 44100, 44100, loud=False)
sox("vorbis.wav", "vorbis.ogg")
row("vorbis.ogg", "OGG", 1, 44100, decoded("vorbis.ogg"), exact=0)
pcm("vorbis2", 16, 2, 16000, 16000, loud=False)
sox("vorbis2.wav", "vorbis2.ogg")
row("vorbis2.ogg", "OGG", 2, 16000, decoded("vorbis2.ogg"), exact=0)
