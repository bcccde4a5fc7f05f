// Rendering state: per draw layer its visible objects and tagged draws (DrawLayerList), which
// owner of the screen environment switches each screen effect (ScreenEnvHolderList), and
// whether the renderer, the effects engine and the post effects asked for intermediate copies
// of the colour and depth buffers (IntermediateResolveList). All only read. Main thread, in
// the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>

namespace vireo::debug::LoadViewer {

struct DrawLayerCounts {
    std::uint32_t drawTag, drawDepthTag, drawShadowTag, visibleObjects, occlusion;
};

// What the resolve page shows; counts of requests, 0 for an owner that is not there.
struct ResolveRequests {
    std::uint32_t rendererColor, rendererDepth;
    std::uint32_t effectColor, effectDepth;
    bool postEffectDepth;
};

class DrawLayerList : public Pane {
public:
    static constexpr std::int32_t kLayers = 4;
    class Row : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        char text[256] = {};
        std::uint32_t x = 0, y = 0;
    };
    // Makes the four rows.
    DrawLayerList();
    ~DrawLayerList() override;
    void update() override;
    void draw() override;
    static const char* layerName(std::int32_t layer);

private:
    Row* rows_[kLayers] = {};
    std::uint32_t rowCount_ = 0;
    Row* header_ = nullptr;
};

class ScreenEnvHolderList : public Pane {
public:
    static constexpr std::int32_t kLines = 14;
    ScreenEnvHolderList();
    ~ScreenEnvHolderList() override;
    void update() override;
    void draw() override;
    const char* line(std::int32_t k) const { return lines_[k]; }

private:
    char lines_[kLines][64] = {};
};

class IntermediateResolveList : public Pane {
public:
    static constexpr std::int32_t kLines = 4;
    IntermediateResolveList();
    ~IntermediateResolveList() override;
    void update() override;
    void draw() override;
    const char* line(std::int32_t k) const { return lines_[k]; }

private:
    char lines_[kLines][24] = {};
};

namespace testing {
// Readers in place of the framework's draw manager and of the renderer, the effects engine
// and the post effects (null: theirs again).
void setLayerCountsReader(DrawLayerCounts (*reader)(std::int32_t layer));
void setResolveReader(ResolveRequests (*reader)());
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
