/*
 * Keeps a list of referenced sound resources and uses a resource's position in it as the handle
 * for playing a sound or asking for its bank. Both uses pass the same range check before they
 * touch the list.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Sd/SoundSystem.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

SoundController::SoundController(ModelObject* owner) : owner_(owner) {}

SoundController::~SoundController() {
    ClearSoundResources();
}

// Drops the references and restarts numbering at 0, so indexes handed out earlier no longer name
// the same resources.
void SoundController::ClearSoundResources() {
    resources_.clear();
}

// Returns the new entry's position: the third resource gets 2. A node added twice gets two
// indexes.
std::int32_t SoundController::AddSoundResource(ResourceNode* node) {
    resources_.emplace_back(node);
    return std::int32_t(resources_.size()) - 1;
}

bool SoundController::Listed(std::int32_t index, const char* caller) const {
    // The sign is tested first, since a negative index cast to size_t would become huge.
    if (index >= 0 && std::size_t(index) < resources_.size()) return true;
    SceneObjectLog(2, "SoundController::%s: no sound resource %d (%d listed)\n", caller, int(index),
                   int(resources_.size()));
    return false;
}

// The last argument is ignored.
std::int32_t SoundController::PlaySound(std::int32_t label, std::int32_t index, float volume, std::int32_t) {
    if (!Listed(index, "PlaySound")) return 0;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The driver takes its global lock for the whole play and answers 0 when it is not running.
    return ::Varn::Kiva::Engine::Sd::SoundSystem::PlaySoundForId(
        ::Varn::Kiva::Engine::Sd::Driver::BankOf(resources_[std::size_t(index)].Get()), label, volume,
        kOrigin);
}

std::uint32_t SoundController::GetSoundBank(std::int32_t index) {
    if (!Listed(index, "GetSoundBank")) return 0;
    return ::Varn::Kiva::Engine::Sd::Driver::BankOf(resources_[std::size_t(index)].Get());
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
