// A 3-D effect shown inside a screen: the primitive plays an effect of the effects engine with
// itself as the effect's listener, hands it to its screen's draw node once it starts (so the
// screen draws it in its own layer, not the renderer's lists) and keeps it following its world
// matrix, result colour and visibility. The effect lives until the engine reports it finished
// or the primitive goes.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/component/GuiPrimitive.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitive3D : public GuiPrimitive, public effect::ISimpleEffectListener {
public:
    // The kind the resource provider plays its effect parts with.
    static constexpr std::int32_t kResourceEffectKind = 7;

    GuiPrimitive3D() = default;
    // A playing effect forgets its listener, leaves the screen's draw node and is destroyed.
    ~GuiPrimitive3D() override;
    GuiPrimitive3D(const GuiPrimitive3D&) = delete;
    GuiPrimitive3D& operator=(const GuiPrimitive3D&) = delete;

    GuiPrimitive3D* asPrimitive3D() override { return this; }
    // Keeps the name and kind for a later playEffect (an owner that plays on its own signal).
    void setEffect(const char* name, std::uint32_t kind) {
        effectName = FixedName::fromText(name ? name : "");
        effectOption = kind;
    }
    // Plays the named effect (at most 15 characters) at the identity with itself as listener
    // and follows it at once (update of 0); the handle, -1 when the play failed.
    std::int32_t playEffect(const char* name, std::int32_t kind);
    // The action object's update, then the effect takes the world matrix without its
    // translation, the translation as its position and the result colour.
    void update(float ms) override;
    // Also shows or hides the effect; a hidden primitive keeps its effect alive.
    void setHidden(bool on) override;

    void onEffectStarted(IEffect* effect, std::int32_t handle) override;
    void onEffectEnded(IEffect* effect, std::int32_t handle) override;
    void onEffectFinished(IEffect* effect, std::int32_t handle) override;

    std::int32_t effectHandle = -1;
    std::int32_t drawOrderFlag = 0;  // which end of the screen's draw node the effect joins
    FixedName effectName{};
    std::uint32_t effectOption = 0;

private:
    void sendVisibility() const;
    void endEffect(IEffect* effect);
};

}  // namespace vireo::gui
