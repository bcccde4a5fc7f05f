// Writes the motion-binary fuzz seeds into the folder named by the first argument: every
// encoding in versions 49, 65 and 66 with a packed stream, and named tracks with second names.
#include <cstdio>
#include <string>

#include <writers/MotionWriter.h>
#include <writers/PackedStreamWriter.h>

using namespace motiontest;

namespace {

Target EveryEncoding(const std::string& name, const std::string& type) {
    Target t;
    t.type = type;
    t.name = name;
    t.subName = name + "Sub";
    // The mask has four bits set, and the first four channels are the ones without a custom name.
    // The other eight get names below, so changing the mask means moving that boundary too.
    t.mask = 0x0107;
    // The last sample has its sign bit set: 0x8FFF decodes to 1 - 2 * 4095/32767, about 0.75.
    CompressedStream s{true, 1.0f, 2.0f, {{{0, 0}, {200, 0x7FFF}}, {{10, 0x8FFF}}}};
    CompressedStream s8{false, 0.0f, 1.0f, {{{3, 0x10}, {60, 0x70}}}};
    Channel c[12];
    c[0].code = 0, c[0].constant = 2.5f;
    c[1].code = 2, c[1].hermite = {{0, 0, 0, 1}, {30, 3, 0.5f, 0}};
    c[2].code = 3, c[2].keys16 = {{0, 0, 100}, {2, 40, -500}}, c[2].flagByte = 1;
    c[3].code = 5, c[3].quantised = {{QuantisedKey(20000, 1234567, 2, 1)}, {QuantisedKey(90000, 3000000, 8, 7)}};
    c[4].code = 4, c[4].keys16 = {{1, 0, 0}, {5, 50, 0}}, c[4].flagByte = 1;
    c[5].code = 6, c[5].wMode = true, c[5].quantised = {{QuantisedKey(5, 77, 0, 0), QuantisedKey(100000, 5000, 1, 20)}};
    c[6].code = 7, c[6].steps = {{0, 1}, {12, 4}};
    c[7].code = 8, c[7].quats = {{0, 0, 0, 0, 1}, {40, 0, 0.6f, 0, 0.8f}};
    c[8].code = 10, c[8].streams = {s};
    c[9].code = 11, c[9].streams = {s8, s, s8, s};
    c[10].code = 12, c[10].random = {10, 0, 1, 5, 1, 0, 3}, c[10].randomMode = 21;
    c[11].code = 14;
    // Channel 4 gets the name MoveRatio, and channels 5 to 11 become custom5 to custom11.
    for (int i = 4; i < 12; ++i) c[i].customName = i == 4 ? "MoveRatio" : "custom" + std::to_string(i);
    t.channels.assign(c, c + 12);
    return t;
}

bool Save(const std::string& folder, const char* name, const Motion& m) {
    const Written w = WriteMotion(m);
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
    // Closing comes first in the condition, so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage and 1 means that a seed could not be written. The folder must
    // already exist, as nothing here creates it.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (std::uint32_t version : {49u, 65u, 66u}) {
        Motion m;
        m.version = version;
        m.targets = {EveryEncoding("Root", "Curve")};
        m.spu = true;
        // A layout-B stream (Header flag bit 4 clear) with a rotation and a translation entry.
        packtest::Stream s;
        s.layoutA = false;
        s.groups = {{packtest::Entry{true, {packtest::Quantised(0, {{QuantisedKey(900, 5000, 1, 2)}})}, -1},
                     packtest::Entry{false, {packtest::Constant(11, 0, 2.0f), packtest::Rest(25, 0)}, -1}}};
        m.spuStream = packtest::WriteStream(s).bytes;
        m.spuMisalign = 4;
        // Once one file fails, the short circuit skips the remaining writes, and the failure
        // carries through to the exit code.
        ok = ok && Save(folder, ("every" + std::to_string(version)).c_str(), m);
    }
    Motion tracks;
    tracks.flags = 8 | 1;
    tracks.tracks = {"Body", "Face"};
    // The type of each target names its track. Body appears on both sides of Face, so the targets
    // of one track are not adjacent.
    tracks.targets = {EveryEncoding("b0", "Body"), EveryEncoding("f0", "Face"), EveryEncoding("b1", "Body")};
    ok = ok && Save(folder, "tracks", tracks);
    Motion old;
    old.version = 48;
    // The explicit length keeps the trailing zero byte, which the constructor without a length
    // would drop, leaving three bytes.
    old.magic = std::string("mtb\0", 4);
    ok = ok && Save(folder, "old", old);
    return ok ? 0 : 1;
}
