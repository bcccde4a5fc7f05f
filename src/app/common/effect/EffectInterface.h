// The effect subsystem's object among the application's per-frame services. It owns the
// three singletons of the subsystem: the effect manager, the screen filter mixer and the
// stage-height store, made in that order by the constructor and deleted in that order by the
// destructor. Main thread only; onPause and onResume take the manager's lock because the
// effect API may hold it on other threads.
#pragma once
#include <util/lib_sys/AppGameFrame.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect {

class EffectInterface final : public AppGameFrame {
public:
    // When the manager cannot be had, hasManager is false and every hook does nothing; the
    // creator stops start-up then.
    EffectInterface();
    ~EffectInterface() override;
    EffectInterface(const EffectInterface&) = delete;
    EffectInterface& operator=(const EffectInterface&) = delete;

    bool hasManager() const;

    // The manager's setup from the configuration keys.
    void onInitialize() override;
    // Frees pending commands unrun, destroys every effect and the id registry.
    void onTerminate() override;
    // While debug flag 0x200000 of the first debug option word is set: the enable-state and
    // field-effect-mode line.
    void onDebugDraw() override;
    // "UPDATE_EFFECT_VIREO": the queued commands, in order. The step is not used.
    void onUpdate(std::int32_t* ticks) override;
    // The per-frame walk: every effect's own update with the step in ticks, then the mixer.
    void onUpdateEnd(std::int32_t* ticks) override;
    // The application's pause switch: applied by the next update.
    void onPause(std::uint32_t flags) override;
    void onResume(std::uint32_t flags) override;
};

// The debug option bit that shows the effect line.
constexpr std::uint32_t kEffectDebugViewSwitch = 0x200000;
constexpr std::uint32_t kEffectDebugViewColour = 0xff0080ff;

// The debug display index (0 enabled, 1 disabled, 2 disabled by configuration); others are
// ignored.
void setEffectEnableState(std::int32_t index);
std::int32_t getEffectEnableState();

// The debug line: "%s : %s", with " : TEST" while the field-effect test is on; at most size
// - 1 characters. The number of characters written, -1 without a manager or buffer.
std::int32_t formatEffectDebugLine(char* out, std::size_t size);

}  // namespace vireo::effect
