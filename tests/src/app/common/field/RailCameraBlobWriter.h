// The tests' rail-camera blob: one straight rail written by the tools' writer.
#pragma once
#include <writers/RailCameraWriter.h>

#include <cstdint>
#include <vector>

namespace vireo::field::test {

// A straight rail along z: the eye at height 3 and x = eyeX (eyeZ ahead of the guide), aiming
// at the guide at height 1, the direction curve straight up from the eye, the field of view
// growing from 40 to 60; near 0.5, far 1500.
inline std::vector<std::uint8_t> straightRailBlob(bool bigEndian, float eyeX = 4.0f, float eyeZ = 0.0f) {
    std::vector<railcam::Point> eye, aim, dir, guide, fov;
    for (int i = 0; i < 4; ++i) {
        const float z = -10.0f + 20.0f * float(i) / 3.0f;
        eye.push_back({eyeX, 3.0f, z + eyeZ});
        aim.push_back({0.0f, 1.0f, z});
        dir.push_back({eyeX, 4.0f, z + eyeZ});
        guide.push_back({0.0f, 0.0f, z});
        fov.push_back({40.0f + 20.0f * float(i) / 3.0f, 0.0f, 0.0f});
    }
    const railcam::Curve curves[5] = {railcam::clampedCurve(eye), railcam::clampedCurve(aim),
                                      railcam::clampedCurve(dir), railcam::clampedCurve(guide),
                                      railcam::clampedCurve(fov)};
    return railcam::writeRailCamera(curves, 0.5f, 1500.0f, bigEndian);
}

}  // namespace vireo::field::test
