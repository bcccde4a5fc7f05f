// Writes the packed-stream fuzz seeds into the folder named by the first argument: an option
// byte and a time byte (see tests/fuzz/kiva/dw/PackedStreamFuzz.cpp), then a stream as stored with
// every record type, in both layouts, deferred, additive and over five tracks.
#include <Kiva/Engine/Dw/SceneGraph/Node.h>

#include <cstdio>
#include <string>

#include <writers/PackedStreamWriter.h>

using namespace packtest;

namespace {

// The fuzz skeleton's joints are j0-j3: layout A names them by hash, layout B by target index.
std::uint32_t Id(bool layoutA, int j) {
    // The top bit of the hash is cleared because a record whose identifier has bit 31 set is
    // refused as damaged.
    return layoutA ? ::Varn::Kiva::Engine::Dw::SceneGraph::HashName(("j" + std::to_string(j)).c_str()) & 0x7FFFFFFFu
                   : std::uint32_t(j);
}

Stream EveryType(bool layoutA) {
    const motiontest::CompressedStream wide{true, 1.0f, 2.0f, {{{0, 0}, {20, 0x7FFF}}, {{30, 0x8FFF}}}};
    const motiontest::CompressedStream narrow{false, -0.5f, 1.0f, {{{3, 0x10}, {40, 0x7F}}}};
    using motiontest::QuantisedKey;
    const std::vector<std::vector<std::uint64_t>> turns{{QuantisedKey(20000, 1234567, 2, 0), QuantisedKey(9000, 3000, 8, 9)},
                                                        {QuantisedKey(70000, 40000, 1, 3)}};
    Stream s;
    s.layoutA = layoutA;
    Entry t, r;
    r.rotation = true;
    // A row lists one joint's types for tx, ty, tz, sx, sy and sz. Types 0, 1 and 27 are missing
    // here because they are rotations, which are added to their own entry below.
    const std::uint8_t types[4][6] = {{4, 12, 19, 24, 8, 16}, {11, 18, 23, 7, 15, 26}, {17, 22, 6, 14, 25, 9}, {21, 5, 13, 7, 15, 26}};
    for (int j = 0; j < 4; ++j) {
        for (std::uint8_t type : types[j]) {
            Record rec;
            // The number alone picks the builder, so the comparisons have to stay in rising order.
            // Joint 1 with type 7, for example, gets a compressed record with the wide stream, as
            // its index is odd.
            if (type <= 9) rec = Compressed(type, Id(layoutA, j), j % 2 ? wide : narrow);
            else if (type <= 16) rec = Constant(type, Id(layoutA, j), 0.5f * float(j + 1));
            else if (type <= 19) rec = Linear(type, Id(layoutA, j), {{1.0f, 0}, {-2.0f, 12}});
            else rec = Rest(type, Id(layoutA, j));
            t.records.push_back(rec);
        }
        Record rot = j == 2 ? Rest(27, Id(layoutA, j)) : Quantised(Id(layoutA, j), turns, j == 0);
        if (j == 0) rot.type = 1;
        r.records.push_back(rot);
    }
    s.groups = {{t, r}};
    return s;
}

bool Save(const std::string& folder, const std::string& name, std::uint8_t options, const Stream& s) {
    std::vector<std::uint8_t> bytes{options, 24};
    const std::vector<std::uint8_t> stream = WriteStream(s).bytes;
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure, since
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // The option values follow the seeds: 1 goes with layout A, 2 with deferred, 4 with additive
    // and 8 with several tracks. The chain stops at the first file that cannot be written.
    bool ok = Save(folder, "every_a", 1, EveryType(true)) && Save(folder, "every_b", 0, EveryType(false)) &&
              Save(folder, "deferred_a", 1 | 2, EveryType(true)) && Save(folder, "additive_b", 4, EveryType(false));
    Stream tracks = EveryType(false);
    // A second group, so that more than one track has something to play.
    tracks.groups.push_back({Entry{false, {Constant(11, 1, 3.0f)}, -1}});
    ok = ok && Save(folder, "tracks_b", 8, tracks);
    Stream small;
    // The layout is left at the Stream's default, which has to be layout A to match the hashed
    // identifier and option 1.
    small.groups = {{Entry{false, {Constant(11, Id(true, 1), 2.0f)}, -1}}};
    ok = ok && Save(folder, "small_a", 1, small);
    return ok ? 0 : 1;
}
