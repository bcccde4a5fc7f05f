/*
 * Keeps two marker effects and a name plate for each scene actor and carries out the scene's
 * requests on them. A request in scene_actor_gui looks up or makes the actor's companion, calls
 * its setter and hands the result to settle, which copies the ids out and drops a companion left
 * with nothing. While a marker slot holds a handle, the companion is that effect's listener, and
 * its end comes back through onEffectFinished to onEffectEnd. A slot is therefore freed only
 * together with clearing the listener, and a companion may be deleted only once its slots are
 * free.
 */
#include <app/common/gui/product/hud/SceneActorGuiInterface.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/field/NamePlate.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <mutex>
#include <unordered_map>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kGuiOffBit = 1u << 18;  // debug option word 1
// Indexed by kEnemyMarker (0) and kMissionMarker (1), as markers_ is, so the order here must
// follow those constants.
constexpr const char* kMarkerEffects[2] = {"m_reenm_icon", "m_remission"};
constexpr const char* kIconNode = "icon_name";
// The creation values of a marker: its category, no flags, its creation word.
constexpr std::int32_t kMarkerCategory = 6, kMarkerCreationWord = 128;

// Asked anew by setIcon and setNamePlate, so a switch takes effect with the next request.
// releaseIcons does not ask it: what is held can still be let go while the GUI is off.
bool guiSwitchedOff() { return (debugOptionWord(1) & kGuiOffBit) != 0; }

MainThreadPost gMainPost = nullptr;

// A free function taking only the handle: by the time the main queue runs it, the companion that
// posted it may already be deleted.
void destroyMarker(std::int32_t handle) { effect::destroyEffect(handle); }

// The companions by actor handle. The lock guards the table only: a companion is used by the
// scene's command thread, which alone makes and drops them.
struct Companions {
    std::mutex lock;
    std::unordered_map<std::int32_t, SceneActorGuiInterface*> byActor;
};
// Made on first use and never deleted, so no destructor takes the table away from late callers at
// program exit.
Companions& companions() {
    static Companions* table = new Companions();
    return *table;
}

// Search and insertion share one hold of the lock, so an actor cannot get two companions. Without
// make, an unknown actor gives null and the table stays as it was.
SceneActorGuiInterface* companionOf(std::int32_t actor, bool make) {
    Companions& c = companions();
    std::lock_guard<std::mutex> hold(c.lock);
    const auto found = c.byActor.find(actor);
    if (found != c.byActor.end()) return found->second;
    if (!make) return nullptr;
    auto* made = new SceneActorGuiInterface();
    c.byActor.emplace(actor, made);
    return made;
}

// Takes the entry out under the lock and deletes after letting go of it. The destructor releases
// neither markers nor plate, so the caller must have emptied the companion first.
void drop(std::int32_t actor) {
    SceneActorGuiInterface* gone = nullptr;
    {
        Companions& c = companions();
        std::lock_guard<std::mutex> hold(c.lock);
        const auto found = c.byActor.find(actor);
        if (found == c.byActor.end()) return;
        gone = found->second;
        c.byActor.erase(found);
    }
    delete gone;
}

// After a request: the actor's ids follow the companion; one that holds nothing goes (no
// effect holds it as its listener then).
std::int32_t settle(std::int32_t actor, SceneActorGuiInterface* companion, std::int32_t result,
                    std::int32_t (&ids)[3]) {
    // The ids are copied before the drop, which deletes the companion. An actor whose companion
    // goes here thus gets -1, -1, -1.
    companion->copyIds(ids);
    if (companion->holdsNothing()) drop(actor);
    return result;
}

}  // namespace

void setSceneActorMainThreadPost(MainThreadPost post) { gMainPost = post; }

void SceneActorGuiInterface::copyIds(std::int32_t (&ids)[3]) const {
    ids[0] = markers_[0];
    ids[1] = markers_[1];
    ids[2] = namePlateId_;
}

std::int32_t SceneActorGuiInterface::setIcon(std::int32_t actor, bool enable, std::int32_t index, std::int32_t,
                                             bool destroy) {
    if (guiSwitchedOff() || (index != 0 && index != 1)) return 0;
    std::int32_t& slot = markers_[index];
    if (!enable) {
        // Disabling leaves the handle in its slot, so settle does not delete the companion while
        // it is still the effect's listener. onEffectEnd frees the slot later.
        if (slot == -1) return 0;
        if (destroy)
            effect::destroyEffect(slot);
        else
            effect::finishEffect(slot);
        return 1;
    }
    if (slot != -1) {
        // onEffectEnd destroys the name plate whatever handle it is given, so the old marker's
        // listener is taken off before its slot is reused.
        effect::finishEffect(slot);
        effect::clearEffectListener(slot);
        slot = -1;
    }
    Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    // The effect starts at the identity transform and is tied to the actor's node only once it has
    // a handle. If it cannot be played, the slot stays at -1 and the previous marker is gone all
    // the same.
    const std::int32_t handle = effect::playEffectAtPosition(FixedName::fromText(kMarkerEffects[index]), identity,
                                                             kMarkerCategory, this, 0, kMarkerCreationWord);
    if (handle == -1) return 0;
    slot = handle;
    effect::bindEffectWithText(handle, actor, kIconNode);
    return 1;
}

std::int32_t SceneActorGuiInterface::setEnemyIcon(std::int32_t actor, bool enable) {
    return setIcon(actor, enable, kEnemyMarker, 0, false);
}

std::int32_t SceneActorGuiInterface::setMissionIcon(std::int32_t actor, bool enable, std::int32_t value) {
    return setIcon(actor, enable, kMissionMarker, value, false);
}

// Unlike disabling through setIcon, this does not wait for the effect's end: listener and slot are
// both cleared on return, so the companion can be deleted straight away.
void SceneActorGuiInterface::_releaseIconNoLock(std::int32_t index) {
    if (index != 0 && index != 1) return;
    std::int32_t& slot = markers_[index];
    if (slot == -1) return;
    const std::int32_t handle = slot;
    effect::finishEffect(handle);
    debugPrintf("SceneActorGuiInterface::_releaseIconNoLock (Uid:%d)\n", int(handle));
    if (gMainPost)
        gMainPost(&destroyMarker, handle);
    else
        destroyMarker(handle);
    effect::clearEffectListener(handle);
    slot = -1;
}

// Looks the plate up by id on each call rather than keeping a pointer, and checks the kind before
// the cast, since the id alone does not tell which class of product it names.
tarka::field::NamePlate* SceneActorGuiInterface::findNamePlate() {
    GuiManager* manager = getGuiManager();
    GuiProduct* product = manager ? manager->findProduct(namePlateId_, true) : nullptr;
    if (!product || product->kind != tarka::field::NamePlate::kScreenKind) return nullptr;
    return static_cast<tarka::field::NamePlate*>(product);
}

void SceneActorGuiInterface::destroyNamePlate() {
    if (namePlateId_ == -1) return;
    if (GuiManager* manager = getGuiManager()) manager->destroyProduct(namePlateId_, false);
    namePlateId_ = -1;
}

std::int32_t SceneActorGuiInterface::setNamePlate(std::int32_t actor, bool enable, std::int32_t value) {
    if (guiSwitchedOff()) return 0;
    if (!enable) {
        if (tarka::field::NamePlate* plate = findNamePlate()) {
            // The flag is set before the close is requested. The id is forgotten right after, so
            // an enable that follows makes a new plate without waiting for the old one.
            plate->setFlags(GuiProduct::kFlagAutoDestroy, true);
            api::closeProduct(namePlateId_, false);
        }
        namePlateId_ = -1;
        return 1;
    }
    // A held id counts as done, and a new value does not reach the standing plate: made with value
    // 1 and enabled again with 2, it keeps 1 and the answer is still 1.
    if (namePlateId_ != -1) return 1;
    const char* name = scene::api::GetObjectDisplayName(actor);
    if (!name || !name[0]) return 0;
    auto* plate = new tarka::field::NamePlate();
    const tarka::field::NamePlate::CreateArgs args{actor, 0, value};
    const std::int32_t id = plate->create(&args, kIconNode);
    // Until create returns an id the plate belongs to this method, which must delete it on
    // failure.
    if (id == -1) {
        delete plate;
        return 0;
    }
    namePlateId_ = id;
    api::openProduct(id, false, true);
    return 1;
}

std::int32_t SceneActorGuiInterface::requestUpdateName() {
    tarka::field::NamePlate* plate = findNamePlate();
    return plate ? plate->requestUpdateName() : 0;
}

void SceneActorGuiInterface::requestUpdateMissionLevel() {
    if (tarka::field::NamePlate* plate = findNamePlate()) plate->requestUpdateMissionLevel();
}

std::int32_t SceneActorGuiInterface::requestUpdateSnsGoodLevel() {
    tarka::field::NamePlate* plate = findNamePlate();
    return plate ? plate->requestUpdateSnsGoodLevel() : 0;
}

void SceneActorGuiInterface::onEffectEnd(std::int32_t handle) {
    destroyNamePlate();
    for (std::int32_t& slot : markers_) {
        // Free slots hold -1 too, so a handle of -1 must not match them. The companion stays in
        // the table even if it is now empty; a later request's settle drops it.
        if (slot != handle || handle == -1) continue;
        effect::clearEffectListener(slot);
        slot = -1;
        return;
    }
}

namespace scene_actor_gui {

// Disabling also makes a companion when the actor has none: the setter answers 0, the ids become
// -1 and settle drops it again within the same call.
std::int32_t setEnemyIcon(std::int32_t actor, bool enable, std::int32_t (&ids)[3]) {
    SceneActorGuiInterface* c = companionOf(actor, true);
    return settle(actor, c, c->setEnemyIcon(actor, enable), ids);
}

std::int32_t setMissionIcon(std::int32_t actor, bool enable, std::int32_t value, std::int32_t (&ids)[3]) {
    SceneActorGuiInterface* c = companionOf(actor, true);
    return settle(actor, c, c->setMissionIcon(actor, enable, value), ids);
}

std::int32_t setNamePlate(std::int32_t actor, bool enable, std::int32_t value, std::int32_t (&ids)[3]) {
    SceneActorGuiInterface* c = companionOf(actor, true);
    return settle(actor, c, c->setNamePlate(actor, enable, value), ids);
}

void refreshNamePlate(std::int32_t actor) {
    if (SceneActorGuiInterface* c = companionOf(actor, false)) c->requestUpdateName();
}

// Works from the companion's own slots, not the ids passed in. The releases must come before the
// drop, because they take the companion off its effects as listener.
void releaseIcons(std::int32_t actor, const std::int32_t (&)[3]) {
    SceneActorGuiInterface* c = companionOf(actor, false);
    if (!c) return;
    c->releaseEnemyIcon();
    c->releaseMissionIcon();
    c->destroyNamePlate();
    drop(actor);
}

SceneActorGuiInterface* find(std::int32_t actor) { return companionOf(actor, false); }

std::int32_t companionCount() {
    Companions& c = companions();
    std::lock_guard<std::mutex> hold(c.lock);
    return std::int32_t(c.byActor.size());
}

}  // namespace scene_actor_gui

}  // namespace vireo::gui
