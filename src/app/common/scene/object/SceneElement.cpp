// The element kinds' own work: constraint updates, the proximity watch, the effect and sound
// followers and the actor element's naming.
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObject.h>
#include <plat/os/Process.h>

#include <cmath>
#include <cstdio>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

namespace {

SceneElement gNullElement(kSceneElementNone);

// Elements keep handles rather than pointers and look the object up on each use, so an object that
// has gone shows up as null. Callers must test the result.
SceneObject* findOwner(std::int32_t handle) {
    Scene* scene = Scene::getInstance();
    return scene && handle != -1 ? scene->findObject(handle) : nullptr;
}

Vector sub3(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float angle3(const Vector& a, const Vector& b) {
    const float la = std::sqrt(dot3(a, a)), lb = std::sqrt(dot3(b, b));
    // A zero-length vector has no direction; 0 is returned instead of dividing by zero.
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    float c = dot3(a, b) / (la * lb);
    // Rounding can push the cosine just past 1, for which acos would return NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c);
}

// Sets the option bits of the effect and sound elements: option bit 0 follow (and follow a
// joint when one is named), bit 1 option 2, bit 2 option 4.
void setOptionFlags(SceneElement& e, std::uint32_t options, std::int32_t joint) {
    const bool follow = (options & 0x1) != 0;
    e.setFlagBits(SceneElement::kFlagFollowOwner, follow);
    // The joint bit needs the follow bit: options 0x3 with joint 5 set follow, joint and option 2,
    // while options 0x2 with joint 5 set option 2 alone. Bits left from an earlier play are
    // cleared.
    e.setFlagBits(SceneElement::kFlagFollowJoint, follow && joint != 0);
    e.setFlagBits(SceneElement::kFlagOption2, (options & 0x2) != 0);
    e.setFlagBits(SceneElement::kFlagOption4, (options & 0x4) != 0);
}

}  // namespace

// Callers share this one object, so a change made through the reference is seen by the others.
SceneElement& nullSceneElement() { return gNullElement; }

// ---- Constraint ----

SceneElementConstraint::SceneElementConstraint() : SceneElement(kSceneElementConstraint) {
    // With both offsets at identity the constraint uses the target's matrix unchanged.
    innerOffset.setIdentity();
    outerOffset.setIdentity();
}

void SceneElementConstraint::setup(std::int32_t m, std::int32_t t, std::int32_t j) {
    mode = m;
    target = t;
    joint = j;
}

void SceneElementConstraint::update(std::int32_t) {
    SceneObject* targetObject = findOwner(target);
    SceneObject* owner = findOwner(ownerHandle());
    // If either object is missing the owner keeps its matrix, and the lookup is tried again on the
    // next update.
    if (!targetObject || !owner) return;
    Matrix44 t;
    // Joint matrices come with the actor layer; until then a joint selector reads the global
    // matrix too.
    targetObject->getPendingGlobalMatrix(&t);
    Matrix44 inner, m;
    // multiply applies its argument first, as in setLookAtGlobal, so m is outerOffset, then the
    // target's matrix, then innerOffset.
    innerOffset.multiply(inner, t);
    inner.multiply(m, outerOffset);
    Matrix44 o;
    // The owner's own matrix is the starting point, so whatever a mode does not overwrite stays as
    // it was.
    owner->getPendingGlobalMatrix(&o);
    constexpr float kTiny = 0.001f;
    // Mode 1 copies the position, 2 the three axes and 3 the whole matrix. Mode 4 aims row 2 at
    // the target point, and mode 5 keeps row 2 and turns the owner about it. Another mode leaves
    // the owner alone.
    switch (mode) {
        case 1:
            o[3] = m[3];
            break;
        case 2:
            o[0] = m[0];
            o[1] = m[1];
            o[2] = m[2];
            break;
        case 3:
            o = m;
            break;
        case 4: {
            Vector f = sub3(m[3], o[3]);
            // The squared distance is compared, so the limit is about 0.032 units: at 0.03 apart
            // the square is 0.0009, no usable direction is assumed and the owner is not written.
            if (dot3(f, f) <= kTiny) return;
            f.normalize3(f);
            f.w = 0.0f;
            o[2] = f;
            // Row 0 comes from the owner's previous row 1 crossed with the new direction, which
            // needs the two not to point the same way.
            if (angle3(f, o[1]) > kTiny) {
                Vector side;
                o[1].cross3(side, f);
                side.normalize3(side);
                side.w = 0.0f;
                o[0] = side;
            } else if (dot3(f, o[1]) < 0.0f) {
                o[0] = Vector(-o[0].x, -o[0].y, -o[0].z, 0.0f);
            }
            Vector up;
            o[2].cross3(up, o[0]);
            up.w = 0.0f;
            o[1] = up;
            break;
        }
        case 5: {
            Vector f = sub3(m[3], o[3]);
            // A target straight along row 2 has no sideways part to turn towards, and the cross
            // product below would have almost no length.
            if (dot3(f, f) <= kTiny || angle3(f, o[2]) <= kTiny) return;
            Vector side;
            f.cross3(side, o[2]);
            side.normalize3(side);
            side.w = 0.0f;
            o[0] = side;
            Vector up;
            // Row 1 becomes the part of the direction that is square to row 2. With row 2 at
            // (0,0,1) and the target along (0,1,0), row 0 is (1,0,0) and row 1 is (0,1,0).
            o[2].cross3(up, o[0]);
            up.w = 0.0f;
            o[1] = up;
            break;
        }
        default:
            return;
    }
    if (mode == 4 || mode == 5) {
        o[0].w = o[1].w = o[2].w = 0.0f;
        o[3].w = 1.0f;
    }
    owner->setGlobalMatrix(o, false, false);
}

// ---- Sound ----

SceneElementSound::~SceneElementSound() {
    if (sound.valid) stop();
    sound = SoundHandle{};
}

SceneElementSound::SoundHandle SceneElementSound::play(const FixedName&, std::int32_t j, std::uint32_t options,
                                                       std::int32_t) {
    if (sound.valid) stop();
    joint = j;
    setOptionFlags(*this, options, j);
    logAbsentOnce("game sound for sound elements (no sound)");
    sound = SoundHandle{};
    return sound;
}

void SceneElementSound::stop() {
    sound.valid = false;
}

void SceneElementSound::update(std::int32_t) {
    // Release takes two steps: an update that finds the sound valid marks it as heard, and a later
    // one that finds it invalid releases the element. A stop() after the mark therefore leads to
    // release, while an element whose sound was not yet heard stays.
    if (sound.valid) {
        setFlagBits(kFlagSoundHeard, true);
        return;
    }
    // Only a sound that was heard and has ended releases the element.
    if ((flags() & kFlagSoundHeard) == 0) return;
    if (Scene* scene = Scene::getInstance()) scene->releaseElement(handle());
}

// ---- Effect ----

SceneElementEffect::~SceneElementEffect() {
    stop();
}

void SceneElementEffect::pauseOwner() {
    if (ownerHandle() != -1) api::SetObjectRunning(ownerHandle(), 0);
}

std::int32_t SceneElementEffect::play(const FixedName&, std::int32_t joint, std::int32_t, std::uint32_t options,
                                      std::int32_t mode) {
    if (effect != -1) stop();
    setOptionFlags(*this, options, joint);
    // Mode 0 ties the effect to the owner: the time restarts here, and the owner is paused once
    // update has counted past kAllPartsPauseMs, or on stop() if that comes first.
    if (mode == 0) {
        if (SceneObject* owner = findOwner(ownerHandle())) owner->setFlagBit(kFlagBitAllPartsEffect, true);
        elapsedMs = 0;
    }
    logAbsentOnce("game effects for effect elements (no effect)");
    effect = -1;
    playMode = mode;
    return effect;
}

void SceneElementEffect::stop() {
    effect = -1;
    // Clearing playMode makes the pause happen once, so a further stop(), such as the one in the
    // destructor, does not pause an owner that has been started again.
    if (playMode == 0) {
        pauseOwner();
        playMode = -1;
    }
}

void SceneElementEffect::onEffectEnd() {
    // The end is posted to the scene as a command carrying this element's handle; the element
    // itself is not changed here.
    if (Scene* scene = Scene::getInstance()) scene->post(0, false, 3, SceneValue16::ofInt(handle()));
}

void SceneElementEffect::update(std::int32_t stepMs) {
    elapsedMs += stepMs;
    // The limit must be exceeded, not just reached. After the pause playMode is -1, so later
    // updates only add to the time.
    if (playMode == 0 && elapsedMs > kAllPartsPauseMs && ownerHandle() != -1) {
        pauseOwner();
        playMode = -1;
    }
}

// ---- Callback ----

namespace {
// A code's position here is also its flag bit: 21 uses bit 0, 22 bit 1 and 26 bit 2. Reordering
// the table would change which flags are set.
constexpr std::int32_t kCallbackEvents[] = {21, 22, 26};
}

void SceneElementCallback::watch(std::int32_t id, std::int32_t object, float r) {
    callbackId = id;
    watched = object;
    radius = r;
    callbackState = 1;
    // Disarming makes the next update take a fresh starting distance, so the distance to a
    // previously watched object cannot cause an event.
    armed = 0;
    lastDistance = 0.0f;
    enabledEvents = 0;
}

std::int32_t SceneElementCallback::getEventCount() const {
    // Before watch() has run there are no events, so findEventIndex returns -1 and enabling or
    // disabling one is fatal.
    return callbackState == 1 ? 3 : 0;
}

std::int32_t SceneElementCallback::getEventCode(std::int32_t index) const {
    return index >= 0 && index < getEventCount() ? kCallbackEvents[index] : -1;
}

std::int32_t SceneElementCallback::findEventIndex(std::int32_t code) const {
    for (std::int32_t i = 0; i < getEventCount(); ++i)
        if (kCallbackEvents[i] == code) return i;
    return -1;
}

std::int32_t SceneElementCallback::enableEvent(std::int32_t code) {
    const std::int32_t i = findEventIndex(code);
    if (i < 0) plat::os::fatal("[SceneElement] event %d is not in the callback element's row", code);
    // The bit is tested first so that enabling the same event twice counts once. The return value
    // is the number now enabled.
    if ((flags() & (1u << i)) == 0) {
        setFlagBits(1u << i, true);
        ++enabledEvents;
    }
    return enabledEvents;
}

std::int32_t SceneElementCallback::disableEvent(std::int32_t code) {
    const std::int32_t i = findEventIndex(code);
    if (i < 0) plat::os::fatal("[SceneElement] event %d is not in the callback element's row", code);
    if (flags() & (1u << i)) {
        setFlagBits(1u << i, false);
        --enabledEvents;
    }
    return enabledEvents;
}

void SceneElementCallback::update(std::int32_t) {
    if (callbackState != 1) return;
    SceneObject* owner = findOwner(ownerHandle());
    if (!owner) return;
    Matrix44 a, b;
    owner->getGlobalMatrix(&a);
    b.setIdentity();
    // If the watched object is not found b stays the identity, and the distance is measured to the
    // world origin.
    if (SceneObject* other = findOwner(watched)) other->getGlobalMatrix(&b);
    const Vector d3 = sub3(a[3], b[3]);
    const float d = std::sqrt(dot3(d3, d3));
    // The first update only records the distance, so an object that starts inside the radius does
    // not fire an entry.
    if (armed == 0) {
        armed = 1;
        lastDistance = d;
        return;
    }
    std::int32_t event = -1;
    // Only a crossing fires, and the radius itself counts as inside. With radius 5, going from 6
    // to 4 fires 21, from 4 to 5 fires nothing, and from 5 to 5.1 fires 22.
    if (d <= radius && lastDistance > radius) event = 21;
    if (d > radius && lastDistance <= radius) event = 22;
    // The distance is stored before the trigger is fired, so a crossing is used up even when the
    // owner is no trigger source.
    lastDistance = d;
    if (event != -1 && owner->asTriggerSource())
        owner->fireElementTrigger(event, handle(), SceneValue16::ofInt(watched), SceneValue16{});
}

// ---- Actor ----

void SceneElementActor::engineName(const char* name, char* out, std::size_t size) const {
    // The handle keeps elements with the same model apart: handle 12 with "box" gives
    // "elemact12.box". A longer name is cut to fit the buffer.
    std::snprintf(out, size, "elemact%d.%s", handle(), name ? name : "");
}

namespace {

constexpr std::uint32_t kRoleActorElement = 14;
constexpr const char* kElementReportFile = "src/app/common/scene/SceneElement";

}  // namespace

std::int32_t SceneElementActor::load(const char* name, const char* motionSet, const char* motionName) {
    const FixedName wanted = FixedName::fromText(name ? name : "");
    const ActionPlayerServices& services = actionPlayerServices();
    ResourceNode* resource = services.findModelResource ? services.findModelResource(wanted) : nullptr;
    // The resource is looked up before the old model is released, so an unknown name leaves the
    // present model in place. Failures further down leave the element with no model.
    if (!resource) {
        reportDebugError(nullptr, kElementReportFile, __LINE__, kRoleActorElement, "モデル<%s>が見つかりません。",
                         wanted.c_str());
        return 0;
    }
    // A second load lets the first model go.
    releaseModel();
    SO::BaseWorld* world = SO::GetCurrentWorld();
    auto* container = world ? world->GetActorContainer() : nullptr;
    char engine[64];
    engineName(wanted.c_str(), engine, sizeof engine);
    auto* created = container ? container->CreateActor(engine, 1) : nullptr;
    // The container returns a general actor; one of another type is given back to it instead of
    // being leaked.
    auto* actor = dynamic_cast<EngineActor*>(created);
    if (!actor) {
        if (created) container->DestroyActor(created);
        return 0;
    }
    actor->SetUpParts();
    attachName = FixedName::fromText(motionSet ? motionSet : "");
    if (!actor->CreateModel(resource, false, false)) {
        reportDebugError(nullptr, kElementReportFile, __LINE__, kRoleActorElement, "モデル<%s>の生成に失敗。",
                         wanted.c_str());
        container->DestroyActor(actor);
        attachName = FixedName{};
        return 0;
    }
    // The members are set only now, so a failed creation leaves no pointer to a destroyed actor.
    model = actor;
    modelName = wanted;
    motionSetName = attachName;
    motion = actor->CreateScheduleController();
    if (!motion) motion = actor->GetScheduleController();
    // A result of 0 can also mean that the model was loaded but no motion was started.
    return playMotion(motionName);
}

std::int32_t SceneElementActor::playMotion(const char* motionName) {
    const ActionPlayerServices& services = actionPlayerServices();
    if (!model || !motion || motionSetName.chars[0] == '\0' || !services.findSchedule) return 0;
    const FixedName wanted = FixedName::fromText(motionName ? motionName : "");
    const FixedName idle = FixedName::fromText("idle1");
    // Actions first, then motions; in each the named motion, else "idle1".
    ResourceNode* node = nullptr;
    // The fallback is tried within a kind before the next kind: if "walk" exists only as kind 1
    // and "idle1" exists as kind 2, "idle1" plays.
    for (std::int32_t kind : {2, 1}) {
        if (wanted.chars[0] != '\0') node = services.findSchedule(kind, wanted, motionSetName, FixedName{}, FixedName{});
        if (!node) node = services.findSchedule(kind, idle, motionSetName, FixedName{}, FixedName{});
        if (node) break;
    }
    if (!node) return 0;
    MotionLayer* layer = motion->CreateSchedule(node);
    if (!layer) return 0;
    const std::int32_t start = 0;
    layer->SetLoop(true);
    layer->SetSpeed(1.0f);
    layer->SetStartOffset(&start);
    layer->SetState(3);
    layer->SetState(1);
    // The old layer is touched only once its successor is set up, so the early returns above leave
    // the present motion as it was.
    if (motionLayer) motionLayer->SetState(3);
    motionLayer = layer;
    return 1;
}

void SceneElementActor::setVisible(bool visible) {
    if (model) model->SetVisible(visible);
}

void SceneElementActor::setPaused(bool paused) {
    if (motion) motion->SetEnabled(paused ? 0 : 1);
}

void SceneElementActor::update(std::int32_t stepMs) {
    if (!model) return;
    if (SO::ModelObject* object = model->GetModelObject()) {
        Matrix44 m;
        m.setIdentity();
        // Without an owner the model is placed by the identity matrix.
        if (SceneObject* owner = findOwner(ownerHandle())) owner->getPendingGlobalMatrix(&m);
        object->SetMatrix(m);
    }
    if (motionLayer && stepMs != 0) {
        Scene* scene = Scene::getInstance();
        // The speed is set again on each update with a non-zero step, which replaces the 1.0 from
        // playMotion and holds the motion still while the scene is paused.
        motionLayer->SetSpeed(scene && !scene->isPaused() ? Scene::speedFactor() : 0.0f);
    }
}

bool SceneElementActor::releaseModel() {
    const bool had = model != nullptr;
    if (model) {
        // The layer is removed while the model is still there. The controller came from that
        // model, so its pointer and the layer's are cleared along with it.
        if (motion && motionLayer) motion->RemoveSchedule(motionLayer);
        // The element goes in the scene's command phase, which may not be the main thread.
        deleteEngineActor(model);
    }
    model = nullptr;
    motion = nullptr;
    motionLayer = nullptr;
    modelName = FixedName{};
    motionSetName = FixedName{};
    attachName = FixedName{};
    return had;
}

}  // namespace vireo::scene

namespace vireo::scene {

void Scene::setElementActorsVisible(bool visible) {
    for (SceneElement* e = elementTypes_[kSceneElementActor].list.first; e; e = e->typeNext_)
        if (SceneElementActor* a = e->asActor()) a->setVisible(visible);
}

void Scene::updateElements(std::int32_t stepMs) {
    // Kinds run in table order, so an element sees what earlier ones wrote in the same pass.
    // typeNext_ is read after update returns, so an update must not delete or unlink its element.
    for (ElementTypeTable& table : elementTypes_) {
        // An update may release its own element (a sound that ended): only a mark and a
        // posted command, so the list stays whole while it is walked.
        for (SceneElement* e = table.list.first; e; e = e->typeNext_) e->update(stepMs);
    }
}

}  // namespace vireo::scene
