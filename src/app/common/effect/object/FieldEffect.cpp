/*
 * Drives a placed effect through its instance and decides from a set of off bits when to show,
 * start, stop or fade it. activate finds the resource node and registers the schedule; set-up is a
 * separate step, marked by setUp_, that may wait for the first playEffect. Fading out or leaving
 * the loop clears setUp_, so the next playEffect sets the effect up again. The switch methods
 * record their reason with updateReason and then ask flipsState whether playback has to follow.
 */
#include <app/common/effect/object/FieldEffect.h>

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdarg>
#include <cstdio>

namespace vireo::effect {

namespace {

constexpr const char* kSourceFile = "src/app/common/effect/object/FieldEffect";
constexpr std::uint32_t kRoleEffectDesigner = 33;
constexpr int kDebugWord = 2;

bool silenced() { return (debugOptionWord(kDebugWord) & FieldEffect::kDebugSilentTraces) != 0; }

// Gives %s an empty string in place of null, for which printf-style formatting defines no result.
const char* text(const char* s) { return s ? s : ""; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The arguments are evaluated only while traces are on, and the do/while makes the macro one
// statement, so it also fits an if without braces.
#define VIREO_FIELD_TRACE(...)                  \
    do {                                        \
        if (!silenced()) debugPrintf(__VA_ARGS__); \
    } while (0)

// instanceId_ starts as the block and stays so unless activate finds a placement entry. nameBlock_
// stays 0 when the instance has no external object yet.
FieldEffect::FieldEffect(IFieldEffectInstance* instance, std::int32_t block, const char* name)
    : instance_(instance), block_(block), instanceId_(block) {
    setName(name);
    nameBlock_ = parseNameBlock(true);
}

FieldEffect::~FieldEffect() = default;

// On clears the reason's bit, off sets it, and the result is true when no reason is left. With
// reasons 0 and 1 set (0b11), on for reason 0 leaves 0b10 and returns false.
bool FieldEffect::updateReason(bool on, std::int32_t reason) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << reason);
    offReasons_ = static_cast<std::uint8_t>(on ? offReasons_ & ~bit : offReasons_ | bit);
    return offReasons_ == 0;
}

// Asked after updateReason, this tells whether the reason decided the state: none is left, or it
// is the only one. Off for reason 1 while reason 0 stands gives 0b11, not 0b10: the effect was off
// already and nothing has to follow.
bool FieldEffect::flipsState(bool on, std::int32_t reason) const {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << reason);
    return (offReasons_ == 0 && on) || (offReasons_ == bit && !on);
}

void FieldEffect::forceVisibility(bool visible) {
    // The quiet opposite first, so the real call always sees a change and passes it on.
    instance_->setVisibleQuiet(!visible);
    instance_->setVisible(visible);
}

std::int32_t FieldEffect::parseNameBlock(bool parse) {
    if (!parse || !ready()) return nameBlock_;
    const char* id = instance_->getEffectId();
    // Three characters are read; an id shorter than that has no block number either.
    if (id && isDigit(id[0]) && id[1] != '\0' && id[2] != '\0') {
        // An id that begins with "012" gives 0 * 100 + 1 * 10 + 2 = 12.
        nameBlock_ = (id[0] - '0') * 100 + (id[1] - '0') * 10 + (id[2] - '0');
    } else {
        reportDebugError(nullptr, kSourceFile, 725, kRoleEffectDesigner,
                         "頭にブロック番号がないです（%s）。veffのIDの登録ミスってませんか？", text(id));
        nameBlock_ = block_;
    }
    return nameBlock_;
}

std::int32_t FieldEffect::activate(std::int32_t linkValue) {
    if (!ready() || activated_) return 0;
    const bool entry = instance_->hasPlacementEntry();
    // With a placement entry its 16-bit id selects the layout switch; without one instanceId_
    // still holds the block, and that is tested instead.
    if (entry) instanceId_ = instance_->getPlacementId() & 0xFFFF;
    if (!instance_->isIdSwitchOn(instanceId_)) return 0;
    const FixedName nodeName = FixedName::fromText(instance_->getResourceNodeName());
    // The search goes by nameBlock_, read from the effect id, which can differ from the manager's
    // block_.
    void* node = findEffectResourceNode(nodeName, kResourceKind, nameBlock_);
    if (!node) {
        VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : activate. not found vins resourceNode.\n", getName());
    } else {
        // Set only once the node is found, so deactivate skips an effect that never got a node or
        // a schedule registration.
        activated_ = 1;
        instance_->setResourceNode(node);
        if (entry) {
            const bool noCreate = (instance_->getPlacementFlags() & IFieldEffectInstance::kNoCreate) != 0;
            // A kNoCreate effect is connected but not set up, which leaves that to its first
            // playEffect; the debug bit sets it up at once all the same.
            if ((debugOptionWord(kDebugWord) & kDebugForceSetup) != 0 || !noCreate) {
                setupEffect();
            } else {
                setUp_ = 0;
            }
            VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : activate. [noCreate] %s\n", getName(), noCreate ? "true" : "false");
            placementByte_ = instance_->getPlacementByte();
        }
        effectServices().registerFieldEffectSchedule(this, instance_);
        if (linkValue != 0) queueEffectObjectCommand(kEffectCommandLinkFieldEffect, uid_, linkValue);
    }
    setActive(0, 1, 0, 1);
    offReasons_ = 0;
    return 0;
}

void FieldEffect::setupEffect() {
    if (!ready()) return;
    // Must come before setActive, which ignores an effect that is not set up. That call also
    // starts playback when no off reason stands and there is a manipulator.
    setUp_ = 1;
    setActive(1, 1, 0, 1);
    const char* resource = instance_->getResourceName();
    instance_->attachToInstance();
    debugPrintf("[VIREO EFFECT] inst:[%s] block:[%d] resource: [%s]\n", getName(), block_, text(resource));
}

void FieldEffect::deactivate() {
    if (!ready() || !activated_) return;
    // Clearing this lets activate run again later; setUp_ and offReasons_ keep their values.
    activated_ = 0;
    instance_->takeResourceNode();
    if (instance_->hasManipulator()) {
        instance_->setEnding(1, 0.0f, 0);
        instance_->release();
    }
    debugPrintf("[VIREO EFFECT] [%s] : deactivate.\n", getName());
    effectServices().unregisterFieldEffectSchedule(this, instance_);
}

std::int32_t FieldEffect::playEffect() {
    if (!ready()) return 0;
    // Set-up needs no play call after it, because setupEffect starts the effect through setActive.
    if (!setUp_) {
        VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : setupEffect. (playEffect)\n", getName());
        setupEffect();
    } else if (manipulator() && instance_->isEnded()) {
        VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : replayEffect. (playEffect)\n", getName());
        instance_->replay();
    } else {
        VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : playEffect. \n", getName());
        if (manipulator()) instance_->play();
    }
    return 0;
}

void FieldEffect::setFastForwardTimeOfLoopStart() {
    if (!ready()) return;
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : setFastForwardTimeOfLoopStart. \n", getName());
    if (setUp_ && manipulator()) instance_->fastForwardToLoopStart();
}

void FieldEffect::replayEffect() {
    if (!ready()) return;
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : replayEffect. \n", getName());
    if (setUp_ && manipulator()) instance_->replay();
}

// Leaves setUp_ set, unlike fadeOutEffect, so a later playEffect plays or replays without a new
// set-up.
std::int32_t FieldEffect::stopEffect() {
    if (!ready()) return 0;
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : stopEffect. \n", getName());
    if (setUp_ && manipulator()) instance_->stop();
    return 0;
}

std::int32_t FieldEffect::fadeOutEffect(std::int32_t ticks) {
    if (!ready()) return 0;
    // 300000 ticks make a second: 150000 ticks are traced as 500 msec.
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : fadeOutEffect. %d msec \n", getName(),
                      static_cast<std::int32_t>(static_cast<double>(ticks) / 300000.0 * 1000.0));
    if (setUp_) {
        if (manipulator()) instance_->setEnding(2, 0.0f, ticks);
        // Cleared even though the fade may still be running: from here on isEffectPlaying and
        // isEffectEnd both answer false.
        setUp_ = 0;
    }
    return 0;
}

void FieldEffect::exitLoopEffect() {
    if (!ready()) return;
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : exitLoopEffect. \n", getName());
    if (setUp_) {
        if (manipulator()) instance_->exitLoop();
        setUp_ = 0;
    }
}

bool FieldEffect::isEffectPlaying() {
    if (!ready()) return false;
    const bool playing = setUp_ && manipulator() && instance_->isPlaying();
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : isEffectPlaying. %s\n", getName(), playing ? "TRUE" : "FALSE");
    return playing;
}

bool FieldEffect::isEffectEnd() {
    if (!ready()) return false;
    const bool ended = setUp_ && manipulator() && instance_->isEnded();
    VIREO_FIELD_TRACE("[VIREO EFFECT] [%s] : IsEffectEnd. %s\n", getName(), ended ? "TRUE" : "FALSE");
    return ended;
}

void FieldEffect::applyVisibility() {
    if (ready() && setUp_) forceVisibility(offReasons_ == 0);
}

// Leaves offReasons_ alone, so applyVisibility can bring back what the reasons ask for.
void FieldEffect::forceHidden() {
    if (ready() && setUp_) forceVisibility(false);
}

void FieldEffect::setSpeedScale(float scale) {
    if (manipulator()) instance_->setSpeedScale(scale);
}

// There is no setUp_ test here: the reason is recorded for an effect not yet set up, and switching
// on can set it up through playEffect.
void FieldEffect::setOffByCinema(bool on) {
    if (!ready()) return;
    active_ = updateReason(on, 0) ? 1 : 0;
    if (!flipsState(on, 0)) return;
    instance_->setVisible(on);
    if (!instance_->hasManipulator()) return;
    if (on) {
        playEffect();
    } else {
        fadeOutEffect(0);
    }
}

void FieldEffect::setOffByBlock(bool on) {
    if (!ready() || !setUp_) return;
    // While effects are paused, switching on is dropped before anything is recorded; switching off
    // still goes through.
    if (on && areFieldEffectsPaused()) return;
    // Before the reason test: the block's visibility applies even while other reasons remain.
    instance_->setVisible(on);
    active_ = updateReason(on, 1) ? 1 : 0;
    if (!flipsState(on, 1)) return;
    if (!instance_->hasManipulator()) return;
    const bool noCreate = instance_->hasPlacementEntry() &&
                          (instance_->getPlacementFlags() & IFieldEffectInstance::kNoCreate) != 0;
    // The block coming on does not start a kNoCreate effect; the block going off fades it within
    // one tick.
    if (noCreate) {
        if (!on) fadeOutEffect(1);
    } else if (on) {
        playEffect();
    } else {
        stopEffect();
    }
}

void FieldEffect::setOffByInstanceSwitch(bool on) {
    if (!ready() || !instance_->hasPlacementEntry()) return;
    const std::uint32_t flags = instance_->getPlacementFlags();
    // Needs kSwitchable without kNoCreate: flags 0x4 pass, 0x6 and 0x0 do not.
    if ((flags & IFieldEffectInstance::kNoCreate) != 0 || (flags & IFieldEffectInstance::kSwitchable) == 0) return;
    // Tested before updateReason, so without a manipulator reason 2 is not recorded.
    if (!instance_->hasManipulator()) return;
    active_ = updateReason(on, 2) ? 1 : 0;
    if (!flipsState(on, 2)) return;
    instance_->setVisibleChecked(on);
    if (on) {
        playEffect();
    } else {
        fadeOutEffect(1);
    }
}

void FieldEffect::setActive(std::int32_t on, std::int32_t immediate, std::int32_t, std::int32_t) {
    if (!ready() || !setUp_) return;
    active_ = on;
    // Acts only when the state already agrees with the request.
    if (!flipsState(on != 0, 3)) return;
    instance_->setVisible(on != 0);
    active_ = updateReason(on != 0, 3) ? 1 : 0;
    if (!flipsState(on != 0, 3)) return;
    if (immediate && instance_->hasManipulator()) {
        if (on) {
            instance_->play();
        } else {
            instance_->stop();
        }
    }
}

const char* FieldEffect::getPlacementName() {
    return ready() && instance_->hasPlacementEntry() ? instance_->getPlacementName() : nullptr;
}

Varn::Kiva::Engine::Math::Vector FieldEffect::getPosition() {
    // Without an instance the answer is the origin as a point, with w = 1.
    return instance_ ? instance_->getPosition() : Varn::Kiva::Engine::Math::Vector{0.0f, 0.0f, 0.0f, 1.0f};
}

#undef VIREO_FIELD_TRACE

void FieldEffect::setTag(std::uintptr_t value) {
    if (manipulator()) instance_->setTag(value);
}

}  // namespace vireo::effect
