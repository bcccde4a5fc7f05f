// The scene actor's side of its main part's aiming pose controller.
#include <app/common/scene/action/SceneActorAimHost.h>

#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene {

namespace {
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
constexpr std::uint32_t kAdditiveRequest = 1u << 13;
// Set by the first caller to meet a clip action. exchange returns the old value in one atomic
// step, so the log line is printed once even if several threads arrive together.
std::atomic<bool> gNoClipMotion{false};

SceneActor* actorOf(std::int32_t handle) {
    SceneObject* object = SceneObjectHandle::resolve(handle);
    return object ? object->asActor() : nullptr;
}
}  // namespace

// Returns false and leaves out untouched when the part has no current slot. A slot without a clip
// still counts as an action, with kind 0.
bool SceneActorAimHost::currentAction(CurrentAction& out) const {
    const ActionSlot* slot = part_ ? part_->currentSlot() : nullptr;
    if (!slot) return false;
    out.name = slot->actionId.c_str();
    out.kind = slot->clip ? slot->clip->GetScheduleKind() : 0;
    // Kind 2 still answers true but with an empty motion, so a caller must test the motion as well
    // as the result. For other kinds the motion has the action's own name.
    if (out.kind == 2) {
        if (!gNoClipMotion.exchange(true))
            debugPrintf("[SceneActorAimHost] a clip action's first motion clip: absent\n");
        out.motion.clear();
    } else {
        out.motion = out.name;
    }
    return true;
}

bool SceneActorAimHost::hasAction(const char* name) const {
    return part_ && name && part_->hasAction(FixedName::fromText(name));
}

// The returned pointer is the part's slot, handed out as an opaque layer. The part owns it and may
// drop it from its active list, which is why the other layer methods look it up again through
// liveSlot before using it.
void* SceneActorAimHost::playActionOnLayer(const char* name) {
    if (!part_ || !name) return nullptr;
    ActionRequest request;
    request.flags = kAdditiveRequest;
    ActionSlot* slot = nullptr;
    if (!part_->playAction_(FixedName::fromText(name), -1, request, nullptr, &slot)) return nullptr;
    return slot;
}

// Compares addresses only and never reads through layer, so a pointer to a slot that has left the
// list gives null without being touched.
ActionSlot* SceneActorAimHost::liveSlot(void* layer) const {
    if (!part_ || !layer) return nullptr;
    for (ActionSlot* s = part_->pool().active().head(); s; s = s->next)
        if (s == layer) return s;
    return nullptr;
}

// A matching address is not enough: the slot must also carry the same action name and not be
// flagged as ended.
bool SceneActorAimHost::layerPlays(void* layer, const char* name) const {
    const ActionSlot* slot = liveSlot(layer);
    return slot && name && (slot->flags & ActionSlot::kEnded) == 0 && slot->actionId == FixedName::fromText(name);
}

// The actor's own stop is preferred; the part is asked directly only when there is no actor.
void SceneActorAimHost::stopAction(const char* name) {
    if (!name) return;
    if (actor_)
        actor_->stopAction(FixedName::fromText(name), 1);  // released in mode 0
    else if (part_)
        part_->stopAction(FixedName::fromText(name), 1, false);
}

void SceneActorAimHost::setLayerPose(void* layer, std::int64_t ticks, float weight) {
    ActionSlot* slot = liveSlot(layer);
    if (!slot || !slot->clip) return;
    // SetStartOffset takes the address of a 32-bit time, so the ticks are narrowed into a local
    // first.
    const std::int32_t at = static_cast<std::int32_t>(ticks);
    slot->clip->SetStartOffset(&at);
    // A clip that is not a motion gets its time but no weight, since setLayerWeight filters on
    // IsMotion. That test is also what makes its cast to IMccObject valid.
    setLayerWeight(layer, weight);
}

void SceneActorAimHost::setLayerWeight(void* layer, float weight) {
    ActionSlot* slot = liveSlot(layer);
    // Only a motion schedule carries track weights.
    if (slot && slot->clip && slot->clip->IsMotion()) static_cast<ISO::IMccObject*>(slot->clip)->SetAllTrackWeights(weight);
}

bool SceneActorAimHost::modelMatrix(Matrix44& out) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    if (!engine) return false;
    engine->GetModelMatrix(out);
    return true;
}

std::int32_t SceneActorAimHost::findJoint(const char* name) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    return engine && name ? engine->FindJointExact(name) : -1;
}

// Valid joints run from 0 to the count less one, so with 40 joints 39 passes and 40 fails. The -1
// that findJoint gives for a miss ends here as false, with out unchanged.
bool SceneActorAimHost::jointWorldPosition(std::int32_t joint, Vector& out) const {
    auto* engine = part_ ? part_->getEngineActor() : nullptr;
    if (!engine || joint < 0 || joint >= engine->GetJointCount()) return false;
    Matrix44 m;
    engine->GetJointWorldMatrix(m, joint);
    // Row 3 of the matrix holds the translation. w is set to 1 so that the result transforms as a
    // point.
    out = Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    return true;
}

bool SceneActorAimHost::objectJointPosition(std::int32_t handle, std::int32_t joint, Vector& out) const {
    SceneActor* other = actorOf(handle);
    Matrix44 m;
    if (!other || !other->getNodeMatrix(joint, &m)) return false;
    out = Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    return true;
}

// Goes from attach point number to name to a node of the other actor's model. A handle that is not
// an actor, or a number without a name, gives -1.
std::int32_t SceneActorAimHost::objectAttachJoint(std::int32_t handle, std::int32_t attachPoint) const {
    SceneActor* other = actorOf(handle);
    const char* name = SceneActorActionPlayer::getAttachPointName(attachPoint);
    return other && name ? other->findModelNode(name) : -1;
}

}  // namespace vireo::scene
