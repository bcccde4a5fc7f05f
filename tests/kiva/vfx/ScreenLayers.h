// A framework draw-layer table of four layers, "BG", "EFF", "HUD" (screen-space) and "3DMENU",
// for effects that look their layers up.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>

#include <cstdint>
#include <cstring>

namespace vfxtest {

// Serves a fixed four-entry layer list from memory. The constructor fills the entries from the
// name table, so a layer's index equals its position there. FindLayer turns a name into that index
// and GetLayer turns the index into an entry pointer that stays valid while this object lives.
class ScreenLayers : public Varn::Kiva::Engine::Common::ISceneObject::DrawLayer::IDrawLayerManager {
public:
    using Entry = Varn::Kiva::Engine::Common::ISceneObject::DrawLayerEntry;
    using Group = Varn::Kiva::Engine::Common::ISceneObject::DrawLayerGroupEntry;
    ScreenLayers() {
        // The braced flag is set for index 2 alone, which is "HUD"; "BG" at 0, "EFF" at 1 and
        // "3DMENU" at 3 get 0.
        for (std::uint8_t i = 0; i < 4; ++i) entries_[i] = Entry{kNames[i], i, i, {i == 2, 0}, 0, {0, 0, 0}, 1};
    }
    void Setup(const Varn::Kiva::Engine::Common::ISceneObject::DrawLayerTable*,
               Varn::Kiva::Engine::Dw::Renderer::DrawManager*) override {}
    std::int32_t UpdateLayers(std::uint32_t, std::uint32_t*) override { return 0; }
    const Entry* GetDefaultLayer() override { return nullptr; }
    // Exact, case-sensitive match on a non-null name: "HUD" gives 2, "hud" gives -1, which
    // GetLayer answers with nullptr.
    std::int32_t FindLayer(const char* name) override {
        for (std::int32_t i = 0; i < 4; ++i)
            if (std::strcmp(kNames[i], name) == 0) return i;
        return -1;
    }
    const Entry* GetLayer(std::int32_t index) override { return index >= 0 && index < 4 ? &entries_[index] : nullptr; }
    std::int32_t GetLayerCount() override { return 4; }
    const Group* GetLayerGroup(std::int32_t index) override { return index >= 0 && index < 4 ? &group_ : nullptr; }
    void SetLayerEnabled(std::int32_t, bool) override {}
    bool IsLayerEnabled(std::int32_t) override { return true; }

private:
    static constexpr const char* kNames[4] = {"BG", "EFF", "HUD", "3DMENU"};
    Entry entries_[4] = {};
    Group group_ = {0, 31, 2};
};

}  // namespace vfxtest
