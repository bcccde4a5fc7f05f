/*
 * Answers the resource manager's lookups by forwarding them to the game's effect, cutscene and
 * action loaders, and reads an engine actor's character spec from its scene binding. A null game
 * or loader ends a node lookup with null before the loader is called.
 */
#include <app/common/GameMain/loader/GameResourceSources.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>

namespace vireo {

loader::ResourceNode* GameResourceSources::effectNode(const FixedName& name) {
    loader::EffectLoader* effects = game_ ? game_->GetEffectLoader() : nullptr;
    return effects ? effects->findEffectNodeLocked(name) : nullptr;
}

loader::ResourceNode* GameResourceSources::cutscenePacked(std::int32_t kind, const FixedName& name) {
    loader::CutSceneDataLoader* cutscenes = game_ ? game_->GetCutSceneDataLoader() : nullptr;
    return cutscenes ? cutscenes->findNode(kind, name) : nullptr;
}

loader::ResourceNode* GameResourceSources::actionResource(std::int32_t kind, const FixedName& name,
                                                         const FixedName& spec, const FixedName& secondSpec) {
    loader::ActionLoader* actions = game_ ? game_->GetActionLoader() : nullptr;
    // The lookup gets the address of a local copy, so whatever it may write there is dropped and
    // the caller's name stays as it was.
    FixedName found = name;
    return actions ? actions->findActionResource(kind, &found, spec, secondSpec, false) : nullptr;
}

bool GameResourceSources::actorCharacter(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, FixedName* spec,
                                         FixedName* secondSpec) {
    FixedName own{};
    // An unbound actor and an empty spec both fail here, before either output is written, so on
    // false the caller's values are unchanged.
    if (!scene::SceneKivaActor::boundCharaSpec(actor, &own) || own.isEmpty()) return false;
    if (spec) *spec = own;
    // Cleared so that a value left from an earlier call is not taken for this actor's.
    if (secondSpec) *secondSpec = FixedName{};
    return true;
}

}  // namespace vireo
