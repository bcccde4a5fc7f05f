/*
 * Drives a bouncing position: it owns the bounce state of a unit, sets up its start and moves it
 * on through the shared physics. Construct allocates and initialises the state, an optional
 * generation message places the unit and adds to its motion, and calc applies the start offset
 * once before stepping the bounce. The physics reaches the engine through a small host object made
 * for each calc. The message has to come before the first calc for its placement to keep the
 * effect's translation out.
 */
#include "Position3DBound.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::Position3DBound {

// The share of the fade used up per frame: 10,000 fade ticks are 2 frames, which gives 0.5. The
// zero test also keeps the division defined.
float fadeRate(std::uint8_t kind, const BoundSettings& settings) {
    if (kind != kBoundCounted || settings.fadeTicks == 0) return 1.0f;
    return 1.0f / (static_cast<float>(settings.fadeTicks) / kTicksPerFrame);
}

bool construct(BoundWork& work, std::uint8_t kind, const BoundSettings& settings, BoundState* storage,
               EffectRandom& random) {
    work.output = Vector(0, 0, 0, 1);
    work.flags &= static_cast<std::uint8_t>(~kHasBounced);
    // The pointer is stored even when initialisation fails below, so the caller has to clear it
    // after releasing the storage.
    work.state = storage;
    work.fadeRate = fadeRate(kind, settings);
    return initBoundState(settings, kind, storage, random);
}

void onGenerate(BoundWork& work, const Vector& position, const Vector& direction, float speedFactor,
                float accelerationFactor) {
    work.output = Vector(position.x, position.y, position.z, 1.0f);
    // Without a state the position is still taken over, but there is no motion to add to.
    if (!work.state) return;
    const float d[3] = {direction.x, direction.y, direction.z};
    for (int i = 0; i < 3; ++i) {
        // Added to what the state already holds, so the velocity and acceleration from
        // initialisation stay in effect. The direction is not normalised here, so its length
        // scales both.
        work.state->velocity[i] += d[i] * speedFactor;
        work.state->acceleration[i] += d[i] * accelerationFactor;
    }
    work.state->flags |= kBoundPlaced;
}

bool calc(BoundWork& work, BoundHost& host, std::uint8_t kind, std::uint32_t coordKind, const BoundSettings& settings,
          const Matrix44& effectMatrix, std::int32_t ticks) {
    BoundState* state = work.state;
    if (!state) return false;
    // Runs for the first step only, since the started flag is set at its end; a state whose ground
    // is already known skips it altogether. Repeating it would add the offset again at each step.
    if (!(state->flags & (kBoundGroundKnown | kBoundStarted))) {
        if (work.offset) {
            work.output.x += work.offset->x;
            work.output.y += work.offset->y;
            work.output.z += work.offset->z;
        }
        work.output.w = 1.0f;
        // A placed unit already has its final position, so adding the effect's translation would
        // move it twice.
        if (!(state->flags & kBoundPlaced) && (coordKind == 0 || coordKind == 3)) {
            work.output.x += effectMatrix.row[3].x;
            work.output.y += effectMatrix.row[3].y;
            work.output.z += effectMatrix.row[3].z;
        }
        // Turns a ground height relative to the start into one in the output's coordinates: a
        // height of -2 with a start at y = 5 becomes 3. It must follow the offsets above, which
        // still change y.
        state->groundHeight += work.output.y;
        state->flags |= kBoundStarted;
    }
    // The physics works on a plain float array, so the position is copied out and back around the
    // call.
    float position[4] = {work.output.x, work.output.y, work.output.z, work.output.w};
    const bool moved = updateBound(host, settings, kind, state, ticks, position, nullptr);
    work.output = Vector(position[0], position[1], position[2], position[3]);
    // The bit stays up once raised; only construct clears it.
    if ((state->flags & kBoundFading) && !(work.flags & kHasBounced)) work.flags |= kHasBounced;
    return moved;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace K = Varn::Kiva::Engine::Vfx::Kax;

// Units on one update thread share its generator.
EffectRandom& threadRandom() {
    // One generator per thread needs no lock. The seed is fixed, so each thread's generator begins
    // with the same sequence.
    thread_local EffectRandom random(0x5eed1234u);
    return random;
}

// The kind and settings may be used only when valid is true; the defaults describe a failed read.
struct Parameters {
    std::uint8_t kind = 0;
    BoundSettings settings{};
    bool valid = false;
};

Parameters readParameters(const void* work) {
    Parameters p;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kBoundParameterSize) return p;
    p.kind = block[4];
    // The first word of the block is an offset into the effect data, not a pointer, so it is
    // resolved with the wanted size. A null result is passed on with size 0.
    const std::uint8_t* bytes = controlDataAt(work, K::Data::ReadU32(block), kBoundSettingsSize);
    p.valid = readBoundSettings(bytes, bytes ? kBoundSettingsSize : 0, p.settings);
    return p;
}

// Borrows the work pointer and lives on the stack of one calc, so the physics must not keep a
// reference to it.
class EngineHost final : public BoundHost {
public:
    explicit EngineHost(const void* work) : work_(work) {}
    // The bounce adds its own ground offset.
    bool castGround(const Vector& position, float& height) override { return groundHeight(position, 0.0f, height); }
    void endUnit() override {
        if (K::Unit::UnitNode* unit = S::GetUnit_Static(work_)) unit->MarkEnded(false);
    }
    void generateChild(const std::uint8_t*, const Vector&) override {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect bound: child generation at bounces has no generator yet\n");
    }
    EffectRandom& random() override { return threadRandom(); }
    const void* work() const override { return work_; }

private:
    const void* work_;
};

std::uint32_t coordKindOf(const void* work) {
    auto* node = S::GetControlNode_Static(work);
    const auto* data = node ? node->GetControlData() : nullptr;
    const ControlModule* module = data ? data->Module() : nullptr;
    // Falls back to 1 when the chain to the module is broken; calc adds the effect's translation
    // for 0 and 3 only, so such a unit starts without it.
    return module ? module->coordinateId : 1;
}

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<BoundWork*>(work);
    // Cleared before any early return, so that destructSlot never finds a stray pointer to free.
    w->state = nullptr;
    const Parameters p = readParameters(work);
    if (!p.valid) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "bound: settings do not fit the effect data");
        return false;
    }
    const std::uint32_t size = boundStateSize(work, p.kind, p.settings);
    if (size == 0) return false;
    void* block = S::AllocateMemory_Static(work, sizeof(BoundState), 0, "Position3DBound", __FILE__, __LINE__);
    if (!block) return false;
    if (!construct(*w, p.kind, p.settings, static_cast<BoundState*>(block), threadRandom())) {
        S::FreeMemory_Static(work, block);
        // construct has already stored the pointer, so without this reset destructSlot would free
        // the block a second time.
        w->state = nullptr;
        return false;
    }
    return true;
}

void destructSlot(void* work) {
    auto* w = static_cast<BoundWork*>(work);
    if (w->state) S::FreeMemory_Static(work, w->state);
    w->state = nullptr;
}

bool calcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<BoundWork*>(work);
    const Parameters p = readParameters(work);
    // A missing state or unreadable settings skip the step and keep the last output, yet still
    // count as success.
    if (!p.valid || !w->state) return true;
    EngineHost host(work);
    calc(*w, host, p.kind, coordKindOf(work), p.settings, S::GetResultMatrix_Static(work), step);
    return true;
}

std::intptr_t messageSlot(void* work, std::uint32_t message, void* argument) {
    namespace C = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
    if (message != C::kMessageGeneration || !argument) return 0;
    const auto* record = static_cast<const C::GenerationRecord*>(argument);
    // The record's speed vector serves as the direction, and its two scales as the factors for
    // velocity and acceleration.
    onGenerate(*static_cast<BoundWork*>(work), record->position, record->speed, record->speedScale,
               record->accelerationScale);
    return 1;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(BoundWork);
    module.parameterTableOffset = offsetof(BoundWork, offset);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(BoundWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x1b;
    setControlSignature(module, 0, 3, kBoundParameterSize);
    module.handlers.construct = constructSlot;
    // Needed as the partner of constructSlot, which allocates the state outside the work.
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.message = messageSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DBound
