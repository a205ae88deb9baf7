#include "tools/demotune/formats.h"

#include "tarnok/encoder.h"

#include <cstring>
#include <string>

namespace {

void PutText(std::vector<uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text) + 1); // with its NUL
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Calls write(reg, value) for each register frame i sets: all of 0 to 12 in the first frame,
// then those that changed; 13 only where the envelope restarts.
template <typename Write>
void ForEachWrite(const std::vector<DemoFrame>& frames, size_t i, Write write) {
    for (uint8_t r = 0; r <= 12; ++r)
        if (i == 0 || frames[i].regs[r] != frames[i - 1].regs[r]) write(r, frames[i].regs[r]);
    if (frames[i].envrestart) write(uint8_t{13}, frames[i].regs[13]);
}

} // namespace

const DemoTuneInfo& DemoInfo() {
    static const DemoTuneInfo info{
        "Lantern Road",
        "The Ovix developers",
        "Ovix demo tune",
        "tools/demotune",
        "Composed for Ovix: melody, arpeggio and drums, envelope bass.",
        2025,
    };
    return info;
}

std::vector<uint8_t> WritePsg(const std::vector<DemoFrame>& frames) {
    std::vector<uint8_t> out = {'P', 'S', 'G', 0x1A};
    out.resize(16, 0); // the rest of the header: not read
    for (size_t i = 0; i < frames.size(); ++i) {
        out.push_back(0xFF);
        ForEachWrite(frames, i, [&](uint8_t r, uint8_t v) {
            out.push_back(r);
            out.push_back(v);
        });
    }
    return out;
}

std::vector<uint8_t> WriteAzx(const std::vector<DemoFrame>& frames, const DemoTuneInfo& info) {
    std::vector<uint8_t> out = {'Z', 'X', 'A', 'u', 'd', 'i', 'o', '!', 1, 0, 0};
    out.push_back(0x10); // the info block, right at offset 11
    const struct {
        uint8_t tag;
        const char* text;
    } tags[] = {{1, info.title}, {2, info.author}, {4, info.from}, {0xFF, info.comments}};
    for (const auto& t : tags) {
        out.push_back(t.tag);
        PutText(out, t.text);
    }
    out.push_back(3); // year, as decimal text
    const std::string year = std::to_string(info.year);
    PutText(out, year.c_str());
    out.push_back(0);    // end of the tags
    out.push_back(0x15); // the data block
    for (size_t i = 0; i < frames.size(); ++i) {
        ForEachWrite(frames, i, [&](uint8_t r, uint8_t v) {
            PutBigEndian(out, 0, 4); // stamp: the start of the frame
            out.push_back(r);
            out.push_back(v);
        });
        out.push_back(0xFF);
    }
    return out;
}

std::vector<uint8_t> WriteVtx(const std::vector<DemoFrame>& frames, const DemoTuneInfo& info) {
    const size_t count = frames.size();
    std::vector<uint8_t> data(14 * count);
    for (size_t f = 0; f < count; ++f)
        for (size_t r = 0; r < 14; ++r)
            data[r * count + f] = r == 13 && !frames[f].envrestart ? 255 : frames[f].regs[r];
    const std::vector<uint8_t> packed = lzh_encode_buffer(data.data(), data.size());
    if (packed.empty()) return {};

    std::vector<uint8_t> out = {'a', 'y'};
    // Bytes 2 to 9, which our player does not read: channel layout 1 (A B C), loop frame 0,
    // chip clock 1773400 Hz, 50 frames a second.
    out.push_back(1);
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, 1773400, 4);
    out.push_back(50);
    PutLittleEndian(out, info.year, 2);
    PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
    for (const char* text : {info.title, info.author, info.from, info.tracker, info.comments})
        PutText(out, text);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
