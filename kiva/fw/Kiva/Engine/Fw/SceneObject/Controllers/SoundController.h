// A model object's sound resources, each held with one reference, and the sounds played from
// them by index. Made once per model object, it survives DeleteModel and goes with the model.
// Playback takes the sound driver's global lock; the list itself is the scene thread's.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/ISoundController.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

class ModelObject;

namespace Controllers {

class SoundController final : public ::Varn::Kiva::Engine::Common::ISceneObject::ISoundController,
                              public SceneObjectMemoryObject {
public:
    explicit SoundController(ModelObject* owner);
    ~SoundController() override;
    SoundController(const SoundController&) = delete;
    SoundController& operator=(const SoundController&) = delete;

    // A null node is listed too (its bank is 0), so the indexes callers keep stay in step.
    std::int32_t AddSoundResource(ResourceNode* node) override;
    void ClearSoundResources() override;
    // The sound at the origin, its volume set and started without fades. An index not in the
    // list answers 0 with a level-2 report.
    std::int32_t PlaySound(std::int32_t label, std::int32_t index, float volume, std::int32_t value) override;
    std::uint32_t GetSoundBank(std::int32_t index) override;
    std::int32_t GetSoundResourceCount() override { return std::int32_t(resources_.size()); }

    ModelObject* GetOwner() const { return owner_; }

private:
    bool Listed(std::int32_t index, const char* caller) const;

    ModelObject* owner_;
    std::vector<::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode>> resources_;
};

}  // namespace Controllers
}  // namespace Varn::Kiva::Engine::Fw::SceneObject
