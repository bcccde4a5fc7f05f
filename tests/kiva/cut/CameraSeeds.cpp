// Writes seed images for the camera fuzz target into the folder given as argument.
#include <cstdio>
#include <string>

#include <writers/CameraWriter.h>

// Returns 2 unless exactly one argument is given, and 1 at the first seed that cannot be opened,
// leaving earlier seeds on disk. The folder must already exist, because fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using namespace cameratest;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    seeds.emplace_back("empty", WriteCamera(Camera{}).bytes);
    Camera c;
    c.timeOffset = 2.5f;
    c.curves = WriteCurves({Track{{"tx", {0, 0.1f}}},
                            Track{{"tx", {1, 1}}, {"rx", {10, 2}}, {"ry", {0, 3}}, {"rz", {5, 0}}, {"sy", {2, 0}}},
                            Track{{"ty", {35, 0.5f}}, {"rx", {0, 9}}}, Track{{"tz", {-5, 0}}}});
    CameraRecord a;
    a.eye = {1};
    a.aim = {3};
    a.up = {2};
    a.focalTrack = 2;
    a.rollTrack = 2;
    CameraRecord b = a;
    b.eye = {1, 1, 3};
    // Track number 40 lies well past the four tracks built above, and the eye list repeats 1, so
    // this record covers range and repetition where a covers neither.
    b.focalTrack = 40;
    c.cameras = {a, b, CameraRecord{}};
    seeds.emplace_back("three-cameras", WriteCamera(c).bytes);
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return 0;
}
