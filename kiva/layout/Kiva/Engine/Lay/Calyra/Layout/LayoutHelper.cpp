/*
 * Answers game-side questions from three sources: the live layout system for the current layout's
 * name, a static table for cube-map ids, and a callback handed in by the game for map-area boxes.
 * The table and the callback are shared by all callers and stay until they are set again.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra {

void LayoutHelper::getCurrentLayoutName(char (&out)[kNameSize]) {
    // Cleared first, so the early return below leaves an empty string.
    out[0] = 0;
    API::Interfaces::ILayoutSystem* system = GetLayoutSystem();
    Layout::ILayoutWorld* world = system ? system->GetLayoutWorld() : nullptr;
    Layout::ILayoutManager* layout = world && world->GetLayoutCount() > 0 ? world->GetLayout(0) : nullptr;
    Layout::LayoutResourceNode* node = layout ? layout->GetResourceNode() : nullptr;
    if (!node) return;
    // Resource ids are not always terminated within their 16 bytes.
    const char* name = node->GetResourceId().chars;
    // Stops at 15 characters even without a terminator: a full 16-byte id loses its last character
    // to the closing zero.
    std::size_t n = 0;
    while (n < kNameSize - 1 && name[n]) ++n;
    std::memcpy(out, name, n);
    out[n] = 0;
}

namespace {
struct CubeMapIdTable {
    int words[LayoutHelper::kCubeMapIdCapacity + 1];
    CubeMapIdTable() {
        for (int& w : words) w = -1;
    }
};
CubeMapIdTable gCubeMapIds;
std::atomic<bool> gSaidCubeMapOverflow{false};
}  // namespace

void LayoutHelper::setCubeMapIds(int count, const int* ids) {
    int n = count < 0 || !ids ? 0 : count;
    if (n > kCubeMapIdCapacity) {
        // The exchange returns the previous value, so only the first overflow is reported.
        if (!gSaidCubeMapOverflow.exchange(true)) {
            char line[128];
            std::snprintf(line, sizeof line,
                          "[Lay] LayoutHelper: %d cube-map block ids, the table holds %d: the rest are left out\n", n,
                          kCubeMapIdCapacity);
            EngineLog(line, 2);
        }
        n = kCubeMapIdCapacity;
    }
    gCubeMapIds.words[0] = n;
    // Words past the new count keep their old ids. After 5 ids and then 3, words 4 and 5 are
    // stale, so readers must stop at word 0.
    for (int i = 0; i < n; ++i) gCubeMapIds.words[1 + i] = ids[i];
}

const int* LayoutHelper::getCubeMapIdTable() {
    return gCubeMapIds.words;
}

namespace {
std::atomic<LayoutHelper::InstanceInfoSource> gInstanceInfoSource{nullptr};
}

void LayoutHelper::setInstanceInfoSource(InstanceInfoSource source) {
    gInstanceInfoSource.store(source);
}

bool LayoutHelper::hasInstanceInfoSource() {
    return gInstanceInfoSource.load() != nullptr;
}

int LayoutHelper::getInstanceInfo(int index, MapAreaBoxInfo* out) {
    // Stands in for a null out, so the source still gets a record to write to.
    MapAreaBoxInfo none;
    MapAreaBoxInfo* record = out ? out : &none;
    *record = MapAreaBoxInfo{};
    // Loaded once, so the pointer tested is the pointer called even if the source is replaced
    // meanwhile.
    const InstanceInfoSource source = gInstanceInfoSource.load();
    // A failing source may have filled part of the record, hence the second clearing.
    if (!source || source(index, record) < 0) {
        *record = MapAreaBoxInfo{};
        return -1;
    }
    return 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra
