/*
 * Turns a unit's current parameters into calls on a wind target, with a single nonzero source
 * value in the unit's work as the only state kept between frames. The calc slot reads the work
 * into a plain input, picks a scene or actor target, and hands both to one step function that
 * creates, moves or releases the source. The destruct slot goes through the same step with its
 * releasing flag set. Construct must run first, because a zero source is how the step knows that
 * nothing has been created yet. Debug drawing reads the same input but changes nothing.
 */
#include "Wind.h"

#include "../../../IVireoVfxActor.h"

#include <Kiva/Engine/Common/ISceneObject/IVfxActor.h>
#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::Wind {

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace K = Varn::Kiva::Engine::Vfx::Kax;

// A parameter arrives as a vector of which only x counts; an unlinked one reads as 0.
float first(const Vector* value) { return value ? value->x : 0.0f; }

// Held without ownership: whoever installs the target keeps it alive while units may still step
// against it.
std::atomic<WindTarget*> gScene{nullptr};

// An actor's wind slots as a target: the actor answers -1 when it names no scene object,
// which is no source here.
class ActorTarget final : public WindTarget {
public:
    explicit ActorTarget(IVireoVfxActor& actor) : actor_(actor) {}
    std::intptr_t createOmni(const Vector& position, std::int32_t setIndex, float radius) override {
        std::intptr_t out = 0;
        // out starts at 0, so a call that leaves it alone also counts as no source. Folding -1
        // into 0 matters because step tests the source only against zero and would otherwise keep
        // -1 as a live one.
        actor_.createPointWind(out, position, setIndex, radius);
        return out == -1 ? 0 : out;
    }
    std::intptr_t createDirectional(const Vector& position, const Vector& direction, std::int32_t setIndex,
                                    float radius) override {
        std::intptr_t out = 0;
        actor_.createDirectionalWind(out, position, direction, setIndex, radius);
        return out == -1 ? 0 : out;
    }
    void destroy(std::intptr_t source) override { actor_.destroyWind(source); }
    void setPosition(std::intptr_t source, const Vector& position) override { actor_.setWindPosition(source, position); }
    // On the actor side the set index travels as the wind level and the radius as the wind power.
    void setSetIndex(std::intptr_t source, std::int32_t setIndex) override { actor_.setWindLevel(source, setIndex); }
    void setRadius(std::intptr_t source, float radius) override { actor_.setWindPower(source, radius); }
    void setDirection(std::intptr_t source, const Vector& direction) override {
        actor_.setWindDirection(source, direction);
    }

private:
    IVireoVfxActor& actor_;
};

class EngineCanvas final : public WindCanvas {
public:
    // Drawing mode 1 is read as the lit form of the engine's outline.
    void sphere(const Matrix44& at, float radius, const float colour[4], std::int32_t mode) override {
        Varn::Kiva::Engine::Vfx::Common::Debug::DrawSphere(Vector(0, 0, 0, 1), radius, at, colour, mode != 0);
    }
    // The scale argument has no counterpart in the engine call and is dropped.
    void arrow(const Vector& from, const Vector& to, const float colour[4], float) override {
        Varn::Kiva::Engine::Vfx::Common::Debug::DrawArrow(from, to, colour, false);
    }
};

// The parameter block's first byte is the kind, its byte 12 the binding.
WindInput readInput(const void* work) {
    // The input borrows the work's pointers rather than copying values, so it is built afresh for
    // each call and must not outlive the work.
    WindInput input;
    const auto* w = static_cast<const WindWork*>(work);
    input.setIndex = w->parameters[0];
    input.radius = w->parameters[1];
    input.direction = w->parameters[2];
    input.world = w->world;
    std::uint32_t size = 0;
    const std::uint8_t* block = S::GetParameterBlock_Static(work, &size);
    // Each byte is read only if the block reaches it: a 12-byte block gives a kind but leaves the
    // binding at 0. A kind left at 0 creates no source.
    if (block && size >= 1) input.kind = block[0];
    if (block && size >= 13) input.binding = block[12];
    return input;
}

// The game view of the actor the unit is bound to, or null.
IVireoVfxActor* boundActor(const void* work) {
    const auto* w = static_cast<const WindWork*>(work);
    // Only the low byte of the linked index is used, so 258 looks up actor 2; without a link it is
    // actor 0. Both callers hold the context lock around this lookup.
    const std::uint32_t index = w->actorIndex ? static_cast<std::uint8_t>(*w->actorIndex) : 0;
    auto* actor = dynamic_cast<Varn::Kiva::Engine::Common::ISceneObject::IVfxActor*>(S::GetActor_Static(work, index));
    return actor ? reinterpret_cast<IVireoVfxActor*>(actor->GetParameter(kVfxParamGameView, 0)) : nullptr;
}

WindTarget* sceneTargetOrSay() {
    WindTarget* scene = gScene.load();
    // Calc gets here every frame for each unit not bound to an actor, so the missing service is
    // logged once per process. The exchange lets just one thread print.
    static std::atomic<bool> said{false};
    if (!scene && !said.exchange(true)) debugPrintf("effect wind: no scene wind service installed\n");
    return scene;
}

}  // namespace

// Truncation applies to positive values only: 2.9 gives 2 and 0.5 gives 0, while 0 and -1 both
// give 6.
std::int32_t windSetIndex(float value) { return value <= 0.0f ? kSetIndexOff : static_cast<std::int32_t>(value); }

Vector windDirection(const WindInput& input, bool normalise) {
    const Vector d = input.direction ? *input.direction : Vector(0, 0, 0, 0);
    const Matrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Matrix44& m = input.world ? *input.world : identity;
    // Row-vector product with the three upper rows; row 3, the translation, is left out because a
    // direction has no position. With no matrix, (3, 0, 4) passes through unchanged and normalises
    // to (0.6, 0, 0.8).
    Vector out(d.x * m.row[0].x + d.y * m.row[1].x + d.z * m.row[2].x,
               d.x * m.row[0].y + d.y * m.row[1].y + d.z * m.row[2].y,
               d.x * m.row[0].z + d.y * m.row[1].z + d.z * m.row[2].z, 0.0f);
    if (!normalise) return out;
    // The negated comparison also catches a NaN length, which a plain test for length <= 0 would
    // let through.
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    // A zero direction (or matrix) has no direction: sent as zero rather than NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) return Vector(0, 0, 0, 0);
    return Vector(out.x / length, out.y / length, out.z / length, 0.0f);
}

bool step(std::intptr_t& source, const WindInput& input, WindTarget* scene, WindTarget* actor, bool releasing,
          const void* work) {
    // Must come before the actor check: a unit that never made a source is then released quietly,
    // without a report about a missing actor.
    if (releasing && !source) return false;
    // Past this point an actor binding has a non-null actor, which the release below relies on
    // when it calls through it. The source is left untouched on this exit.
    if (input.binding == kBindActor && !actor) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "can't get actor アクターが取得出来ませんでした");
        return false;
    }
    WindTarget* target = input.binding == kBindActor ? actor : scene;
    // Creation is retried on every updating step while the source is still 0, so a target that
    // appears later is picked up then.
    if (!source) {
        if (!target) return false;
        // The origin, index 0 and zero direction are placeholders; the same call goes on to send
        // the real values below, so a new source is already placed when step returns.
        const Vector origin(0, 0, 0, 1);
        const float radius = first(input.radius);
        if (input.kind == kKindOmni)
            source = target->createOmni(origin, 0, radius);
        else if (input.kind == kKindDirectional)
            source = target->createDirectional(origin, Vector(0, 0, 0, 0), 0, radius);
        if (!source) return false;
    }
    if (releasing) {
        if (input.binding == kBindScene && scene) scene->destroy(source);
        if (input.binding == kBindActor) actor->destroy(source);
        // Cleared so that a second release stops at the first check instead of destroying the
        // source twice.
        source = 0;
        return true;
    }
    const std::int32_t setIndex = windSetIndex(first(input.setIndex));
    const float radius = first(input.radius);
    const Vector position = input.world ? input.world->row[3] : Vector(0, 0, 0, 1);
    // A source can exist while its scene target is gone; the values are then not sent and the
    // source is kept.
    if (!target) return false;
    target->setPosition(source, position);
    target->setSetIndex(source, setIndex);
    target->setRadius(source, radius);
    if (input.kind == kKindDirectional) target->setDirection(source, windDirection(input, true));
    return true;
}

void debugDraw(std::intptr_t source, const WindInput& input, WindCanvas& canvas) {
    if (!source) return;
    static const float kInner[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    static const float kOuter[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    const Matrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Matrix44& at = input.world ? *input.world : identity;
    canvas.sphere(at, 0.1f, kInner, 1);
    canvas.sphere(at, first(input.radius), kOuter, 0);
    if (input.kind == kKindDirectional) {
        const Vector from = at.row[3];
        // Unnormalised on purpose of length: the arrow shows the parameter's magnitude too. From
        // (1, 2, 3) with a direction of (0, 0, 2) it ends at (1, 2, 5).
        const Vector d = windDirection(input, false);
        canvas.arrow(from, Vector(from.x + d.x, from.y + d.y, from.z + d.z, from.w), kInner, 1.0f);
    }
}

void setSceneWindTarget(WindTarget* target) { gScene.store(target); }
WindTarget* sceneWindTarget() { return gScene.load(); }

bool construct(void* work) {
    // Step reads any nonzero value as an existing source, so this has to happen before the first
    // calc.
    static_cast<WindWork*>(work)->source = 0;
    return true;
}

void destruct(void* work) {
    auto* w = static_cast<WindWork*>(work);
    const WindInput input = readInput(work);
    IVireoVfxActor* actor = nullptr;
    // The lookup is skipped when there is no source, since the release would then do nothing.
    if (input.binding == kBindActor && w->source) {
        // Destruct runs outside the context's lock: it is taken for the lookup alone.
        S::LockContext_Static(work);
        actor = boundActor(work);
        S::UnlockContext_Static(work);
    }
    if (actor) {
        ActorTarget target(*actor);
        step(w->source, input, gScene.load(), &target, true, work);
    } else {
        step(w->source, input, gScene.load(), nullptr, true, work);
    }
}

// The context stays locked from reading the input to the end of the step, so the linked values and
// the actor found hold for the whole update. The step's result is ignored: calc returns true even
// when no source could be made, and tries again next frame.
bool update(void* work, std::int32_t) {
    auto* w = static_cast<WindWork*>(work);
    S::LockContext_Static(work);
    const WindInput input = readInput(work);
    IVireoVfxActor* actor = input.binding == kBindActor ? boundActor(work) : nullptr;
    // The logging lookup is used only when the scene is the target; a unit bound to an actor does
    // not need the service and should not complain about it.
    WindTarget* scene = input.binding == kBindActor ? gScene.load() : sceneTargetOrSay();
    if (actor) {
        ActorTarget target(*actor);
        step(w->source, input, scene, &target, false, work);
    } else {
        step(w->source, input, scene, nullptr, false, work);
    }
    S::UnlockContext_Static(work);
    return true;
}

void debugDrawSlot(void* work) {
    EngineCanvas canvas;
    debugDraw(static_cast<WindWork*>(work)->source, readInput(work), canvas);
}

// The offsets tie this row to WindWork's layout. The three parameter pointers must stay adjacent,
// and world must be directly followed by actorIndex, because each table is given as one offset and
// a count. The alignment exponent 4 is the same 16 bytes, as 2 to the 4th.
void describe(ControlModule& module) {
    module.workSize = sizeof(WindWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(WindWork, parameters);
    module.parameterCount = 3;
    module.staticLinkOffset = offsetof(WindWork, world);
    module.staticLinkCount = 2;
    // There are no expression links: the count is 0 and the offset merely points at the end of the
    // work.
    module.expressionLinkOffset = sizeof(WindWork);
    module.expressionLinkCount = 0;
    module.flags = 0x413;
    setControlSignature(module, 2, 0, 16);
    module.handlers.construct = construct;
    module.handlers.destruct = destruct;
    module.handlers.calc = update;
    module.handlers.debugDraw = debugDrawSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Wind
