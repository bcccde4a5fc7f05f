/*
 * Builds camera test data in memory. WriteCamera places a chunk, a block of curve bytes, a table
 * of 80-byte camera records and their track lists one after another, and returns the main offsets
 * along with the bytes. WriteCurves makes motion data in which each animated channel is a straight
 * line, leaving the encoding to the motion writer.
 */
#include <writers/CameraWriter.h>

#include <cstring>

#include <writers/MotionWriter.h>

namespace cameratest {

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void PutF(std::vector<std::uint8_t>& b, std::size_t at, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
std::size_t Align16(std::size_t n) { return (n + 15) & ~std::size_t(15); }

}  // namespace

// All offsets are worked out before the buffer is sized, since the Put helpers write in place and
// never grow it. With chunkOffset 16 and 100 curve bytes, the curve block is at 96, its data at
// 112, the table at 224 (212 rounded up) and the records at 240.
Written WriteCamera(const Camera& c) {
    Written w;
    auto& b = w.bytes;
    w.chunk = c.chunkOffset;
    w.curveBlock = w.chunk + 80;
    const std::size_t curveData = w.curveBlock + 16;
    w.table = Align16(curveData + c.curves.size());
    w.records = w.table + 16;
    std::size_t lists = w.records + c.cameras.size() * 80;
    std::size_t listBytes = 0;
    for (const CameraRecord& r : c.cameras) listBytes += 2 * (r.eye.size() + r.up.size() + r.aim.size());
    b.assign(Align16(lists + listBytes) + 16, 0);
    Put32(b, 8, 2);
    Put16(b, 14, c.chunkOffset);
    Put16(b, w.chunk + 48 + 6, c.switcherTrack);
    PutF(b, w.chunk + 48 + 12, c.timeOffset);
    Put32(b, w.curveBlock + 8, std::uint32_t(c.curves.size()));
    Put32(b, w.curveBlock + 12, std::uint32_t(w.table - w.curveBlock));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!c.curves.empty()) std::memcpy(&b[curveData], c.curves.data(), c.curves.size());
    b[w.table + 6] = std::uint8_t(c.cameras.size());
    for (std::size_t i = 0; i < c.cameras.size(); ++i) {
        const CameraRecord& r = c.cameras[i];
        const std::size_t at = w.records + i * 80;
        PutF(b, at + 32, r.verticalAperture);
        PutF(b, at + 36, r.horizontalAperture);
        PutF(b, at + 40, r.nearClip);
        PutF(b, at + 44, r.farClip);
        const std::vector<std::uint16_t>* order[3] = {&r.eye, &r.up, &r.aim};
        for (int k = 0; k < 3; ++k) {
            b[at + 48 + k] = std::uint8_t(order[k]->size());
            // List offsets count from the table, not from the start of the file. lists moves on
            // through all cameras, so the lists lie back to back: with the table at 224 and lists
            // at 320, an eye list of two tracks gets 96 and the up list after it 100.
            Put32(b, at + 52 + 4 * k, std::uint32_t(lists - w.table));
            for (std::uint16_t track : *order[k]) {
                Put16(b, lists, track);
                lists += 2;
            }
        }
        Put16(b, at + 64, r.focalTrack);
        Put16(b, at + 66, r.rollTrack);
    }
    return w;
}

std::vector<std::uint8_t> WriteCurves(const std::vector<Track>& tracks) {
    // Mask bit of each channel name, in the reader's record order.
    static const std::pair<const char*, int> kBits[] = {{"tx", 0},  {"ty", 1},  {"tz", 2}, {"rx", 13}, {"ry", 14},
                                                        {"rz", 15}, {"sx", 4},  {"sy", 5}, {"sz", 6}};
    motiontest::Motion m;
    m.endFrame = 1000.0f;
    // A track with no channels still gets its name and target, so target i stays track i.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string name = "cam" + std::to_string(i);
        m.tracks.push_back(name);
        motiontest::Target t;
        t.type = name;
        t.name = name;
        // Walking kBits, not the track's own map, fixes the order of the channels. A track with tx
        // and rz gets mask 0x8001.
        for (const auto& [channel, bit] : kBits) {
            auto found = tracks[i].find(channel);
            if (found == tracks[i].end()) continue;
            t.mask |= std::uint16_t(1u << bit);
            motiontest::Channel c;
            c.code = 2;  // Hermite with the line's slope at both keys
            const Linear& line = found->second;
            // Each key holds frame, value and two slopes. With base 2 and slope 0.5 the values are
            // 2 at frame 0 and 502 at frame 1000; slopes equal to the line's own make the Hermite
            // curve exactly that line.
            c.hermite = {{0.0f, line.base, line.slope, line.slope},
                         {1000.0f, line.base + 1000.0f * line.slope, line.slope, line.slope}};
            t.channels.push_back(c);
        }
        m.targets.push_back(t);
    }
    return motiontest::WriteMotion(m).bytes;
}

}  // namespace cameratest
