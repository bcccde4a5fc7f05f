// The game's cutscene post-effect listener: turns the post-process chain on and off, the
// effect camera's override and the effect pool's screen effects, while both of its enable
// bits are set. One for the program, shared by both listener sets; the fade and cross-fade
// slots keep the engine's behaviour.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>

#include <cstdint>

namespace vireo::cinema {

class CutPostEffectListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutPostEffectListener {
public:
    static constexpr std::uint32_t kEnableBits = 0x3;

    CutPostEffectListener();
    ~CutPostEffectListener() override;
    CutPostEffectListener(const CutPostEffectListener&) = delete;
    CutPostEffectListener& operator=(const CutPostEffectListener&) = delete;

    // Bits 0 and 1, both set at construction; every slot below wants both.
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }

    // The post-process chain runs while the flag is 0.
    void SetCameraVibrationDisabled(bool flag) override;
    // No camera override while a cutscene runs; at its end the screen effects reset.
    void BeginCutMode() override;
    void EndCutMode() override;
    // The seven screen-effect parameters, in this order.
    void SetShadow(const void* record) override;
    void SetShadowDirection(const void* record) override;
    void SetVolumetricLight(const void* record) override;
    void SetDepthOfField(const void* record) override;
    void PostEffectHook11(const void* record) override;
    void SetGlare(const void* record) override;
    void SetColorLookUpTable(const void* record) override;

private:
    bool enabled() const { return (flags_ & kEnableBits) == kEnableBits; }
    void forward(std::int32_t operation, const void* record);
    std::uint32_t flags_ = kEnableBits;
};

// The program's post-effect listener, null while there is none.
CutPostEffectListener* getCutPostEffectListener();

}  // namespace vireo::cinema
