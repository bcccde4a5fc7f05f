// The main menu's background: the record of 23 words it hands, by value, to the GUI's
// background filter (floats but for w4 and w13, 32-bit integers, and w22, four bytes); the
// companion "#MainMenuBg3d" that draws the filter in the pass below a 3-D model (while the
// draw-layer limit is 6 or less); and "#MainDecideEff", the effect at the finger cursor on a
// confirmed choice (at most two at a time, the oldest dropped first). Nothing is stored.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitive3D;

struct MainMenuFilterRecord {
    float w0 = 0.0f;
    float w1 = 0.0f;  // strength
    float w2 = 0.0f;
    float w3 = 5.0f;
    std::int32_t w4 = 1;
    float w5 = 0.5f;
    float w6 = 0.5f;
    float w7 = 1.0f;
    float w8 = 1.0f;
    float w9 = 0.0f;
    float w10 = 0.0f;
    float w11 = 1.0f;
    float w12 = 1.0f;
    std::int32_t w13 = 0;  // the main-menu-present flag at the draw
    std::uint32_t w14to21[8] = {};
    std::uint8_t w22[4] = {};  // 0 plain copy, 1 depth test (only while the 3-D companion draws)
};
static_assert(sizeof(MainMenuFilterRecord) == 23 * 4, "the filter takes 23 words");

// The GUI background filter's two passes: the GUI's blur renderer unless others are set (null
// sets it back).
struct MainMenuFilterPasses {
    void (*pass1)(MainMenuFilterRecord record) = nullptr;
    void (*pass2)(MainMenuFilterRecord record) = nullptr;
};
void setMainMenuFilterPasses(const MainMenuFilterPasses* passes);
void drawMainMenuFilterPass(std::int32_t pass, const MainMenuFilterRecord& record);

class GuiMainMenuBg3d : public GuiProduct {
public:
    static constexpr std::int32_t kDepthLimit = 6;
    GuiMainMenuBg3d(const std::uint8_t* captureReady, const std::uint8_t* backgroundEnabled,
                    MainMenuFilterRecord* record);
    void draw(std::int32_t pass) override;
    void drawFirstPass();
    // A screen that stands in for it (the social-network menu's 3-D background) hides it.
    void setHiddenByStandIn(bool hidden) { hidden_ = hidden; }
    bool hiddenByStandIn() const { return hidden_; }

private:
    bool drawsNow() const;
    bool hidden_ = false;
    const std::uint8_t* captureReady_;
    const std::uint8_t* backgroundEnabled_;
    MainMenuFilterRecord* record_;
};

class GuiMainDecideEffect : public GuiProduct {
public:
    static constexpr std::int32_t kMaxEffects = 2;
    // A test's stand-in for the primitive's own play (null: the primitive plays) and the query of
    // whether a handle it gave still plays.
    using EffectPlayer = std::int32_t (*)(GuiPrimitive3D* at, const char* name, std::uint32_t option);
    using EffectQuery = bool (*)(std::int32_t handle);
    static void setEffectPlayer(EffectPlayer play, EffectQuery playing);

    GuiMainDecideEffect();
    void addEffect(float x, float y, float z, float w);
    std::int32_t effectCount() const { return count_; }
    GuiPrimitive3D* effect(std::int32_t index) const { return index >= 0 && index < count_ ? effects_[index] : nullptr; }
    void update(float ms) override;

private:
    void dropOldest();
    GuiPrimitive3D* effects_[kMaxEffects] = {};
    std::int32_t handles_[kMaxEffects] = {-1, -1};
    std::int32_t count_ = 0;
};

}  // namespace vireo::gui
