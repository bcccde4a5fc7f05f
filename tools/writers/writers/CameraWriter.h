// Test fixture writer for camera binaries, following
// kiva/cut/Kiva/Engine/Cut/Plugins/CameraBinaryFormat.txt. The curve data is a motion binary
// from the motion fixture writer; Written tells where each part landed so tests can damage it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cameratest {

struct CameraRecord {
    float verticalAperture = 24.0f;
    float horizontalAperture = 36.0f;
    float nearClip = 1.0f;
    float farClip = 1000.0f;
    std::vector<std::uint16_t> eye, up, aim;  // track indices
    std::uint16_t focalTrack = 0xFFFF;
    std::uint16_t rollTrack = 0xFFFF;
};

struct Camera {
    std::uint16_t chunkOffset = 16;
    std::uint16_t switcherTrack = 0;
    float timeOffset = 0.0f;
    std::vector<std::uint8_t> curves;  // the embedded "ccd" data
    std::vector<CameraRecord> cameras;
};

struct Written {
    std::vector<std::uint8_t> bytes;
    std::size_t chunk = 0, curveBlock = 0, table = 0, records = 0;
};

Written WriteCamera(const Camera& camera);

// Curve data with one track per entry, each one target whose channels ("tx", "ry", ...) are
// linear in frames: value = base + slope * frame.
struct Linear {
    float base = 0.0f;
    float slope = 0.0f;
};
using Track = std::map<std::string, Linear>;
std::vector<std::uint8_t> WriteCurves(const std::vector<Track>& tracks);

}  // namespace cameratest
