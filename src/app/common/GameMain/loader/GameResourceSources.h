// What the resource manager asks of the application's loaders. Each answer reads the loader
// at call time, so loaders made after the world are found; one that does not exist (yet)
// answers nothing.
#pragma once
#include <app/common/loader/ResourceManager.h>

namespace vireo {

class AppGame;

class GameResourceSources final : public loader::ResourceSources {
public:
    explicit GameResourceSources(AppGame* game) : game_(game) {}
    loader::ResourceNode* effectNode(const FixedName& name) override;
    loader::ResourceNode* cutscenePacked(std::int32_t kind, const FixedName& name) override;
    loader::ResourceNode* actionResource(std::int32_t kind, const FixedName& name, const FixedName& spec,
                                         const FixedName& secondSpec) override;
    // An engine actor bound by a scene actor's action part has that part's character spec.
    bool actorCharacter(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, FixedName* spec,
                        FixedName* secondSpec) override;

private:
    AppGame* game_;
};

}  // namespace vireo
