// The signatures of a zip file's records, as numbers read little-endian: the
// reader and the writer of sessions agree on them here.
#pragma once

#include <cstdint>

namespace velkor::plat::zip_record {

inline constexpr uint32_t local = 0x04034b50;    // a member's local header
inline constexpr uint32_t entry = 0x02014b50;    // a central directory entry
inline constexpr uint32_t end = 0x06054b50;      // the end of the central directory
inline constexpr uint32_t end64 = 0x06064b50;    // its zip64 form
inline constexpr uint32_t locator = 0x07064b50;  // where the zip64 end record is

// A local header's size before its name and extra field.
inline constexpr uint64_t local_size = 30;

}  // namespace velkor::plat::zip_record
