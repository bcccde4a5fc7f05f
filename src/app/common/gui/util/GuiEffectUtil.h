// The screens' hold on one simple effect by its handle (-1 none). The handle is atomic: the
// effects engine's thread clears it through the screen's listener when the effect ends.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::gui::util {

// Unbinds the listener and destroys the effect; the handle becomes -1.
void removeEffect(std::atomic<std::int32_t>& handle);
// Unbinds the listener and lets the effect end by itself; the handle becomes -1.
void finishEffect(std::atomic<std::int32_t>& handle);
// Unbinds the listener of an effect that ended; the handle becomes -1.
void forgetEffect(std::atomic<std::int32_t>& handle);

}  // namespace vireo::gui::util
