// What kind of recording a file is, from its bytes: velkor's frame CSV by
// its header (a byte-order mark before it allowed), a sigrok session where
// a zip begins the file or a zip directory ends it (as libzip finds one,
// after whatever comes before it; never a file an audio container begins),
// else a file for the audio reader.
#pragma once

#include "formats/bytesource.h"

namespace velkor::plat {

enum class RecordingKind { frame_csv, session, audio };

// The kind; read_failed when the first bytes cannot be read (bytes.fault() says why).
RecordingKind recording_kind(ByteSource& bytes, bool& read_failed);

}  // namespace velkor::plat
