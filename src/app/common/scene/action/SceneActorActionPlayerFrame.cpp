// The action player's engine listener, lifetime, speeds, fades and per-frame update.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorModelUpdateListener.h>

#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneActorActionPlayerFrame";
constexpr std::uint32_t kRoleActor = 21;
constexpr std::uint32_t bit(int n) { return 1u << n; }
const ActionPlayerServices& gServices() { return actionPlayerServices(); }
}  // namespace

// Hears the schedule controller's starts, loops and ends for the player, and the start of
// each motion schedule (a motion change). Also hears of the bound engine actor's end, which
// the world may bring first when it deletes every actor of its container.
class SceneActorActionPlayer::ScheduleObserver final
    : public ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver,
      public ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener,
      public ::Varn::Kiva::Engine::Common::ISceneObject::IMccListener {
public:
    void OnMccEvent(IScheduleObject* schedule) override { player_->onMotionChanged_(schedule); }
    void OnMccEnd(IScheduleObject*, std::int32_t) override {}
    void OnMccData(IScheduleObject*, std::intptr_t) override {}
    explicit ScheduleObserver(SceneActorActionPlayer* player) : player_(player) {}
    void OnActorReleased(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor) override {
        player_->onEngineActorReleased_(actor);
    }
    void OnScheduleStarted(IScheduleObject* schedule) override { player_->onScheduleStarted_(schedule); }
    void OnScheduleLooped(IScheduleObject* schedule) override { player_->onScheduleLooped_(schedule); }
    void OnScheduleEnded(IScheduleObject* schedule) override { player_->onScheduleEnded_(schedule); }

private:
    // The player creates this observer and deletes it in its own destructor, after unbinding, so
    // the raw pointer stays valid for the observer's whole life.
    SceneActorActionPlayer* player_;
};

namespace {
// Raised in the constructor and lowered in the destructor. It is atomic, so the count stays right
// if players are made and destroyed on different threads.
std::atomic<std::int32_t> gLivePlayers{0};
}  // namespace

std::int32_t SceneActorActionPlayer::liveCount() {
    return gLivePlayers.load();
}

// Bit 22 of the starting behaviour matters to the engine hooks: transformUpdatedHook stops early
// without it, and the two physics hooks need it together with bit 28, which is not set here.
SceneActorActionPlayer::SceneActorActionPlayer(SceneActorActionController* owner, std::int32_t partIndex)
    : owner_(owner),
      partIndex_(partIndex),
      behaviour_(bit(1) | bit(2) | bit(3) | bit(13) | bit(22)),
      state_(0),
      observer_(new ScheduleObserver(this)),
      modelListener_(new SceneActorActionPlayerModelObjectUpdateListener(this)) {
    gLivePlayers.fetch_add(1);
    // The engine hooks get only an engine actor and find their way back to the player through this
    // block, so it must be filled before it is handed out as user data.
    userData_.partIndex = partIndex;
    userData_.player = this;
    overlapResult_.init();
    overlapResult_.setMode(1);
    overlapResult_.setOwner(this);
}

// The observer and the model listener are deleted after the engine actor is let go, because
// bindEngineActor still passes or compares both pointers while it unhooks the old actor.
SceneActorActionPlayer::~SceneActorActionPlayer() {
    gLivePlayers.fetch_sub(1);
    // Its partial layers go back while the engine actor still holds them.
    enhance_.reset();
    overlap_.reset();
    if (ownsEngineActor_)
        releaseActor();
    else
        bindEngineActor(nullptr);
    freeJointRemap_();
    freeHistory();
    releaseFootSounds();
    delete observer_;
    delete modelListener_;
    liveMarker_ = kDeadMarker;
}

// Holds one listener at a time. To change it, the caller first passes null and then the new one;
// setting a listener while one is present is refused, even if it is the same one.
bool SceneActorActionPlayer::setCallbackListener(ISceneActorActionPlayerCallbackListener* listener) {
    if (listener && callback_) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "action player %d: a second callback listener",
                         partIndex_);
        return false;
    }
    callback_ = listener;
    return true;
}

// A notice for an actor other than the bound one is ignored. The final bind to null also clears
// ownsEngineActor_, so the destructor later takes its unbinding branch and does not release an
// actor that is already gone.
void SceneActorActionPlayer::onEngineActorReleased_(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor) {
    if (!engineActor_ || actor != static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IActor*>(engineActor_))
        return;
    // Someone else deletes it: the player only lets it go (its overlap bodies first).
    overlap_.reset();
    deleteBodies_();
    stopAllActions(0);
    bindEngineActor(nullptr);
}

void SceneActorActionPlayer::onModelDeleting() {
    overlap_.reset();
    modelControls_.release();
    physicsState.release();
}

// Moves the player to another engine actor, or to none when given null. Binding the same actor
// again still stops its actions and sets up the schedule observer and model controls afresh, but
// keeps the listeners, the joint remap, the proxy and the ownership flag.
void SceneActorActionPlayer::bindEngineActor(Actor* actor) {
    // The overlap controller works on the old actor's physics instance, which goes with that
    // actor: it is let go first, while the instance is still there.
    if (actor != engineActor_) overlap_.reset();
    if (engineActor_) {
        // Runs while engineActor_ and schedules_ still name the old actor, so the actions are
        // stopped against the actor they were started on.
        stopAllActions(1);
        if (auto* controller = engineActor_->GetScheduleController()) controller->SetScheduleObserver(nullptr);
        if (actor != engineActor_) {
            engineActor_->RemoveListener(observer_);
            if (auto* notices = engineActor_->GetScheduleNotifications()) notices->RemoveMccListener(observer_);
            // An actor that outlives this player (not its own, or deleted later on the main
            // thread) must not lead its frame hooks back here.
            if (engineActor_->GetUserData() == reinterpret_cast<std::uintptr_t>(&userData_)) engineActor_->SetUserData(0);
        }
    }
    if (actor && actor != engineActor_) {
        actor->AddListener(observer_);
        if (auto* notices = actor->GetScheduleNotifications()) notices->AddMccListener(observer_);
    }
    if (modelControls_.isSetUp()) modelControls_.release();
    if (actor != engineActor_) {
        // The remap is sized by the old model, whose notices must no longer reach this player.
        freeJointRemap_();
        auto* oldModel = engineActor_ ? engineActor_->GetModelObject() : nullptr;
        if (oldModel && oldModel->GetUpdateListener() == modelListener_) oldModel->SetUpdateListener(nullptr);
        // The proxy and its controller belong to the engine actor.
        proxy_ = nullptr;
        proxyController_ = nullptr;
        // A newly bound actor starts as not owned, so code that takes ownership has to set this
        // flag after the bind, not before.
        ownsEngineActor_ = false;
    }
    // Assigned only now because the steps above compare the new actor with the old one and unhook
    // the old one's model.
    engineActor_ = actor;
    auto* controller = actor ? actor->GetScheduleController() : nullptr;
    schedules_ = controller;
    if (controller) controller->SetScheduleObserver(observer_);
    if (actor) {
        auto* model = actor->GetModelObject();
        modelControls_.setUp(this, model ? model->GetPhysicsController() : nullptr, partIndex_ == 0, false);
    }
}

// ---- Engine notices ----

ActionSlot* SceneActorActionPlayer::slotOf(IScheduleObject* clip) {
    if (!clip) return nullptr;
    // Only user data that is one of this player's slots is trusted.
    auto* data = static_cast<ActionSlot*>(clip->GetUserData());
    for (ActionSlot* s = pool_.active().head(); s; s = s->next)
        if (s == data) return s;
    return nullptr;
}

// The flag is what later code acts on: endOrLoop ignores further notices for this slot, and
// slotFinished lets the next update release it. The slot itself stays in the active list until
// then.
void SceneActorActionPlayer::markEnded(ActionSlot* slot) {
    slot->flags |= ActionSlot::kEnded;
    releaseCompletion(slot->completion);
    if (gServices().scheduleEnded) gServices().scheduleEnded(layoutHandle_, slot->scheduleController, slot->clip);
}

void SceneActorActionPlayer::onScheduleStarted_(IScheduleObject* clip) {
    ActionSlot* slot = slotOf(clip);
    if (!slot || slot != currentSlot_ || slot->clip != clip) return;
    // Marks a start of the current action. The bit stays up until the end of the next update,
    // which clears it.
    state_ |= bit(5);
    if (callback_) callback_->onActionStart(this);
}

void SceneActorActionPlayer::onMotionChanged_(IScheduleObject* clip) {
    (void)clip;
    // A new motion starts the foot analysis afresh while the contacts come from the limbs.
    if (footSe_ && footSe_->isManualContact()) footSe_->reset(false);
}

void SceneActorActionPlayer::onScheduleLooped_(IScheduleObject* clip) { endOrLoop(clip, true); }
void SceneActorActionPlayer::onScheduleEnded_(IScheduleObject* clip) { endOrLoop(clip, false); }

// Decides whether a loop or end notice finishes the slot. The current slot, when a listener is
// set, goes by the request's loop limit; any other case goes by the last line of the method.
void SceneActorActionPlayer::endOrLoop(IScheduleObject* clip, bool looped) {
    ActionSlot* slot = slotOf(clip);
    if (!slot || slot->clip != clip || (slot->flags & ActionSlot::kEnded) != 0) return;
    if (slot == currentSlot_ && callback_) {
        if (looped) {
            // The low 14 bits count loops and the top two bits are kept as they are. 0x4005
            // becomes 0x4006, and 0x7FFF wraps to 0x4000 without touching the upper bits.
            loopWord_ = static_cast<std::uint16_t>((loopWord_ & 0xC000) | ((loopWord_ + 1) & 0x3FFF));
            const std::int32_t limit = currentRequest_.loopLimit;
            // A limit of 0 or less loops for ever. With a limit of 3, counts 1 and 2 are reported
            // as loops, and count 3 falls through and is handled as the end.
            if (limit <= 0 || loopCount() < limit) {
                callback_->onActionLoop(this, loopCount());
                return;
            }
        }
        // Marked before the listener is called, so a listener that looks at the slot or causes
        // another notice for it finds it already ended.
        markEnded(slot);
        callback_->onActionEnd(this);
        if (clip->IsMotion()) state_ |= bit(2);
        return;
    }
    // For a slot that is not current, or with no listener set, a real end finishes the slot, but a
    // loop does so only for an additive one. Without a listener the loop limit is therefore not
    // looked at.
    if (!looped || (slot->flags & ActionSlot::kAdditive) != 0) markEnded(slot);
}

// ---- Speeds ----

void SceneActorActionPlayer::recomputeBaseSpeed(ActionSlot* slot) {
    // Only stores the product; the clip keeps its old speed until applySlotSpeed runs. The extra
    // factor is left out here and multiplied in there, so a recompute does not lose it.
    slot->baseSpeed = actorSpeed_ * actionSpeedFactor_ * slot->speedMultiplier;
}

// Sets the clip's speed and returns it. Passing 0 ms refreshes the speed without moving the ramp
// clock, which is how the setters below use it.
float SceneActorActionPlayer::applySlotSpeed(ActionSlot* slot, std::uint32_t ms) {
    if (!slot) return 0.0f;
    float factor = slot->baseSpeed;
    const bool ramp = gServices().hitRampOption && gServices().hitRampOption();
    if ((slot->flags & ActionSlot::kHitRamp) != 0 && ramp) {
        // The clock runs only while the slot has its ramp flag and the option is on; with the
        // option off, the flag and the clock stay as they are. The mask keeps the clock within 24
        // bits.
        slot->rampClock = (slot->rampClock + ms) & 0xFFFFFF;
        if (slot->rampClock <= kRampHold) {
            factor = 1.0f;
        } else if (slot->rampClock < kRampEnd) {
            // Blends from normal speed to the base speed between the two ramp times. With a base
            // speed of 3, the point halfway between them gives (3 - 1) * 0.5 + 1 = 2.
            factor = (slot->baseSpeed - 1.0f) * static_cast<float>(slot->rampClock - kRampHold) /
                         static_cast<float>(kRampEnd - kRampHold) +
                     1.0f;
        } else {
            // The ramp is over: the factor is already the full base speed, and clearing the clock
            // lets a later ramp begin from zero.
            slot->rampClock = 0;
            slot->flags &= ~ActionSlot::kHitRamp;
        }
    }
    const float speed = factor * slot->extraSpeedFactor;
    if (slot->clip) slot->clip->SetSpeed(speed);
    return speed;
}

void SceneActorActionPlayer::setActorSpeed(float speed) {
    // Bit 12 records that a speed has been set once. Until then even a value equal to the stored
    // one is applied to the slots; afterwards an unchanged speed costs nothing.
    if ((behaviour_ & bit(12)) != 0 && speed == actorSpeed_) return;
    actorSpeed_ = speed;
    for (ActionSlot* s = pool_.active().head(); s; s = s->next) {
        recomputeBaseSpeed(s);
        applySlotSpeed(s, 0);
    }
    behaviour_ |= bit(12);
}

void SceneActorActionPlayer::setActionSpeedFactor(const FixedName& id, float factor) {
    ActionSlot* slot = findSlot(0, id);
    if (!slot || slot->extraSpeedFactor == factor) return;
    // This factor is not part of baseSpeed, so the speed only has to be applied again, not
    // recomputed.
    slot->extraSpeedFactor = factor;
    applySlotSpeed(slot, 0);
}

void SceneActorActionPlayer::setCurrentFrame(float frame) {
    if (!currentSlot_ || !currentSlot_->clip) return;
    // Clip offsets are in ticks of 10000 to a frame: frame 12.5 becomes 125000. The conversion
    // cuts off any fraction of a tick.
    const std::int32_t ticks = static_cast<std::int32_t>(frame * 10000.0f);
    currentSlot_->clip->SetStartOffset(&ticks);
}

// ---- Fades ----

void SceneActorActionPlayer::setFade(float target, float duration, float delay, std::int32_t channel) {
    // Starts a fade on one channel, or jumps at once when the duration is 0 or negative. A timed
    // fade only stores its plan here; advanceFades moves the value.
    if (channel < 0 || channel >= kFadeChannels) {
        // Channels come from scene commands and scripts: an unknown one changes nothing.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "fade channel %d out of range (part %d)",
                         channel, partIndex_);
        return;
    }
    FadeChannel& c = fades_[channel];
    if (duration > 0.0f) {
        c.target = target;
        c.firstDelay = delay;
        // The value moves only at the end of the duration, so what remains before that span is
        // spent waiting. A duration shorter than the span gives a negative wait, which
        // advanceFades passes over.
        c.secondDelay = duration - kFadeSpan;
        // Only the sign depends on the direction. When the target equals the current value the
        // rate is negative, but advanceFades skips such a channel.
        c.rate = target > c.current ? kFadeRate : -kFadeRate;
    } else {
        c.current = c.target = target;
        c.firstDelay = c.secondDelay = c.rate = 0.0f;
        applyAlpha();
    }
}

float SceneActorActionPlayer::getFadeWeight(std::int32_t channel) const {
    if (channel < 0 || channel >= kFadeChannels) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "fade channel %d out of range (part %d)",
                         channel, partIndex_);
        return 0.0f;
    }
    return fades_[channel].current;
}

// Channels multiply, so one at 0 hides the model whatever the others hold: 1, 0.5 and 0.5 give
// 0.25.
float SceneActorActionPlayer::fadeProduct() const {
    float product = 1.0f;
    for (const FadeChannel& c : fades_) product *= c.current;
    return product;
}

// Snaps nearly solid and nearly invisible values to the exact ends: 0.97 is drawn as 1, 0.03 as 0,
// and 0.5 stays 0.5.
float SceneActorActionPlayer::modelAlpha(float product) {
    if (product > 0.95f) return 1.0f;
    if (product < 0.05f) return 0.0f;
    return product;
}

void SceneActorActionPlayer::advanceFades(std::uint32_t ms) {
    const float t = static_cast<float>(ms) * 0.001f;
    for (FadeChannel& c : fades_) {
        if (c.current == c.target) continue;
        if (c.firstDelay > 0.0f) {
            // Time left over from a wait is not carried on. A remaining 0.01 s with a 33 ms step
            // ends at -0.023, and the next phase begins on the following update.
            c.firstDelay -= t;
        } else if (c.secondDelay > 0.0f) {
            c.secondDelay -= t;
        } else {
            c.current += c.rate * t;
            // The test follows the sign of the rate, so a step past the target in either direction
            // lands exactly on it. That exact value matters, since the skip above and the zero
            // test below both compare with ==.
            if ((c.rate >= 0.0f && c.current >= c.target) || (c.rate <= 0.0f && c.current <= c.target)) {
                c.current = c.target;
                c.rate = 0.0f;
            }
        }
    }
    const float product = fadeProduct();
    // Compares the raw product, not the snapped alpha: at 0.03 the model is already drawn
    // invisible, but the service is not told. While bit 12 stays set it is called on each update
    // at zero, not just once.
    if ((state_ & bit(12)) != 0 && product == 0.0f && gServices().fadedOut) gServices().fadedOut(charaSpec_);
    // Written on every update, even with no fade running, so a model that has replaced the old one
    // receives the current alpha.
    applyAlpha();
}

void SceneActorActionPlayer::applyAlpha() {
    if (!engineActor_) return;
    if (auto* model = engineActor_->GetModelObject()) model->SetAlpha(modelAlpha(fadeProduct()));
}

// ---- Timed move ----

void SceneActorActionPlayer::setTimedMove(float a, float b, float c) {
    if (!timedMove_.active) {
        // The ground under the character proxy is the start height; no proxy is bound to a
        // player yet, so the actor's height stays its start height.
        timedMove_.startHeight = 0.0f;
    }
    timedMove_.a = a;
    timedMove_.b = b;
    timedMove_.c = c;
    timedMove_.elapsed = 0.0f;
}

// Gives the clip frame for a move in two phases of length d, each covering h frames. With d = 30
// and h = 40, elapsed 15 gives frame 20. In the second phase, with y still at the full rise,
// elapsed 45 gives 0.5 * 40 + 40 = 60.
float SceneActorActionPlayer::timedMoveFrame(float elapsed, float d, float h, float y, float start, float& rise) {
    if (d > 0.0f && elapsed < d) {
        // Stored on each step of the first phase, so the second phase measures the way back
        // against the last height reached. The caller must keep the value between calls.
        rise = y - start;
        return elapsed / d * h;
    }
    // A rise of nearly nothing is replaced by 1 to avoid dividing by zero. With y equal to start,
    // f is then 1 and the result is 2h, the end of the clip.
    const float r = rise <= 1e-5f ? 1.0f : rise;
    const float f = 1.0f - (y - start) / r;
    // Durations of 0 come from scene commands: no climb, the follow phase at its end.
    const float g = d > 0.0f ? std::min((elapsed - d) / d, 1.0f) : 1.0f;
    return ((1.0f - f) * g + f * f) * h + h;
}

void SceneActorActionPlayer::updateTimedMove(std::uint32_t actorMs) {
    IScheduleObject* clip = currentSlot_ ? currentSlot_->clip : nullptr;
    if (!timedMove_.active || !clip) return;
    std::int32_t end = 0;
    clip->GetLength(&end);
    // Half the clip's length in frames, as each phase covers one half: 600000 ticks are 60 frames,
    // so h is 30.
    const float h = static_cast<float>(end) / 10000.0f * 0.5f;
    // Turns the two times from seconds into frames at 30 a second, the same unit in which elapsed
    // is counted below.
    const float d = (timedMove_.a + timedMove_.b) * 30.0f;
    const float y = timedMove_.startHeight;  // no proxy: the height does not change
    const float frame = timedMoveFrame(timedMove_.elapsed, d, h, y, timedMove_.startHeight, timedMove_.rise);
    const double ticks = std::clamp(static_cast<double>(frame) * 10000.0, 0.0, static_cast<double>(end));
    // A NaN passes through the clamp because its comparisons are false, and converting it to an
    // integer is undefined, so it becomes tick 0.
    const std::int32_t at = std::isfinite(ticks) ? static_cast<std::int32_t>(ticks) : 0;
    clip->SetStartOffset(&at);
    recomputeBaseSpeed(currentSlot_);
    timedMove_.elapsed += static_cast<float>(actorMs) * 0.001f * 30.0f;
}

// ---- The frame ----

bool SceneActorActionPlayer::slotFinished(const ActionSlot* slot) const {
    if ((slot->flags & ActionSlot::kEnded) != 0) return true;
    if (!slot->clip) return false;
    const bool stopped = slot->clip->GetState() == 3;
    if (stopped) return true;
    if ((slot->flags & ActionSlot::kLayers) != 0) return false;
    // Action schedules stay while a motion child is busy or none was started yet.
    return false;
}

// Runs one frame of the part. Slot speeds, the timed move and the model controls follow the
// actor's time, while the enhance controller and the fades follow the scene's time, so slowing one
// actor does not stretch its fades.
void SceneActorActionPlayer::update(std::uint32_t actorMs, std::uint32_t sceneMs) {
    for (ActionSlot* s = pool_.active().head(); s; s = s->next)
        if (s->clip) applySlotSpeed(s, actorMs);
    if (currentSlot_) applySlotSpeed(currentSlot_, actorMs);
    updateTimedMove(actorMs);
    if (enhance_) enhance_->update(static_cast<std::int32_t>(sceneMs));
    // Copied before finished slots are released, so a change that a release makes to the current
    // ids can still be seen against the previous ones.
    previousMotionId_ = currentMotionId_;
    previousSubMotionId_ = currentSubMotionId_;
    for (ActionSlot* s = pool_.active().head(); s;) {
        ActionSlot* next = s->next;  // releasing unlinks s
        if (slotFinished(s)) releaseSlot(s, 0);
        s = next;
    }
    if (engineActor_) advanceFades(sceneMs);
    if ((behaviour_ & bit(25)) != 0) applyMeshGroups();  // the drawable may exist now
    // Cleared late in the update, so the steps above can still see that an action has started
    // since the last one.
    state_ &= ~bit(5);
    if (collisionDirty_) updateCollision_();
    if (engineActor_) {
        // 300 ticks to a millisecond: 33 ms gives 9900. The value is widened before the
        // multiplication so that a long step cannot overflow 32 bits.
        const std::int64_t ticks = std::int64_t(actorMs) * 300;
        modelControls_.update(ticks);
        modelControls_.runControllers(ticks);
        modelControls_.updateTargetting(actorMs);
    }
}

}  // namespace vireo::scene
