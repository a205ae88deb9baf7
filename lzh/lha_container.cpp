// The LHA member header and its extraction.
#include "lzh/lha_container.h"

#include "lzh/lzh.h"

#include <array>
#include <cstring>

namespace {

uint32_t Le16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Offsets of the fields the three levels share.
constexpr uint32_t kMethodOffset = 2, kPackedOffset = 7, kOriginalOffset = 11, kLevelOffset = 20;
constexpr uint32_t kExtensionType0Crc = 0x00; // the level-2 "common" extension: header CRC

// Walks the extension headers from pos, the first of size first, all within limit. Sets
// end to the byte after the last one and crcfield to the offset of a type-0 header's CRC (0
// when there is none).
LhaStatus WalkExtensions(const uint8_t* data, uint32_t pos, uint32_t first, uint32_t limit,
                         uint32_t& end, uint32_t& crcfield) {
    crcfield = 0;
    uint32_t next = first;
    while (next != 0) {
        // type byte + its fields + the next size: 3 bytes at the least, so the walk ends.
        if (next < 3) return LhaStatus::BadHeader;
        if (pos > limit || next > limit - pos) return LhaStatus::Truncated;
        if (data[pos] == kExtensionType0Crc && next >= 5 && crcfield == 0) crcfield = pos + 1;
        const uint32_t following = Le16(data + pos + next - 2);
        pos += next;
        next = following;
    }
    end = pos;
    return LhaStatus::Ok;
}

LhaStatus ReadLevel01(const uint8_t* data, uint32_t size, LhaMember& m) {
    const uint32_t h = data[0];
    const uint32_t namelength = data[21];
    // Level 0 ends with the CRC after the name; level 1 adds the OS id and a next size.
    const uint32_t fields = 22 + namelength + (m.level == 0 ? 2 : 5);
    if (h + 2 < fields) return LhaStatus::BadHeader;
    if (h + 2 > size) return LhaStatus::Truncated;
    uint8_t sum = 0;
    for (uint32_t i = 2; i < h + 2; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    if (sum != data[1]) return LhaStatus::BadChecksum;
    m.crc = static_cast<uint16_t>(Le16(data + 22 + namelength));
    uint32_t end = h + 2;
    if (m.level == 1) {
        uint32_t crcfield = 0;
        const LhaStatus walked = WalkExtensions(data, h + 2, Le16(data + h), size, end, crcfield);
        if (walked != LhaStatus::Ok) return walked;
        // Level 1 counts the extension headers in the packed size (the usual reading; no
        // level-1 YM file is known to test it against).
        const uint32_t extensions = end - (h + 2);
        if (m.packedsize < extensions) return LhaStatus::BadHeader;
        m.packedsize -= extensions;
    }
    m.dataoffset = end;
    return LhaStatus::Ok;
}

LhaStatus ReadLevel2(const uint8_t* data, uint32_t size, LhaMember& m) {
    constexpr uint32_t kFixed = 26;
    const uint32_t h = Le16(data);
    if (h < kFixed) return LhaStatus::BadHeader;
    if (h > size) return LhaStatus::Truncated;
    m.crc = static_cast<uint16_t>(Le16(data + 21));
    uint32_t end = 0, crcfield = 0;
    const LhaStatus walked = WalkExtensions(data, kFixed, Le16(data + 24), h, end, crcfield);
    if (walked != LhaStatus::Ok) return walked;
    if (crcfield != 0) {
        // The header's CRC covers the whole header with its own two bytes read as 0.
        const uint8_t zero[2] = {0, 0};
        uint16_t crc = LhaCrc16(data, crcfield);
        crc = LhaCrc16(zero, 2, crc);
        crc = LhaCrc16(data + crcfield + 2, h - crcfield - 2, crc);
        if (crc != Le16(data + crcfield)) return LhaStatus::BadChecksum;
    }
    m.dataoffset = h; // any bytes between the last extension and h are padding
    return LhaStatus::Ok;
}

} // namespace

bool HasLhaSignature(const uint8_t* data, uint32_t size) {
    return size >= 7 && std::memcmp(data + kMethodOffset, "-lh", 3) == 0 && data[6] == '-';
}

namespace {

// The CRC after the eight shifts of one byte, for each value of the byte XOR the CRC's low byte.
constexpr std::array<uint16_t, 256> BuildCrcTable() {
    std::array<uint16_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t crc = v;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t[v] = static_cast<uint16_t>(crc);
    }
    return t;
}

constexpr std::array<uint16_t, 256> kCrcTable = BuildCrcTable();

} // namespace

uint16_t LhaCrc16(const uint8_t* data, uint32_t size, uint16_t crc) {
    for (uint32_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

LhaStatus ReadLhaMember(const uint8_t* data, uint32_t size, uint32_t maxoriginal,
                        LhaMember& member) {
    member = LhaMember{};
    if (!HasLhaSignature(data, size)) return LhaStatus::NotArchive;
    constexpr uint32_t kLevel2Fixed = 26, kLevel0Fixed = 22;
    if (size < kLevel0Fixed) return LhaStatus::Truncated;
    member.level = data[kLevelOffset];
    member.packedsize = Le32(data + kPackedOffset);
    member.originalsize = Le32(data + kOriginalOffset);
    LhaStatus status = LhaStatus::BadHeader;
    if (member.level <= 1) {
        status = ReadLevel01(data, size, member);
    } else if (member.level == 2) {
        status = size < kLevel2Fixed ? LhaStatus::Truncated : ReadLevel2(data, size, member);
    }
    if (status != LhaStatus::Ok) return status;
    const uint8_t digit = data[5];
    if (digit != '0' && digit != '5') return LhaStatus::UnknownMethod;
    member.method = static_cast<uint8_t>(digit - '0');
    if (member.method == 0 && member.packedsize != member.originalsize) return LhaStatus::BadHeader;
    if (member.originalsize > maxoriginal) return LhaStatus::TooLarge;
    if (member.dataoffset > size || member.packedsize > size - member.dataoffset)
        return LhaStatus::Truncated;
    return LhaStatus::Ok;
}

LhaStatus ExtractLhaMember(const uint8_t* data, const LhaMember& member, uint8_t* output,
                           uint32_t count) {
    if (count > member.originalsize) count = member.originalsize;
    const uint8_t* packed = data + member.dataoffset;
    if (member.method == 0) {
        if (count != 0) std::memcpy(output, packed, count);
    } else if (lzh_unpack(packed, member.packedsize, count, output) != LZH_UNPACK_OK) {
        return LhaStatus::BadTable;
    }
    if (count == member.originalsize && LhaCrc16(output, count) != member.crc)
        return LhaStatus::BadCrc;
    return LhaStatus::Ok;
}

const char* LhaStatusText(LhaStatus status) {
    switch (status) {
    case LhaStatus::Ok:
        return "ok";
    case LhaStatus::NotArchive:
        return "not an LHA archive";
    case LhaStatus::Truncated:
        return "the archive is cut short";
    case LhaStatus::BadHeader:
        return "the archive's header is damaged";
    case LhaStatus::BadChecksum:
        return "the archive's header checksum does not match";
    case LhaStatus::UnknownMethod:
        return "the archive's packing method is not -lh5- or -lh0-";
    case LhaStatus::TooLarge:
        return "the archived file is too large";
    case LhaStatus::BadTable:
        return "Bad table";
    case LhaStatus::BadCrc:
        return "the unpacked data fails the archive's CRC";
    }
    return "";
}
