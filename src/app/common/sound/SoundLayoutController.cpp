/*
 * Records the last scene key applied, taking a null key as empty text, counts the calls, and keeps
 * the current controller in an atomic pointer without owning it.
 */
#include <app/common/sound/SoundLayoutController.h>

#include <atomic>

namespace vireo::sound {
namespace {
std::atomic<SoundLayoutController*> gController{nullptr};
}

void SoundLayoutController::applyLayout(const char* sceneKey) {
    appliedKey_ = FixedName::fromText(sceneKey != nullptr ? sceneKey : "");
    ++applyCount_;
    idle_ = false;
}

SoundLayoutController* getSoundLayoutController() {
    return gController.load();
}
void setSoundLayoutController(SoundLayoutController* controller) {
    gController.store(controller);
}

}  // namespace vireo::sound
