// The GUI's companion of one scene actor: its two marker effects (the enemy marker
// "m_reenm_icon" and the mission marker "m_remission", bound to the actor's "icon_name" node)
// and its name plate (tarka::field::NamePlate). The actor reaches it only through the scene's
// GUI hooks, by its handle: the companions below are made on the first request and go when
// the actor releases them. While the GUI is switched off (debug option word 1, bit 18) every
// request answers 0 and changes nothing. Requests come from the scene's command thread; the
// effect's end notice comes from the effects engine's update under its lock.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>

#include <cstdint>

namespace vireo::gui {

namespace tarka::field {
class NamePlate;
}

class SceneActorGuiInterface : public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kEnemyMarker = 0, kMissionMarker = 1;

    SceneActorGuiInterface() = default;
    ~SceneActorGuiInterface() override = default;
    SceneActorGuiInterface(const SceneActorGuiInterface&) = delete;
    SceneActorGuiInterface& operator=(const SceneActorGuiInterface&) = delete;

    // 1 when something was done, else 0. Enabling finishes and unbinds a marker still held,
    // then plays a new one; disabling ends the marker (destroys it with destroy) and keeps its
    // handle until the effect reports its end. unused is not read.
    std::int32_t setIcon(std::int32_t actor, bool enable, std::int32_t index, std::int32_t unused, bool destroy);
    std::int32_t setEnemyIcon(std::int32_t actor, bool enable);
    std::int32_t setMissionIcon(std::int32_t actor, bool enable, std::int32_t value);
    // Ends the marker at once: its destruction is posted to the main thread and the slot freed.
    void _releaseIconNoLock(std::int32_t index);
    void releaseEnemyIcon() { _releaseIconNoLock(kEnemyMarker); }
    void releaseMissionIcon() { _releaseIconNoLock(kMissionMarker); }
    // 1 or 0: disabling closes the plate for destruction; enabling makes one for an actor
    // with a display name (0 without one) and opens it.
    std::int32_t setNamePlate(std::int32_t actor, bool enable, std::int32_t value);
    // The plate of the stored id when it is a name plate (kind 3), else null.
    tarka::field::NamePlate* findNamePlate();
    // Queues the plate's destruction; the id becomes -1.
    void destroyNamePlate();
    // Forwarded to the plate; 0 (or nothing) without one.
    std::int32_t requestUpdateName();
    void requestUpdateMissionLevel();
    std::int32_t requestUpdateSnsGoodLevel();
    // A marker's effect ended: the plate goes too, and the slot of that handle is freed.
    void onEffectEnd(std::int32_t handle);

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override {}
    void onEffectFinished(IEffect*, std::int32_t uid) override { onEffectEnd(uid); }

    std::int32_t markerHandle(std::int32_t index) const { return index == 0 || index == 1 ? markers_[index] : -1; }
    std::int32_t namePlateId() const { return namePlateId_; }
    // The two marker handles and the plate's id, in that order (what the actor keeps).
    void copyIds(std::int32_t (&ids)[3]) const;
    bool holdsNothing() const { return markers_[0] == -1 && markers_[1] == -1 && namePlateId_ == -1; }

private:
    std::int32_t markers_[2] = {-1, -1};
    std::int32_t namePlateId_ = -1;
};

// Where a released marker's destruction goes: the program's main queue, always queued and not
// waited for. Without one (tests, tools) the effect is destroyed at once.
using MainThreadPost = void (*)(void (*fn)(std::int32_t handle), std::int32_t handle);
void setSceneActorMainThreadPost(MainThreadPost post);

// The scene's hooks over the companions by actor handle. Each request writes the companion's
// ids into the actor's; a companion left holding nothing is dropped at once.
namespace scene_actor_gui {
std::int32_t setEnemyIcon(std::int32_t actor, bool enable, std::int32_t (&ids)[3]);
std::int32_t setMissionIcon(std::int32_t actor, bool enable, std::int32_t value, std::int32_t (&ids)[3]);
std::int32_t setNamePlate(std::int32_t actor, bool enable, std::int32_t value, std::int32_t (&ids)[3]);
// The plate, when the actor has one, takes the actor's display name again.
void refreshNamePlate(std::int32_t actor);
// Both markers released and the plate destroyed; the companion goes.
void releaseIcons(std::int32_t actor, const std::int32_t (&ids)[3]);
// The actor's companion, null when it has none (valid until its next request or release).
SceneActorGuiInterface* find(std::int32_t actor);
std::int32_t companionCount();
}  // namespace scene_actor_gui

}  // namespace vireo::gui
