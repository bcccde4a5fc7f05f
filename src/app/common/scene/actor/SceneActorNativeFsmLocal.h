// What the native state handlers share: the context with its actor and the posting
// operations (SceneActorNativeFsm.cpp, SceneActorNativeFsmClimb.cpp).
#pragma once
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>

namespace vireo::scene::native {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Handler = INativeFsm::Handler;

constexpr float kPi = 3.1415927410125732f;
// Bits are added on top of this by playMotion; kPlainMotionFlags is the same word without bit
// 0x400.
constexpr std::uint32_t kMotionFlags = 0x41C;
constexpr std::uint32_t kPlainMotionFlags = 0x1C;
constexpr std::int32_t kStateIdleSpecial = 576;

// What every handler reaches: the context, its actor (null when the handle is stale) and the
// posting operations.
struct Ops {
    ActorFsmContext& c;
    // Looked up once, in the constructor, and not checked again: an Ops kept past the handler's
    // call could point at an actor that has since gone. The methods test it for null before they
    // use it.
    SceneActor* a;
    std::int32_t h;

    explicit Ops(ActorFsmContext& context)
        : c(context), a(Scene::getInstance() ? Scene::getInstance()->findActor(context.actorHandle()) : nullptr),
          h(context.actorHandle()) {}

    std::int32_t K() const { return c.current().moveKind; }
    // A reference into the context, so a handler that assigns to M() changes the applied kind for
    // later events, while K() hands back a copy of the current one.
    std::int32_t& M() { return c.appliedMoveKind; }
    std::int32_t stance() const { return c.current().stance; }
    float turnDegrees() const { return c.current().turnAngle * 180.0f / kPi; }
    float directionDegrees() const { return c.current().directionAngle * 180.0f / kPi; }
    // Without an actor the context's own condition word answers, and just for 0 to 31; the range
    // test also keeps the shift defined. Other numbers then read as false.
    bool cond(std::int32_t n) const {
        if (a) return a->testCondition(n);
        return n >= 0 && n < 32 && (c.conditionWord & (1u << n)) != 0;
    }
    bool player() const { return a && a->role() == 1; }
    bool partyMember() const { return a && a->role() == 4; }
    bool battle() const { return a && a->isBattleActor(); }
    bool flag31() const { return a && (a->objectFlagWord1 & (1u << 31)) != 0; }
    // Both must hold: bit 12 of the actor's second flag word is set and the two lowest context
    // flags are clear.
    bool waiting() const { return a && (a->objectFlagWord2 & (1u << 12)) != 0 && (c.flags() & 0x3u) == 0; }
    bool riding() const { return a && a->ridingTarget != -1; }
    std::int32_t timeInState() const { return a ? a->getTimeInState() : 0; }
    // Frame time scaled by 0.032: a 25 ms frame gives 0.8. Without a scene it is 0, so whatever is
    // advanced by it stands still.
    float step() const {
        const Scene* scene = Scene::getInstance();
        return 0.032f * (scene ? static_cast<float>(scene->frameMsScaled()) : 0.0f);
    }
    // Null at every missing link: no scene, no actor, a negative handle, an empty slot, or a
    // control of another type, which the dynamic_cast turns into null.
    SceneObjectMoveControl* move() const {
        Scene* scene = Scene::getInstance();
        if (!scene || !a || a->moveControlHandle() < 0) return nullptr;
        SceneObjectControlBase* record = scene->findControlSlot(a->moveControlHandle());
        return record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
    }

    void request(std::int32_t state, std::int32_t argument = 0) const {
        api::PlayActorMotionSimple(h, state, argument);
    }
    void event(std::int32_t e, std::int32_t v) const { api::PostCommand145(h, e, v); }
    bool available(const char* name) const { return a && a->hasMotion(FixedName::fromText(name), false); }
    bool held(const char* name) const { return a && a->isActionPlaying(FixedName::fromText(name)); }
    // The command is posted whether or not the actor has the motion. The result tells just whether
    // it has it now, not that the command was carried out.
    bool postMotion(const char* name, std::uint32_t flags) const {
        if (Scene* scene = Scene::getInstance())
            scene->post(0, false, 147, SceneValue16::ofInt(h), SceneValue16::ofName(FixedName::fromText(name)),
                        SceneValue16::ofInt(static_cast<std::int32_t>(flags + 0x800)), SceneValue16::ofInt(0));
        return available(name);
    }
    // The option bits do not overlap the base or each other, so adding works like or-ing. Loop
    // with hold gives 0x41C + 0x100 + 0x1080 = 0x159C, and postMotion sends 0x1D9C after its own
    // 0x800.
    bool playMotion(const char* name, bool loop, bool hold, bool extra) const {
        return postMotion(name, kMotionFlags + (loop ? 0x100 : 0) + (hold ? 0x1080 : 0) + (extra ? 0x80000 : 0));
    }
    bool playPlain(const char* name, bool loop) const { return postMotion(name, kPlainMotionFlags + (loop ? 0x100 : 0)); }
    void release(const char* name) const {
        if (Scene* scene = Scene::getInstance())
            scene->post(0, false, 96, SceneValue16::ofInt(h), SceneValue16::ofName(FixedName::fromText(name)),
                        SceneValue16::ofInt(0));
    }
    void expression(std::int32_t id, std::int32_t channel) const {
        if (Scene* scene = Scene::getInstance())
            scene->post(0, false, 203, SceneValue16::ofInt(h), SceneValue16::ofInt(id), SceneValue16::ofInt(channel));
    }
    void actorStep(std::int32_t n) const {
        if (a) a->performStateStep(n);
    }
    // The actor's forward direction flattened and normalised; +z without an actor.
    Vector forward() const {
        // Starts as identity, so an actor without a controller also faces +z.
        Varn::Kiva::Engine::Math::Matrix44 m = SceneActorActionController::identity();
        if (a && a->actionController) a->actionController->getMatrix(m);
        const Vector& f = m[2];
        const float length = std::sqrt(f.x * f.x + f.z * f.z);
        // Written as a negated test so that a NaN length lands here too, as does a forward that
        // points straight up or down. Otherwise x and z are scaled to length 1: (3, 4, 4) becomes
        // (0.6, 0, 0.8).
        if (!(length > 0.0f)) return Vector(0.0f, 0.0f, 1.0f, 1.0f);
        return Vector(f.x / length, 0.0f, f.z / length, 1.0f);
    }
};

// The player-like IDLE handler (other states run it for some events).
std::int32_t idle(ActorFsmContext& context, std::int32_t event, std::int32_t value);
// The ladder, ledge, stumble, equipment and synchronised-animation rows; null for others.
INativeFsm::Handler climbHandler(std::int32_t state);

}  // namespace vireo::scene::native
