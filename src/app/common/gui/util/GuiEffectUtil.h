// The screens' hold on one simple effect by its handle (-1 none). The handle is atomic: the
// effects engine's thread clears it through the screen's listener when the effect ends.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>
#include <cstdint>

namespace vireo::effect {
class ISimpleEffectListener;
}

namespace vireo::gui::util {

// Unbinds the listener and destroys the effect; the handle becomes -1.
void removeEffect(std::atomic<std::int32_t>& handle);
// Unbinds the listener and lets the effect end by itself; the handle becomes -1.
void finishEffect(std::atomic<std::int32_t>& handle);
// Unbinds the listener of an effect that ended; the handle becomes -1.
void forgetEffect(std::atomic<std::int32_t>& handle);
// A screen's effect by its resource name (effect::playEffectByName); none (-1) while the GUI
// is switched off (bit 18 of debug option word 1). Its handle.
std::int32_t playGuiEffect(const char* name, const Varn::Kiva::Engine::Math::Matrix44& at, std::int32_t category,
                           effect::ISimpleEffectListener* listener, std::uint32_t flags);

}  // namespace vireo::gui::util
