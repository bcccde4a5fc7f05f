// Writes a motion-track block from its plain-text description (fixtures/*.track.txt): the
// "radius", "joint" and "frame" lines become the block a clip carries, little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vireo::battle::test {

// Reads a track description into plain float lists and lays them out as one byte block.
// parseMotionTrack() keeps the order of the text, and writeMotionTrack() sizes the block from the
// counts, then fills it through putFloat() and putWord(), which write in place and never grow the
// buffer.
struct MotionTrackText {
    float radius = 0.0f;
    std::vector<float> joints;
    std::vector<std::vector<float>> frames;  // root x y z, then x y z per joint
};

inline MotionTrackText parseMotionTrack(const std::string& path) {
    MotionTrackText t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        float v;
        if (key == "radius") words >> t.radius;
        if (key == "joint" && (words >> v)) t.joints.push_back(v);
        if (key == "frame") {
            t.frames.emplace_back();
            while (words >> v) t.frames.back().push_back(v);
        }
    }
    return t;
}

inline void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(w >> (8 * i));
}
inline void putFloat(std::vector<std::uint8_t>& out, std::size_t at, float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    putWord(out, at, w);
}

inline std::vector<std::uint8_t> writeMotionTrack(const MotionTrackText& t) {
    const std::size_t joints = t.joints.size(), frames = t.frames.size();
    // Two joints and three frames take 68 + 8 + 36 + 72 = 184 bytes.
    std::vector<std::uint8_t> out(68 + 4 * joints + 12 * frames + 12 * joints * frames, 0);
    putFloat(out, 56, t.radius);
    putWord(out, 60, std::uint32_t(frames));
    putWord(out, 64, std::uint32_t(joints));
    std::size_t at = 68;
    for (float r : t.joints) putFloat(out, at, r), at += 4;
    for (const auto& f : t.frames)
        for (int c = 0; c < 3; ++c) putFloat(out, at, f.at(c)), at += 4;
    // The text groups values by frame, the block by joint: all frames of joint 0, then all of
    // joint 1. Joint 1 starts at value 6 of its frame, after the root and joint 0. A frame line
    // that is too short makes at() throw.
    for (std::size_t j = 0; j < joints; ++j)
        for (const auto& f : t.frames)
            for (int c = 0; c < 3; ++c) putFloat(out, at, f.at(3 + 3 * j + c)), at += 4;
    return out;
}

}  // namespace vireo::battle::test
