// Test fixture writer for the curve data of clips: motion binaries whose "Curve" targets are
// named curve groups with linear channels, and the "@FCURVE" table that holds them
// (kiva/cut/Kiva/Engine/Cut/Scheduler/ScheduleBinaryFormat.txt, index tables; each entry: a
// 16-byte name, u32 size at 16, the bytes from 32).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <writers/MotionWriter.h>
#include <writers/ScheduleWriter.h>

namespace cuttest {

struct Line {
    float base = 0.0f;
    float slope = 0.0f;  // per frame
};
struct CurveGroup {
    std::string name;
    std::map<std::string, Line> channels;  // "tx" ... "sz"
    std::string type = "Curve";            // another type: the name is known but has no curves
};

inline Bytes WriteClipCurves(const std::vector<CurveGroup>& groups, float endFrame = 1000.0f) {
    static const std::pair<const char*, int> kBits[] = {
        {"tx", 0}, {"ty", 1}, {"tz", 2}, {"rx", 13}, {"ry", 14}, {"rz", 15}, {"sx", 4}, {"sy", 5}, {"sz", 6}};
    motiontest::Motion m;
    m.endFrame = endFrame;
    for (const CurveGroup& g : groups) {
        motiontest::Target t;
        t.type = g.type;
        t.name = g.name;
        for (const auto& [channel, bit] : kBits) {
            auto found = g.channels.find(channel);
            if (found == g.channels.end()) continue;
            t.mask |= std::uint16_t(1u << bit);
            motiontest::Channel c;
            c.code = 2;  // Hermite with the line's slope at both keys
            const Line& line = found->second;
            c.hermite = {{0.0f, line.base, line.slope, line.slope},
                         {endFrame, line.base + endFrame * line.slope, line.slope, line.slope}};
            t.channels.push_back(c);
        }
        m.targets.push_back(t);
    }
    return motiontest::WriteMotion(m).bytes;
}

// "@FCURVE" content with one entry per curve data, entry i at slot order; sizeOverride
// replaces an entry's size word when it is not -1.
inline Bytes CurveTable(const std::vector<Bytes>& entries,
                        const std::vector<std::int64_t>& sizeOverride = {}) {
    const std::size_t n = entries.size();
    const std::size_t data = 2 * ((n & ~std::size_t{7}) + 8);
    Bytes out(data, 0);
    out[0] = std::uint8_t(n), out[1] = std::uint8_t(n >> 8);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = out.size() - data;
        out[2 + 2 * i] = std::uint8_t(at / 16), out[3 + 2 * i] = std::uint8_t((at / 16) >> 8);
        Bytes entry(32, 0);
        const std::string name = "curve" + std::to_string(i);
        std::copy(name.begin(), name.end(), entry.begin());
        std::int64_t size = i < sizeOverride.size() && sizeOverride[i] != -1
                                ? sizeOverride[i]
                                : std::int64_t(entries[i].size());
        Put32(entry, 16, std::uint32_t(size));
        entry.insert(entry.end(), entries[i].begin(), entries[i].end());
        entry.resize((entry.size() + 15) / 16 * 16, 0);
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace cuttest
