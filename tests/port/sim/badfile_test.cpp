// Files that are no recording velkor can replay: one line naming the file
// and its fault, exit status 2. velkor runs on a terminal of its own
// (script's pseudo-terminal), which sees that line and nothing else: the
// file is refused before the terminal is touched.
#include <gtest/gtest.h>

#include <ostream>

#include "replay_rig.h"

namespace velkor::test {
namespace {

struct BadFile {
    const char* name;
    const char* make;  // sh commands, run in the test's directory
    const char* file;
    const char* fault;  // what follows "velkor: DIR/FILE: "
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadRecording : public testing::TestWithParam<BadFile> {};

TEST_P(BadRecording, OneLineNamingTheFileAndStatusTwo) {
    const BadFile& c = GetParam();
    TempDir d;
    Shell made = sh("cd " + shq(d.path()) + " && " + c.make);
    ASSERT_EQ(made.status, 0) << made.out;
    std::string path = d.file(c.file);
    std::string velkor = std::string(VELKOR_BINARY) + " --signal " + shq("file=" + path + ",amp=2");
    // Bounded: a file taken for a recording starts the program, which waits for a key.
    Shell run = sh("timeout -k 5 10 script -qec " + shq(velkor) + " /dev/null");
    EXPECT_EQ(run.status, 2);
    // A line end in a name is written out, so that the line stays one.
    std::string shown = path;
    for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 2) shown.replace(at, 1, "\\n");
    EXPECT_EQ(run.out, "velkor: " + shown + ": " + c.fault + "\r\n");
}

#define SESSION "sigrok-cli -d demo:analog_channels=1:logic_channels=0 --samples 100 -o s.sr"
#define CSV_HEADER "printf 'column,time_us,code,volts\\n'"
#define METADATA "printf 2 > version && printf '[device 1]\\ntotal analog=1\\nanalog1=CH1\\nsamplerate=%s\\n' "
// A zip of one stored member whose compression method (in its local header
// and in the central directory) is set to 14, lzma.
#define AS_LZMA(zip)                                                                                          \
    " && printf '\\016' | dd of=" zip " bs=1 seek=8 conv=notrunc 2>/dev/null && cd_at=$(od -An -tu4 -j $(($(stat " \
    "-c%s " zip ") - 6)) -N4 " zip ") && printf '\\016' | dd of=" zip " bs=1 seek=$((cd_at + 10)) conv=notrunc 2>/dev/null"

// A session of three chunks (analog-1-1-1 to -3, a hundred samples each,
// deflated), chunk M compressed by a method given in Python's zipfile's words.
#define CHUNK_IN(M, METHOD)                                                                                       \
    "python3 -c \"import struct,zipfile as Z;z=Z.ZipFile('s.sr','w',Z.ZIP_DEFLATED);z.writestr('version','2');"   \
    "z.writestr('metadata','[device 1]\\nsamplerate=1 kHz\\ntotal analog=1\\nanalog1=A0\\n');one=struct.pack('<f',1.0)*100;"       \
    "[z.writestr('analog-1-1-%d'%m,one,Z." METHOD " if m==" #M " else None) for m in (1,2,3)]\""
// A chunk of one sample (1.0) beside a metadata at 1 kHz, for zip to add.
#define PARTS METADATA "'1 kHz' > metadata && printf '\\000\\000\\200\\077' > analog-1-1-1"

INSTANTIATE_TEST_SUITE_P(
    Replay, BadRecording,
    testing::Values(
        BadFile{"NoSuchFile", "true", "missing.wav", "No such file or directory"},
        BadFile{"ADirectory", "mkdir sub", "sub", "Is a directory"},
        BadFile{"PlainText", "echo 'not a signal' > notes.txt", "notes.txt", "not a recording velkor reads"},
        BadFile{"EmptyFile", ": > empty.wav", "empty.wav", "not a recording velkor reads"},
        BadFile{"PngImage", "convert -size 8x8 xc:black t.png", "t.png",
                "not a recording velkor reads"},
        BadFile{"ZipWithoutMetadata", "echo x > a.txt && zip -q plain.zip a.txt", "plain.zip",
                "not a recording velkor reads: a zip file without sigrok's metadata"},
        BadFile{"SessionCutShort", SESSION " && head -c 300 s.sr > cut.sr", "cut.sr",
                "not a recording velkor reads: a damaged zip file"},
        BadFile{"LogicOnlySession", "sigrok-cli -d demo:analog_channels=0:logic_channels=8 --samples 100 -o s.sr",
                "s.sr", "no analog channel"},
        BadFile{"SessionWithoutSamplerate",
                SESSION " && unzip -p s.sr metadata | grep -v samplerate > metadata && zip -q s.sr metadata",
                "s.sr", "no sample rate"},
        BadFile{"SessionAtZeroHertz",
                SESSION " && unzip -p s.sr metadata | sed 's/^samplerate=.*/samplerate=0 Hz/' > metadata"
                        " && zip -q s.sr metadata",
                "s.sr", "zero sample rate"},
        BadFile{"SessionWithoutSamples", SESSION " && zip -q -d s.sr 'analog-1-1-*'", "s.sr",
                "no samples in analog-1-1 or analog-1-1-1 on"},
        BadFile{"WavWithoutSamples", "sox -n -r 48000 -c 1 e.wav trim 0 0", "e.wav", "no samples"},
        // libsndfile refuses a WAV whose rate is zero, as sox does.
        BadFile{"WavAtZeroHertz",
                "sox -n -r 48000 z.wav synth 0.1 sine 50 && printf '\\0\\0\\0\\0' | dd of=z.wav bs=1 seek=24 "
                "conv=notrunc 2>/dev/null",
                "z.wav", "not a recording velkor reads"},
        BadFile{"CsvHeaderOnly", CSV_HEADER " > h.csv", "h.csv", "no samples"},
        BadFile{"CsvOfOneRow", CSV_HEADER " > one.csv && echo 0,0,127,0.000000 >> one.csv", "one.csv",
                "no sample rate"},
        BadFile{"CsvAtOneInstant", CSV_HEADER " > same.csv && printf '0,0,127,0.0\\n1,0,128,0.01\\n' >> same.csv",
                "same.csv", "zero sample rate"},
        BadFile{"CsvUnevenTimes",
                CSV_HEADER " > uneven.csv && printf '0,0,127,0.0\\n1,100,128,0.01\\n2,250,129,0.02\\n' >> uneven.csv",
                "uneven.csv", "not a recording velkor reads: time_us is not evenly spaced at line 4"},
        // libsndfile's MPEG decoder prints on standard error by itself.
        BadFile{"SeventeenBytesOfMpeg", "printf '\\377\\373\\220\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0' > a.mp3",
                "a.mp3", "not a recording velkor reads"},
        BadFile{"SessionMetadataOver1MiB",
                "{ " METADATA "'1 kHz'; head -c 2200000 /dev/zero | tr '\\0' '#'; } > metadata && zip -q big.sr version metadata",
                "big.sr", "not a recording velkor reads: its metadata is larger than 1 MiB (2200055 bytes)"},
        BadFile{"SessionMetadataInLzma", METADATA "'1 kHz' > metadata && zip -q -0 lz.sr metadata" AS_LZMA("lz.sr") " && zip -q lz.sr version",
                "lz.sr",
                "not a recording velkor reads: its metadata is compressed by a method that cannot be read here: zip "
                "method 14 (lzma); sigrok writes deflate"},
        BadFile{"SamplerateWithTerminalCommands", "printf 2 > version && printf '[device 1]\\ntotal analog=1\\nanalog1=CH1\\nsamplerate=\\033]0;owned\\007\\033[2J\\n' > metadata && zip -q esc.sr version metadata",
                "esc.sr", "no sample rate: samplerate=\\x1b]0;owned\\x07\\x1b[2J is not a rate sigrok reads"},
        // What the directory tells of a chunk refuses it at the start, before it is played.
        BadFile{"SessionChunkInBzip2", CHUNK_IN(2, "ZIP_BZIP2"), "s.sr",
                "not a recording velkor reads: its member analog-1-1-2 is compressed by a method that cannot be read "
                "here: zip method 12 (bzip2); sigrok writes deflate"},
        BadFile{"SessionChunkInLzma", CHUNK_IN(3, "ZIP_LZMA"), "s.sr",
                "not a recording velkor reads: its member analog-1-1-3 is compressed by a method that cannot be read "
                "here: zip method 14 (lzma); sigrok writes deflate"},
        BadFile{"SessionChunkEncrypted", PARTS " && zip -q -e -P secret s.sr analog-1-1-1 && zip -q s.sr metadata version",
                "s.sr", "not a recording velkor reads: its member analog-1-1-1 is encrypted"},
        BadFile{"SessionMetadataEncrypted", PARTS " && zip -q s.sr analog-1-1-1 version && zip -q -e -P secret s.sr metadata",
                "s.sr", "not a recording velkor reads: its metadata is encrypted"},
        // The directory's first entry (the chunk) gives its local header near 16 MiB, in a file of a few hundred bytes.
        BadFile{"SessionChunkPastTheEnd",
                PARTS " && zip -q s.sr analog-1-1-1 metadata version && cd_at=$(od -An -tu4 -j $(($(stat -c%s s.sr) - 6)) -N4 "
                "s.sr) && printf '\\377\\377\\377\\000' | dd of=s.sr bs=1 seek=$((cd_at + 42)) conv=notrunc 2>/dev/null",
                "s.sr", "not a recording velkor reads: a damaged zip file: analog-1-1-1 lies past the end of the file"},
        BadFile{"NewlineInTheName", "true", "a\nb.wav", "No such file or directory"},
        BadFile{"CsvRowNotANumber", CSV_HEADER " > bad.csv && printf '0,0,127,0.0\\n1,100,128,high\\n' >> bad.csv",
                "bad.csv", "not a recording velkor reads: line 3 is not a row of column,time_us,code,volts"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test
