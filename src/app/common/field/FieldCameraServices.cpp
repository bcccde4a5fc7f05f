/*
 * Forwards the camera's queries to functions installed at run time, held in three atomic pointers.
 * Until setFieldCameraServices stores one, its query logs once and returns a fallback.
 */
#include <app/common/field/FieldCameraServices.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {
namespace {

std::atomic<bool (*)(std::int32_t)> gConfigFlag{nullptr};
std::atomic<std::int32_t (*)(std::uint32_t)> gConfigValue{nullptr};
std::atomic<std::uint8_t* (*)(const FixedName&, bool, std::uint32_t*)> gFindRail{nullptr};

void sayAbsentOnce(std::atomic<bool>& said, const char* what) {
    // exchange returns the old value, so just one of several racing threads prints.
    if (!said.exchange(true)) debugPrintf("[FieldCamera] %s is not installed\n", what);
}

}  // namespace

void setFieldCameraServices(const FieldCameraServices& s) {
    // Each pointer is stored separately; a null member uninstalls that service.
    gConfigFlag.store(s.configFlag);
    gConfigValue.store(s.configValue);
    gFindRail.store(s.findRailCamera);
}

bool cameraConfigFlag(std::int32_t bit) {
    static std::atomic<bool> said{false};
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces it.
    if (auto f = gConfigFlag.load()) return f(bit);
    sayAbsentOnce(said, "the configuration's flags");
    return false;
}

std::int32_t cameraConfigValue(std::uint32_t key) {
    static std::atomic<bool> said{false};
    if (auto f = gConfigValue.load()) return f(key);
    sayAbsentOnce(said, "the configuration's values");
    return 0;
}

std::uint8_t* cameraFindRailCamera(const FixedName& key, bool reverse, std::uint32_t* size) {
    static std::atomic<bool> said{false};
    if (auto f = gFindRail.load()) return f(key, reverse, size);
    sayAbsentOnce(said, "the background's rail-camera lookup");
    *size = 0;
    return nullptr;
}

}  // namespace vireo::field
