// The LHA archive around a packed file: the first member's header (levels 0, 1 and 2), its
// checks and its extraction (-lh5- through lzh_unpack, -lh0- stored). It knows headers, not
// what the member holds. Little-endian numbers; every count and offset is checked against
// the archive's length before it is used.
#pragma once

#include <cstdint>

enum class LhaStatus {
    Ok,
    NotArchive,    // no "-lh?-" method string at offset 2
    Truncated,     // a header field, an extension header or the member runs past the end
    BadHeader,     // a header size, level or extension chain that cannot be, or a stored
                   // member whose packed and original sizes differ
    BadChecksum,   // level 0/1 header checksum, or the level-2 header CRC, does not match
    UnknownMethod, // a method other than -lh0- and -lh5-
    TooLarge,      // the original size is above the caller's bound
    BadTable,      // the -lh5- stream is corrupt
    BadCrc,        // the extracted bytes fail the member's CRC-16
};

struct LhaMember {
    uint8_t level = 0;         // header level 0, 1 or 2
    uint8_t method = 0;        // the digit of "-lhN-": 0 stored, 5 the 8 KiB-window method
    uint32_t dataoffset = 0;   // first byte of the member's data in the archive
    uint32_t packedsize = 0;   // bytes of member data at dataoffset (extension headers excluded)
    uint32_t originalsize = 0; // bytes once extracted
    uint16_t crc = 0;          // CRC-16 of the extracted bytes
};

// The cheap test: a "-lh?-" method string at offsets 2 to 6.
bool HasLhaSignature(const uint8_t* data, uint32_t size);

// The CRC-16 of the archives (polynomial 0xA001 reflected), continued from crc (0 to start).
uint16_t LhaCrc16(const uint8_t* data, uint32_t size, uint16_t crc = 0);

// Reads and checks the first member's header of the size bytes at data; the archive's further
// members, if any, are not looked at. maxoriginal: the largest original size accepted (bytes).
LhaStatus ReadLhaMember(const uint8_t* data, uint32_t size, uint32_t maxoriginal,
                        LhaMember& member);

// Extracts the first count bytes (at most member.originalsize) of member into output. The
// CRC-16 is checked only when count is the whole original size. Uses lzh_unpack's one
// decoder record: not reentrant.
LhaStatus ExtractLhaMember(const uint8_t* data, const LhaMember& member, uint8_t* output,
                           uint32_t count);

// A short English text for status (no trailing punctuation), e.g. "the archive is cut short".
const char* LhaStatusText(LhaStatus status);
