// The motion viewer's environment lighting: the locations listed in the development file
// "sys\gmaster\envmap\locations.csv" (comma-separated; the first field of each of the first
// eight lines, at most eight characters, names a location) that have an environment texture
// file, and which of them lights the scene. One instance lives with the viewer.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::motionviewer {

class MotionViewerEnvMapSelector {
public:
    static constexpr std::int32_t kMaxLocations = 8;
    static constexpr std::int32_t kMaxNameLength = 8;
    // The spherical-harmonics block handed over from a location's coefficient file.
    static constexpr std::int32_t kCoefficientBytes = 112;
    static constexpr const char* kLocationsPath = "sys\\gmaster\\envmap\\locations.csv";
    static constexpr const char* kTexturePattern = "sys\\gmaster\\envmap\\bin\\%s.win32.bin";
    static constexpr const char* kCoefficientPattern = "sys\\gmaster\\envmap\\shb\\%s.win32.shb";

    // Whether a data file exists; replaceable so the list can be read without a file layer.
    using FileExists = bool (*)(const char* path);

    MotionViewerEnvMapSelector();

    // Reads the locations file (a missing one leaves no locations, reported) and selects
    // location 0.
    void create();
    // The same over bytes already in memory (size bytes, no terminator needed).
    void createFromBytes(const char* bytes, std::int32_t size);
    // Location i (< count) lights the scene; -1 takes the environment lighting away. Another
    // index changes nothing (false).
    bool select(std::int32_t index);

    // The location names of the first eight lines, in order, without checking their files:
    // the count written. A longer first field keeps its first eight characters (reported).
    static std::int32_t parseLocations(const char* bytes, std::int32_t size, FixedName (&out)[kMaxLocations]);
    // What a locations file's author would want to know: null when every listed name is used
    // as written, else why not.
    static const char* checkText(const char* bytes, std::int32_t size);

    void setFileExists(FileExists exists) { exists_ = exists; }

    FixedName names[kMaxLocations] = {};
    std::int32_t count = 0;
    std::int32_t selected = -1;

private:
    FileExists exists_;
};

}  // namespace vireo::motionviewer
