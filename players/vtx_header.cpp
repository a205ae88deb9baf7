/*
 * Turns the start of a VTX file in memory into a VtxHeader. No text is copied, so the file's bytes
 * must outlive the header.
 */
#include "players/vtx_header.h"

#include <cstring>

bool HasVtxSignature(const uint8_t* data, uint32_t size) {
    return size >= 2 && (std::memcmp(data, "ay", 2) == 0 || std::memcmp(data, "ym", 2) == 0);
}

VtxHeaderStatus ReadVtxHeader(const uint8_t* data, uint32_t size, VtxHeader& header) {
    header = VtxHeader{};
    // A file cut short inside the fixed fields has no year or length to read: not a VTX file.
    if (!HasVtxSignature(data, size) || size < kVtxTextsOffset) return VtxHeaderStatus::NotVtx;
    // Low byte first: stored bytes 34 12 (hex) give 0x1234, whatever the host's byte order.
    header.loopframe = static_cast<uint16_t>(data[kVtxLoopOffset] | data[kVtxLoopOffset + 1] << 8);
    header.year = static_cast<uint16_t>(data[kVtxYearOffset] | data[kVtxYearOffset + 1] << 8);
    header.unpackedlength = 0;
    for (int i = 3; i >= 0; --i)
        header.unpackedlength = header.unpackedlength << 8 | data[kVtxLengthOffset + i];
    uint32_t pos = kVtxTextsOffset;
    for (std::string_view& text : header.texts) {
        const uint8_t* start = data + pos;
        // Without a NUL the text takes the rest of the file and pos becomes size, so later texts
        // are empty and packedoffset equals size.
        const void* nul = pos < size ? std::memchr(start, 0, size - pos) : nullptr;
        const uint32_t length =
            nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start)
                           : size - pos;
        text = std::string_view(reinterpret_cast<const char*>(start), length);
        pos += length;
        if (pos < size) ++pos; // its NUL
    }
    header.packedoffset = pos;
    // Tested last, so a refused song still has its texts for PlayVtx to publish.
    if (header.unpackedlength > kVtxMaxUnpacked) return VtxHeaderStatus::TooLarge;
    return VtxHeaderStatus::Ok;
}
