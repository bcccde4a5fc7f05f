// The field music pages: the time-scheduled music table, drawn by the schedule manager
// itself (BGM), and the three priority layers with their requests and states, the layers
// chosen to play and to stop and the music now playing and stopping (BGMLayer). Without the
// field object manager both print their header only. Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::debug::LoadViewer {

class BGM : public Pane {
public:
    BGM();
    ~BGM() override;
    void update() override;
    void draw() override;

private:
    [[maybe_unused]] std::int32_t page_ = 0, rows_ = 10;
};

class BGMLayer : public Pane {
public:
    static constexpr std::int32_t kLayers = 3;
    BGMLayer();
    ~BGMLayer() override;
    void update() override;
    void draw() override;
    // The layer's name, "NO LAYER" for index 3 and "" past it.
    static const char* layerName(std::int32_t index);

private:
    FixedName cached_[kLayers] = {};
    [[maybe_unused]] std::uint32_t spare_[3] = {};
    [[maybe_unused]] void* unused_ = nullptr;
};

}  // namespace vireo::debug::LoadViewer
