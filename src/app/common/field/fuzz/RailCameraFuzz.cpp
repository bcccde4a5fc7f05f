// libFuzzer entry over the rail-camera "cam" blob reader: the input is one blob, checked,
// converted and read into curves, which are then followed at a few player positions. No read
// may leave the blob; a refused blob must stay as it was.
#include <app/common/field/FieldPlayerRailCamera.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo;
    static bool ready = [] {
        initDebugLog();
        return true;
    }();
    (void)ready;
    if (size > 1u << 20) return 0;
    std::vector<std::uint8_t> blob(data, data + size);
    field::FieldPlayerRailCamera rail;
    if (!rail.assignFromResource(blob.data(), std::uint32_t(blob.size()), FixedName::fromText("fuzz"))) {
        field::RailBlobLayout layout;
        const char* why = "";
        if (!field::checkRailCameraBlob(data, std::uint32_t(size), &layout, &why) &&
            size > 0 && std::memcmp(blob.data(), data, size) != 0)
            std::abort();  // a refused blob was changed
        return 0;
    }
    for (float x : {-50.0f, 0.0f, 3.5f, 1e6f}) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        Varn::Kiva::Engine::Math::Vector aim;
        float fov = 0.0f, n = 0.0f, f = 0.0f;
        rail.follow(&m, &aim, Varn::Kiva::Engine::Math::Vector(x, 0.0f, x, 1.0f), &fov, &n, &f);
    }
    return 0;
}
