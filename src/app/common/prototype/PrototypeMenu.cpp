#include <app/common/prototype/PrototypeMenu.h>

#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::PrototypeMenu {
namespace {

std::int32_t absent() {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[prototype menu] no prototype debug-menu kit in this build: absent\n");
    return kAbsent;
}

}  // namespace

std::int32_t runPage(const char*, std::int32_t) { return absent(); }
std::int32_t setPosition(float, float, std::int32_t) { return absent(); }
std::int32_t setMode(std::int32_t) { return absent(); }
std::int32_t pollDialog(const char*) { return absent(); }
std::int32_t releaseDialog(const char*) { return 0; }
std::int32_t openMessageDialog(const char*, const char*, std::int32_t, std::int32_t) { return absent(); }
std::int32_t openConfirmDialog(const char*, const char*, std::int32_t, std::int32_t) { return absent(); }
std::int32_t openChoiceDialog(const char*, const char*, const char*, std::int32_t, std::int32_t, std::int32_t) {
    return absent();
}
std::int32_t openNumberDialog(const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return absent();
}
std::int32_t askMessageBlocking(const char*, std::int32_t, std::int32_t) { return absent(); }
std::int32_t askConfirmBlocking(const char*, std::int32_t, std::int32_t) { return absent(); }
std::int32_t askChoiceBlocking(const char*, const char*, std::int32_t, std::int32_t, std::int32_t) {
    return absent();
}
std::int32_t askNumberBlocking(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return absent();
}
std::int32_t showPopup(std::int32_t, std::int32_t, const char*, std::uint32_t, std::int32_t) { return absent(); }

}  // namespace vireo::PrototypeMenu
