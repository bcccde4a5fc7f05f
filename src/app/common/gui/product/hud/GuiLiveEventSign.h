// The corner badge of a running live event (type 1), puzzle (2), tutorial (3), connection (4)
// or any other live event, on "gr_live", with the animated icon "m_relive_icon": a free effect
// held by the sign, or for type 4 a 3-D primitive in its tree. It keeps updating while the game
// is paused (type 2 does not), pulses its "input" action on request and destroys itself once
// closed; closing gives its effect up.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/core/GuiProduct.h>

#include <atomic>
#include <cstdint>

namespace vireo::gui {

class GuiPrimitive3D;

class GuiLiveEventSign : public GuiProduct, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kResource = 40;  // "gr_live"
    static constexpr std::uint32_t kInputAction = 89;
    // Builds the badge of the type and registers the sign closed.
    explicit GuiLiveEventSign(std::int32_t type);
    ~GuiLiveEventSign() override;
    void pulse();
    void updateActive(float ms) override;
    void updateOpening(float ms) override;
    void close(bool immediate) override;

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect* effect, std::int32_t uid) override;
    void onEffectFinished(IEffect*, std::int32_t) override {}

    std::int32_t getKind() const { return type_; }
    std::int32_t effectHandle() const { return handle_.load(); }
    bool isPulsing() const { return pulsing_ != 0; }
    std::int32_t refreshCount() const { return pulses_; }
    GuiPrimitive3D* icon3D() const { return icon_; }

private:
    std::int32_t type_;
    // Cleared by the effects engine's thread when the effect ends.
    std::atomic<std::int32_t> handle_{-1};
    std::int32_t pulsing_ = 0;
    std::int32_t pulses_ = 0;
    GuiPrimitive3D* icon_ = nullptr;
};

}  // namespace vireo::gui
