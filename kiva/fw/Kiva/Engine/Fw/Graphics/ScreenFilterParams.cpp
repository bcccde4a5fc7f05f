#include <Kiva/Engine/Fw/Graphics/ScreenFilterParams.h>

#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace {

static_assert(kScreenFilterGroupWord[12] * 4 + kScreenFilterRecordSize[12] == kScreenFilterGroupSize);

// Every record present and disabled, all values zero.
alignas(16) const std::uint8_t kDefaultGroup[kScreenFilterGroupSize] = {};

struct Kept {
    alignas(16) std::uint8_t bytes[kScreenFilterGroupSize] = {};
    bool handed[kScreenFilterKindCount] = {};
};
Kept gKept;

}  // namespace

void SetScreenFilterParams(std::int32_t kind, const void* record) {
    if (kind < 0 || kind >= kScreenFilterKindCount || record == nullptr) return;
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) ::Varn::Kiva::Engine::EngineLog("[ScreenFilter] parameter records are kept; the filters do not read them yet\n", 2);
    std::memcpy(gKept.bytes + kScreenFilterGroupWord[kind] * 4, record, kScreenFilterRecordSize[kind]);
    gKept.handed[kind] = true;
}

const void* GetScreenFilterParams(std::int32_t kind) {
    if (kind < 0 || kind >= kScreenFilterKindCount || !gKept.handed[kind]) return nullptr;
    return gKept.bytes + kScreenFilterGroupWord[kind] * 4;
}

const void* GetDefaultScreenFilterGroup() { return kDefaultGroup; }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
