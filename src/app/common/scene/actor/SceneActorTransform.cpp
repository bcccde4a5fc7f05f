// The transformation sequence: a show of three effect instances and a looping sound bound to
// the actor, ended by a fade of the model; the kind table is built once, on first use.
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <mutex>

namespace vireo::scene {

using namespace detail;

namespace {

// Runs an actor's transformation as numbered steps, with the kind and a two-bit phase packed into
// layoutFlags. setTransformKind picks the table row, requestTransformStep decides whether a step
// may run, and transformStep finishes the old effects and starts the new ones. Phase 1 is the
// running show and phase 2 the ending; updateTransformEnding must be called repeatedly during
// phase 2, and requests step 6 once the remembered effects are gone.
constexpr std::int32_t kKinds = 12;
constexpr std::int32_t kShowEffects = 3;
constexpr float kFadeSeconds = 0.2669336f;
constexpr std::uint32_t kRolePlanner = 21;
constexpr char kTransformFile[] = "SceneActorTransform";
// Kind takes bits 15-19 and phase bits 20-21, so kind 7 in phase 1 reads 0x138000. A write must
// clear its own mask first and leave the other bits alone.
constexpr std::uint32_t kKindShift = 15, kKindMask = 0x1Fu << kKindShift;
constexpr std::uint32_t kPhaseShift = 20, kPhaseMask = 0x3u << kPhaseShift;

struct KindRow {
    FixedName effect, loopSound, endSound;
    std::int32_t cancelNumber, startNumber, endNumber;
};

const KindRow* kindTable() {
    static KindRow rows[kKinds];
    static std::once_flag built;
    // Concurrent first callers wait here until the rows are filled; after that the table is only
    // read.
    std::call_once(built, [] {
        struct Source {
            const char* effect;
            const char* loop;
            const char* end;
            std::int32_t n;
        };
        static const Source kSource[kKinds] = {
            {"v95c8a4ecf130cd", "", "", 3},  {"v95c8a4ecf130cd", "", "", 0},
            {"v95c8a4ecf130cd", "", "", 1},  {"v95c8a4ecf130cd", "", "", 2},
            {"v38a33f0939f351", "", "", 0},  {"v07e451622eb417", "", "", 20},
            {"v07e451622eb417", "", "", 56}, {"v98dd6c71245643", "sh1_n921aloop2", "", 0},
            {"v38a33f0939f351", "", "", 1},  {"vdbba7a0393e232", "", "f468t_dis", 0},
            {"v38a33f0939f351", "", "", 2},  {"v95c8a4ecf130cd", "", "", 4},
        };
        // Kind 7 uses row 6, whose n of 56 gives start number 0x200038. Cancel and end numbers are
        // -1 in every row, so those requests play nothing.
        for (std::int32_t i = 0; i < kKinds; ++i)
            rows[i] = {FixedName::fromText(kSource[i].effect), FixedName::fromText(kSource[i].loop),
                       FixedName::fromText(kSource[i].end), -1, 0x200000 + kSource[i].n, -1};
    });
    return rows;
}

bool named(const FixedName& n) {
    for (char c : n.chars)
        if (c != 0) return true;
    return false;
}

}  // namespace

namespace {

// The end of a transformation takes the main part out of its usual collision group.
void overrideMainCollision(SceneActor& actor) {
    if (!actor.actionController) return;
    actor.actionController->setMainCollisionGroupOverride(16, true);
    actor.actionController->updateMainCollision(true);
}

}  // namespace

void SceneActor::transformStep(std::int32_t step) {
    const KindRow* table = kindTable();
    // Comes before the checks on kind and step, so even a call that returns early ends the running
    // effects.
    for (std::int32_t h : transformEffectHandles)
        if (h != -1 && effect::isEffectAlive(h)) effect::finishEffect(h);
    if (named(transformSoundName)) {
        logAbsentOnce("the actor's bound sounds (stopping a transformation's loop)");
        transformSoundName = FixedName{};
    }
    const std::int32_t kind = transformKind();
    if (kind == 0 || kind > kKinds || step < 0 || step > 5) return;
    const KindRow& row = table[kind - 1];
    const auto setPhase = [this](std::uint32_t phase) {
        layoutFlags = (layoutFlags & ~kPhaseMask) | (phase << kPhaseShift);
    };
    // Three requests with the instance indices 0-2; false when the number asks for none.
    const auto request = [&](std::int32_t number, std::uint32_t flags, std::int32_t* handles) {
        // The handles are not written in this case, and the callers depend on that.
        if (number < 0) return false;
        for (std::int32_t i = 0; i < kShowEffects; ++i) {
            effect::EffectCreateRequest r;
            r.name = row.effect;
            r.number = number;
            r.object = handle();
            r.flags = flags;
            r.instance = i;
            const std::int32_t h = effect::playEffect(r);
            if (handles) handles[i] = h;
        }
        return true;
    };
    const auto reset = [this] {
        for (std::int32_t& h : transformEffectHandles) h = -1;
        transformSoundName = FixedName{};
    };
    switch (step) {
        case 0:
        case 5:
            setPhase(0);
            reset();
            return;
        case 1:
        case 4:
            setPhase(1);
            // Without a start number the handles of the effects finished above would otherwise
            // remain.
            if (!request(row.startNumber, step == 1 ? 0x2u : 0x402u, transformEffectHandles))
                for (std::int32_t& h : transformEffectHandles) h = -1;
            transformSoundName = row.loopSound;
            if (named(transformSoundName))
                logAbsentOnce("the sound set \"general\" at the actor (a transformation's loop bound to \"trans\")");
            return;
        case 2: {
            setPhase(2);
            // A local array keeps the start handles when there is no end effect. The ending then
            // waits for the start effects, which were told to finish above, to die out.
            std::int32_t handles[kShowEffects] = {-1, -1, -1};
            if (request(row.endNumber, 0x602u, handles))
                for (std::int32_t i = 0; i < kShowEffects; ++i) transformEffectHandles[i] = handles[i];
            transformSoundName = FixedName{};
            if (named(row.endSound)) logAbsentOnce("the scene's positional sound (a transformation's end)");
            if (actionController) actionController->setPartsFade(0.0f, kFadeSeconds, 0.0f, 3);
            setProxyActive(false);
            overrideMainCollision(*this);
            releaseCarriedLayoutA();
            return;
        }
        case 3:
            setPhase(0);
            reset();
            request(row.cancelNumber, 0x402u, nullptr);
            return;
        default:
            return;
    }
}

void SceneActor::requestTransformStep(std::int32_t step) {
    // Handled ahead of the phase test because it arrives during phase 2, where that test drops
    // every other step.
    if (step == 6) {
        layoutFlags = (layoutFlags & ~kPhaseMask) | (2u << kPhaseShift);
        setActivationBit(9, true);
        setDisableBit(9, true);
        setProxyActive(false);
        overrideMainCollision(*this);
        releaseCarriedLayoutA();
        return;
    }
    if (transformPhase() == 2) return;
    transformStep(step);
}

void SceneActor::setTransformKind(std::int32_t kind) {
    // Kinds come from scene commands; the table has twelve rows.
    if (kind < 0 || kind > kKinds) {
        reportDebugError(nullptr, kTransformFile, __LINE__, kRolePlanner,
                         "setTransformKind: kind %d has no row; the kind stays %d", kind, transformKind());
        return;
    }
    // Must come before the new kind is stored. Going from 3 to 0, transformStep would otherwise
    // see kind 0 and return before resetting phase and handles. Setting the same kind again leaves
    // a running show alone.
    if (kind != transformKind()) requestTransformStep(0);
    layoutFlags = (layoutFlags & ~kKindMask) | (static_cast<std::uint32_t>(kind) << kKindShift);
}

void SceneActor::updateTransformEnding() {
    if (transformPhase() != 2) return;
    bool pending = named(transformSoundName);
    for (std::int32_t h : transformEffectHandles) pending = pending || h != -1;
    // After step 6 all handles are -1, so later updates stop here and the step is not repeated.
    if (!pending) return;
    for (std::int32_t& h : transformEffectHandles)
        if (h != -1 && !effect::isEffectAlive(h)) h = -1;
    if (named(transformSoundName)) {
        logAbsentOnce("the actor's bound sounds (stopping a transformation's loop)");
        transformSoundName = FixedName{};
    }
    // One live effect is enough to wait: if the second of three has died, the handles read h, -1,
    // h and the call returns. Step 6 follows in the update that finds the last one gone.
    for (std::int32_t h : transformEffectHandles)
        if (h != -1) return;
    requestTransformStep(6);
}

}  // namespace vireo::scene
