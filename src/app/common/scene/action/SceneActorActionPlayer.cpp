// The action player's slots and requests: the slot pool, playing, stopping, the history.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorFootSe.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneActorActionPlayer";
constexpr std::uint32_t kRoleActor = 21;
// Clips report integer ticks; dividing by this as a float keeps the fraction, so 25,000 ticks is
// frame 2.5.
constexpr std::int32_t kTicksPerFrame = 10000;

constexpr std::uint32_t bit(int n) { return 1u << n; }

ActionPlayerServices gServices;

// Flag bits 21 and 30 and the lowest bit of flags2 name layers 0, 1 and 2. The additive bit 13 and
// the sub-layer bit 14 do not make a layer request by themselves.
bool layerRequest(const ActionRequest& r) { return (r.flags & (bit(21) | bit(30))) != 0 || (r.flags2 & 1) != 0; }
bool inBattle() { return gServices.inBattle && gServices.inBattle(); }

// Compares at most the first two characters: "ab1" and "ab2" match, and so do two empty strings.
// The second character is read only after a non-zero first one, so a one-character name stays
// within its terminator.
bool sameKey(const char* a, const char* b) { return a[0] == b[0] && (a[0] == 0 || a[1] == b[1]); }

bool containsText(const FixedName& id, const char* text) { return std::strstr(id.c_str(), text) != nullptr; }
}  // namespace

void setActionPlayerServices(const ActionPlayerServices& services) { gServices = services; }
const ActionPlayerServices& actionPlayerServices() { return gServices; }

// "ab" gives 0x6162 and "a" gives 0x6100. A null or empty name gives 0, the key that stopAction,
// stopActionExcept and finishAction look for.
std::uint16_t actionChannelKey(const char* channel) {
    if (!channel || !channel[0]) return 0;
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(channel[0]) << 8) | static_cast<std::uint8_t>(channel[1]));
}

// ---- Slots ----

void ActionSlot::reset() {
    // A fresh ActionSlot has a null link. The pool resets slots while they are linked in a queue,
    // so losing the link here would cut off every slot behind this one.
    ActionSlot* link = next;
    *this = ActionSlot{};
    next = link;
}

ActionSlotPool::ActionSlotPool() {
    for (ActionSlot& slot : slots_) free_.pushBack(&slot);
}

// The slot is linked first and reset afterwards, which works because reset leaves the link alone.
// The front of the active queue is its newest end.
ActionSlot* ActionSlotPool::take() {
    ActionSlot* slot = free_.popFront();
    if (!slot) return nullptr;
    active_.pushFront(slot);
    slot->reset();
    return slot;
}

// Drops the slot's pointers without stopping or destroying what they point to; releaseSlot has to
// deal with the clip and the completion record before it comes here.
void ActionSlotPool::release(ActionSlot* slot) {
    if (!slot) return;
    slot->reset();
    active_.remove(slot);
    free_.pushFront(slot);
}

// Makes the slot the newest again, so takeSlot reaches it last when it looks for the oldest one to
// evict.
void ActionSlotPool::moveToFront(ActionSlot* slot) {
    active_.remove(slot);
    active_.pushFront(slot);
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
// Without the hook the record is merely forgotten.
void SceneActorActionPlayer::releaseCompletion(void*& record) {
    if (record && gServices.releaseCompletion) gServices.releaseCompletion(record);
    record = nullptr;
}

// Stops and destroys the slot's clip, undoes the player's bookkeeping for it and returns the slot
// to the pool. Mode 1 destroys the clip at once; another mode leaves that to the destroyLater hook
// if there is one.
void SceneActorActionPlayer::releaseSlot(ActionSlot* slot, std::int32_t mode) {
    if (!slot) return;
    if (schedules_ && slot->clip) {
        if (currentSlot_ == slot) currentSlot_ = nullptr;
        // Layers are matched by action id, not by slot, so each layer that carries this id becomes
        // empty.
        for (FixedName& layer : layerIds_)
            if (layer == slot->actionId) FixedName::clear(layer);
        IScheduleObject* clip = slot->clip;
        // The clip's way back to the slot is cut before the stop, so code that reads the user data
        // from here on cannot reach a slot about to be reused.
        clip->SetUserData(nullptr);
        clip->SetState(3);
        if (mode == 1 || !gServices.destroyLater)
            slot->scheduleController->RemoveSchedule(clip);
        else
            gServices.destroyLater(slot->scheduleController, clip);
        slot->clip = nullptr;
        releaseCompletion(slot->completion);
        if ((slot->flags & ActionSlot::kAdditive) != 0 && additiveCount_ > 0) --additiveCount_;
    }
    // Covers a slot that skipped the block above because it had no clip or the player has no
    // schedule controller.
    if (currentSlot_ == slot) currentSlot_ = nullptr;
    pool_.release(slot);
}

// The active queue is newest first, so with several slots of the same id the newest is returned.
ActionSlot* SceneActorActionPlayer::findSlot(std::uint16_t channelKey, const FixedName& id) const {
    for (ActionSlot* s = pool_.active().head(); s; s = s->next)
        if (s->channelKey == channelKey && s->actionId == id) return s;
    return nullptr;
}

// The restart marks are spread over two words: layer 0 in behaviour bit 31, layer 1 in state bit
// 0, layer 2 in state bit 11. changeCharaSpec sets all three, so that a layer asked for the same
// id again checks the new spec's schedule.
bool SceneActorActionPlayer::layerRestart(std::int32_t layer) const {
    switch (layer) {
    case 0: return (behaviour_ & bit(31)) != 0;
    case 1: return (state_ & bit(0)) != 0;
    default: return (state_ & bit(11)) != 0;
    }
}

void SceneActorActionPlayer::clearLayerRestart(std::int32_t layer) {
    switch (layer) {
    case 0: behaviour_ &= ~bit(31); break;
    case 1: state_ &= ~bit(0); break;
    default: state_ &= ~bit(11); break;
    }
}

// ---- Playing ----

std::int32_t SceneActorActionPlayer::formatNotFound(char (&out)[1024], const char* resolved, const char* actor,
                                                    const char* model, const char* requested, const char* spec,
                                                    const char* wspec) {
    // 1,023 bytes for the text and its terminator, so the line and its "\n" always fit.
    int n = std::snprintf(out, 1023, "'%s' not found! [actor:%s model:%s id:%s spec:%s wspec:%s]", resolved,
                          actor ? actor : "(null)", model, requested, spec, wspec);
    // snprintf gives a negative result on an encoding error, and on truncation the length the full
    // text would have had. A 1,500-character line is thus cut to 1,022, the "\n" lands at index
    // 1022 and the terminator at 1023, the last byte.
    if (n < 0) n = 0;
    if (n > 1022) n = 1022;
    out[n] = '\n';
    out[n + 1] = 0;
    return n + 1;
}

// Works in stages: settle the name, look for a slot that may go on playing, else create a clip in
// a new slot, hand over the completion record, update the layers, and start the clip unless it
// already plays. True therefore also means that a running action was kept. When no clip can be
// had, the completion record is released here and must not be used by the caller again.
bool SceneActorActionPlayer::playAction_(const FixedName& id, std::int32_t cutIn, const ActionRequest& request,
                                         void* completion, ActionSlot** outSlot) {
    if (outSlot) *outSlot = nullptr;
    const std::uint32_t flags = request.flags;
    // A request the enhance controller does not take goes on as an ordinary action.
    if ((flags & bit(31)) != 0 && routeToEnhance_(id, request)) return true;
    FixedName resolved = id;
    // Bit 15 asks for the model's own version: model "c012" and id "walk" give "c012_walk". The
    // text is cut at 63 characters.
    if ((flags & bit(15)) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%s_%s", modelName_.c_str(), id.c_str());
        resolved = FixedName::fromText(text);
    }
    if (!engineActor_ || !schedules_) {
        releaseCompletion(completion);
        return false;
    }
    const bool layer = layerRequest(request);
    const bool additive = (flags & bit(13)) != 0;
    const std::uint16_t key = actionChannelKey(currentChannel_.c_str());

    // A slot that may go on playing.
    ActionSlot* slot = nullptr;
    // After a change of character spec the first non-layer request must not reuse a clip made from
    // the old spec. The old slots of the id are stopped but stay in the pool, and the slot stays
    // null so that a new clip is looked up.
    if ((behaviour_ & bit(30)) != 0 && !layer) {
        stopAction(resolved, 0, false);
        behaviour_ &= ~bit(30);
    } else if (ActionSlot* found = findSlot(key, resolved)) {
        if (partIndex_ == 0 && layer) {
            const std::int32_t named[3] = {(flags & bit(21)) ? 0 : -1, (flags & bit(30)) ? 1 : -1,
                                           (request.flags2 & 1) ? 2 : -1};
            bool restart = false;
            for (std::int32_t l : named)
                if (l >= 0 && layerRestart(l)) restart = true;
            if (!restart) {
                // Already on its layer: the request changes nothing.
                slot = found;
            } else {
                // The spec has changed since this layer started. The running clip is kept if the
                // new spec has no schedule of the id or one whose name begins with the same two
                // characters; otherwise the slot stays null and a new clip is made.
                ResourceNode* node = findSchedule(2, resolved);
                if (!node) node = findSchedule(1, resolved);
                char clipName[16] = {};
                if (found->clip) found->clip->GetScheduleName(clipName);
                if (!node || sameKey(node->GetName(), clipName)) {
                    for (std::int32_t l : named)
                        if (l >= 0) clearLayerRestart(l);
                    slot = found;
                }
            }
        } else if (partIndex_ == 0) {
            // On the main part a repeated plain request reuses only an action schedule without
            // child clips. A motion schedule gets a new slot and starts again.
            const bool actionSchedule = found->clip && found->clip->GetScheduleKind() == 2;
            if (actionSchedule && !found->children[0] && !found->children[1]) slot = found;
        } else if ((flags & bit(7)) != 0) {
            slot = found;
        }
    }
    IScheduleObject* clip = nullptr;
    bool reused = false;
    if (slot) {
        // An ended slot is not revived; the request gets a new one.
        if ((slot->flags & ActionSlot::kEnded) != 0) {
            slot = nullptr;
        } else {
            clip = slot->clip;
            pool_.moveToFront(slot);
            reused = true;
        }
    }

    // A reused motion clip counts as playing already. A reused action schedule is started again
    // from its start frame, unless the layer or current-slot checks below find it playing.
    bool alreadyPlaying = reused && clip && clip->IsMotion();
    if (!slot) {
        // An action schedule takes precedence over a motion schedule of the same name.
        ResourceNode* node = findSchedule(2, resolved);
        if (!node) node = findSchedule(1, resolved);
        if (!node) {
            // Only the main part logs a missing action; for the other parts the request just
            // fails.
            if (partIndex_ == 0) {
                char line[1024];
                formatNotFound(line, resolved.c_str(), engineActor_->GetName(), modelName_.c_str(), id.c_str(),
                               charaSpec_.c_str(), wspecId_.c_str());
                sendDebugLog(line);
            }
            releaseCompletion(completion);
            return false;
        }
        // The clip is made before a slot is taken, because takeSlot may evict a running action and
        // a failed creation should not cost one.
        clip = schedules_->CreateSchedule(node);
        if (!clip) {
            releaseCompletion(completion);
            return false;
        }
        // With a full pool this can release the current main action, which leaves currentSlot_
        // null for the code below.
        slot = takeSlot();
        slot->channelKey = key;
        slot->actionId = resolved;
        slot->clip = clip;
        slot->scheduleController = schedules_;
        slot->speedMultiplier = request.speed;
        if (additive) {
            // Additive ids that begin with "t_" get a speed multiplier of 0 in place of the
            // request's speed.
            if (resolved.chars[0] == 't' && resolved.chars[1] == '_') slot->speedMultiplier = 0.0f;
            slot->flags |= ActionSlot::kAdditive;
            // The limit is reported, not enforced: with three counted, a fourth motion raises the
            // report and still plays, and the count goes to 4.
            if (additiveCount_ >= kMaxAdditive)
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor,
                                 "加算モーションの同時リクエスト数がMAXを超えました");
            ++additiveCount_;
        } else if ((flags & bit(14)) != 0) {
            // The first match decides, in the order bit 21, bit 30, flags2, bit 24. Bit 14 with
            // none of them leaves the slot without a sub-layer flag.
            if (flags & bit(21))
                slot->flags |= ActionSlot::kSubLayer | ActionSlot::kLayer0;
            else if (flags & bit(30))
                slot->flags |= ActionSlot::kSubLayer | ActionSlot::kLayer1;
            else if (request.flags2 & 1)
                slot->flags |= ActionSlot::kSubLayer | ActionSlot::kLayer2;
            else if (flags & bit(24))
                slot->flags |= ActionSlot::kSubLayer | ActionSlot::kSubLayer24;
        } else if (clip->IsMotion()) {
            // The cast relies on the IsMotion test above. A motion schedule can declare itself a
            // sub-layer through the lowest bit of its parameter flags.
            auto* motion = static_cast<::Varn::Kiva::Engine::Common::ISceneObject::IMccObject*>(clip);
            auto* parameter = motion->GetParameter();
            if (parameter && (parameter->GetFlags() & 1) != 0) slot->flags |= ActionSlot::kSubLayer;
        }
        clip->SetUserData(slot);
    }
    // A reused slot may be handed the record it already holds; releasing it then would leave the
    // slot with a dead record.
    if (slot->completion != completion) releaseCompletion(slot->completion);
    slot->completion = completion;
    if (outSlot) *outSlot = slot;

    // Layers.
    if (additive || (flags & (bit(14) | bit(21))) != 0) {
        const bool named[3] = {(flags & bit(21)) != 0, (flags & bit(30)) != 0, (request.flags2 & 1) != 0};
        for (std::int32_t l = 0; l < 3; ++l) {
            if (!named[l]) continue;
            if (layerIds_[l] == resolved && !layerRestart(l)) {
                alreadyPlaying = true;
            } else {
                // The layer's previous action goes; never the slot just chosen for it.
                if (!layerIds_[l].isEmpty()) stopActionExcept(layerIds_[l], slot);
                // Stored after the stop, because releasing a slot clears the layers that carry its
                // id.
                layerIds_[l] = resolved;
                clearLayerRestart(l);
            }
        }
    } else if (currentSlot_ && clip == currentSlot_->clip) {
        // The current main clip was asked for again: it runs on from where it is, and of the
        // request's settings only the root motion is taken over.
        alreadyPlaying = true;
        if (flags & bit(2)) applyRequestRootMotion(request);
    }
    if (!layer) behaviour_ = (flags & bit(8)) ? behaviour_ | bit(11) : behaviour_ & ~bit(11);

    const bool subLayer = (slot->flags & ActionSlot::kSubLayer) != 0;
    if (!alreadyPlaying) {
        // A continued prop transition needs the previous main action's events before it stops.
        bool previousEvents = false;
        float previousFrame = 0.0f, previousLast = 0.0f, previousNext = 0.0f;
        if ((flags & bit(20)) != 0 && !additive && !subLayer && currentSlot_ && currentSlot_ != slot &&
            currentSlot_->clip) {
            std::int32_t t = 0;
            currentSlot_->clip->GetCurrentTime(&t);
            previousFrame = static_cast<float>(t) / kTicksPerFrame;
            std::int32_t previousState = 0;
            previousEvents =
                findPropEvents_(previousLast, previousNext, previousState, previousFrame, currentSlot_->clip);
        }
        if (!additive && !subLayer) {
            if (slot->clip) physicsState.restartContactAnimation((flags & bit(25)) != 0);
            // A parameter of 0 means none was given, so the slot keeps the value it has.
            if (request.actionParameter != 0) slot->actionParameter = static_cast<std::uint8_t>(request.actionParameter);
            // With behaviour bits 4 and 11 both set, or in battle, the previous main action is not
            // stopped here: its clip runs on in its slot and only currentSlot_ moves to the new
            // one further down.
            const bool blendOn = (behaviour_ & bit(4)) != 0 && (behaviour_ & bit(11)) != 0;
            if (!blendOn && !inBattle() && currentSlot_ != slot) stopCurrentAction();
            // These settings come as pairs: one bit says that the request brings the setting, the
            // next gives its value. Bits 0 and 1, 5 and 6, and 16 and 17 work this way, and
            // without the first bit the old setting stays.
            if (flags & bit(0)) behaviour_ = (flags & bit(1)) ? behaviour_ | bit(3) : behaviour_ & ~bit(3);
            if (flags & bit(2)) {
                applyRequestRootMotion(request);
            } else if (engineActor_->GetMotionController()) {
                const std::uint8_t pending = pendingRootMotion_;
                // The pending kinds are applied from off to on, so the last one set wins: a value
                // of 5 first switches root motion off and then on without option or rotation.
                if (pending & 1) setRootMotion(false, false, false, false);
                if (pending & 2) setRootMotion(true, true, true, false);
                if (pending & 4) setRootMotion(true, false, false, false);
            }
            // Dropped even when the request brought its own root motion or there is no motion
            // controller, so an old wish cannot surface in a later action.
            pendingRootMotion_ = 0;
            timedMove_.active = (flags & bit(29)) != 0;
            if (flags & bit(5)) behaviour_ = (flags & bit(6)) ? behaviour_ | bit(2) : behaviour_ & ~bit(2);
            if (flags & bit(16)) setManualFootContact((flags & bit(17)) != 0, false);
        }
        slot->priority = 128;
        if (!additive && !subLayer) {
            behaviour_ &= ~bit(29);
            currentId_ = resolved;
            // Bits 3-5 become 1 for a motion schedule and 0 for an action schedule;
            // requestActionAtCutIn reads them back for its history code.
            stateWord_ = (stateWord_ & ~(7u << 3)) | ((clip->IsMotion() ? 1u : 0u) << 3);
            currentRequest_ = request;
            currentSlot_ = slot;
            // Ages the other slots: the new main action has 128, the one before it 127, and so on.
            // The test for 0 keeps the unsigned byte from wrapping to 255.
            for (ActionSlot* s = pool_.active().head(); s; s = s->next)
                if (s != slot && s->priority > 0) --s->priority;
        }
        std::int32_t start = 0;
        // Frame 2.5 becomes 25,000 ticks; zero or a negative frame starts at the beginning. A
        // continued prop transition or a battle cut-in may replace this value below, and the
        // cut-in comes last, so it wins.
        if (request.startFrame > 0.0f) start = static_cast<std::int32_t>(request.startFrame * kTicksPerFrame);
        if (!additive && !subLayer) {
            summariseProps_(propSummary_, request, clip, resolved, inBattle());
            float last = 0.0f, next = 0.0f;
            std::int32_t state = 0;
            if (previousEvents && (propSummary_.flags & 1u) != 0 &&
                findPropEvents_(last, next, state, propSummary_.transitionFrame, clip))
                start = continuedTransitionFrame(previousFrame, previousLast, previousNext, last, next) *
                        kTicksPerFrame;
            // In battle a chained action starts at the short cut-in its request names.
            float cutInFrame = 0.0f;
            if (cutIn != -1 && inBattle() && cutInStart_(cutInFrame, cutIn, request, clip))
                start = static_cast<std::int32_t>(cutInFrame * kTicksPerFrame);
        }
        std::int32_t end = 0;
        clip->GetLength(&end);
        // Loops and sub-layers have no frame count to run down and are marked with -1.
        if ((flags & bit(7)) != 0 || subLayer) {
            slot->blendFrames = -1;
        } else {
            // A clip of 300,000 ticks started at 25,000 gives 30 - 2 - 1 = 27 frames. The result
            // is held between 0 and 32,767 so that it fits the 16-bit field.
            const std::int32_t frames = end / kTicksPerFrame - start / kTicksPerFrame - 1;
            slot->blendFrames = static_cast<std::int16_t>(frames > 0 ? (frames > 0x7FFF ? 0x7FFF : frames) : 0);
        }
        if (!additive) {
            // Sets the 14-bit loop count back to 0 and keeps the top two bits, which hold the
            // bind-effect set.
            loopWord_ &= 0xC000;
            rootRecord_ = ::Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // Outside battle every start is unscaled; in battle a main action starts from its
        // root record (no hit targets are read yet, so nothing fits it here).
        if (!inBattle() || !additive) {
            if (auto* motion = engineActor_->GetMotionController())
                motion->SetRootTranslationScale(
                    inBattle() ? rootRecord_ : ::Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 1.0f, 1.0f));
        }
        // The clip is held in the stopped state while its offset, loop switch and speed are set;
        // state 1 comes last so that it starts with all of them in place.
        clip->SetState(3);
        clip->SetStartOffset(&start);
        clip->SetLoop((flags & bit(7)) != 0);
        actionSpeedFactor_ = 1.0f;
        recomputeBaseSpeed(slot);
        applySlotSpeed(slot, 0);
        clip->SetState(1);
        // In battle, damage and break actions get the hit ramp. An id like "dmg_up1_2" is left
        // out, while "break_01" qualifies through "_0". The speed is applied a second time because
        // the flag was not yet set at the first.
        if (inBattle() && ((containsText(resolved, "dmg") && !containsText(resolved, "down1_3") &&
                            !containsText(resolved, "up1_2") && !containsText(resolved, "up1_3")) ||
                           (containsText(resolved, "break") &&
                            (containsText(resolved, "_0") || containsText(resolved, "_add"))))) {
            slot->flags |= ActionSlot::kHitRamp;
            slot->rampClock = 0;
            applySlotSpeed(slot, 0);
        }
    }
    if (!layer && !additive && (flags & bit(14)) == 0) {
        lastRequested_ = resolved;
        // The foot sounds treat attacks, jumps, turns and gaits as special motions.
        if (footSe_) footSe_->classifyMotion(resolved.c_str());
    }
    return true;
}

// Cannot return null: if the pool is full, one slot is released and then taken again.
ActionSlot* SceneActorActionPlayer::takeSlot() {
    ActionSlot* slot = pool_.take();
    if (slot) return slot;
    // Full: the oldest slot that is not a looping sub-layer slot makes room.
    ActionSlot* oldest = nullptr;
    // Runs through to the tail without stopping, so the last match, the oldest, is the one kept.
    for (ActionSlot* s = pool_.active().head(); s; s = s->next) {
        const bool loopingSub = (s->flags & ActionSlot::kSubLayer) != 0 && s->clip && s->clip->IsLoop();
        if (!loopingSub) oldest = s;
    }
    if (!oldest) oldest = pool_.active().tail();  // every slot a looping sub-layer: the oldest of them
    // Mode 1 destroys the evicted clip at once. The victim may be the main action or an additive
    // one; releaseSlot corrects the current slot, the layers and the additive count.
    releaseSlot(oldest, 1);
    return pool_.take();
}

SceneActorActionPlayer::ResourceNode* SceneActorActionPlayer::findSchedule(std::int32_t kind, const FixedName& id) const {
    if (!gServices.findSchedule) return nullptr;
    return gServices.findSchedule(kind, id, charaSpec_, modelName_, wspecId_);
}

// Packs the request's options into the upper part of a history code. The first two values need all
// three of their bits: flag bits 2, 3, 4 and 8 together give 0x30.
std::uint32_t SceneActorActionPlayer::requestCode(const ActionRequest& r) const {
    const std::uint32_t f = r.flags;
    std::uint32_t code = 0;
    if ((f & (bit(2) | bit(3) | bit(4))) == (bit(2) | bit(3) | bit(4))) code |= 0x20;
    if ((f & (bit(2) | bit(3) | bit(10))) == (bit(2) | bit(3) | bit(10))) code |= 0x40;
    if (f & bit(8)) code |= 0x10;
    if (f & bit(20)) code |= 0x200;
    if (f & bit(13)) code |= 0x400;
    if (f & bit(14)) code |= 0x800;
    return code;
}

// Parts 10 and 20 play layer requests only; anything else is answered with true, without playing
// and without a history entry.
bool SceneActorActionPlayer::requestAction(const FixedName& id, const ActionRequest& request, void* completion) {
    if ((partIndex_ == 10 || partIndex_ == 20) && !layerRequest(request)) return true;
    ActionSlot* slot = nullptr;
    const bool ok = playAction_(id, -1, request, completion, &slot);
    // Code 1 stays when no slot came back, which is the case for a failure and also for a request
    // the enhance controller took.
    std::uint32_t code = 1;
    if (slot && slot->clip) code = slot->clip->IsMotion() ? 0x80 : 0x100;
    writeHistory(id, code | requestCode(request));
    return ok;
}

bool SceneActorActionPlayer::requestActionAtCutIn(const FixedName& id, std::int32_t cutIn,
                                                  const ActionRequest& request, void* completion) {
    if (partIndex_ == 10 || partIndex_ == 20) return true;
    const bool ok = playAction_(id, cutIn, request, completion, nullptr);
    // Behaviour bit 0 records that the last cut-in request failed.
    behaviour_ = ok ? behaviour_ & ~bit(0) : behaviour_ | bit(0);
    behaviour_ &= ~bit(20);
    std::uint32_t code = 1;
    if (ok) {
        const std::uint32_t kind = (stateWord_ >> 3) & 7;
        code = kind == 0 ? 4 : kind == 1 ? 2 : 0;
    }
    writeHistory(id, code | requestCode(request));
    return ok;
}

// ---- Root motion ----

void SceneActorActionPlayer::applyRequestRootMotion(const ActionRequest& request) {
    // Callers test bit 2 first, which says that the request brings root-motion settings at all;
    // without it these bits carry no meaning.
    const std::uint32_t f = request.flags;
    setRootMotion((f & bit(3)) != 0, (f & bit(4)) != 0, (f & bit(10)) != 0, (f & bit(9)) != 0);
}

void SceneActorActionPlayer::setRootMotion(bool on, bool option, bool rotation, bool keepOption) {
    if (!engineActor_) return;
    behaviour_ = on ? behaviour_ | bit(7) : behaviour_ & ~bit(7);
    auto* motion = engineActor_->GetMotionController();
    if (!motion) return;
    motion->SetRootMode(on ? (option ? 0 : 1) : 2);
    // The option counts only while root motion is on, so off with option gives mode 2 and a clear
    // bit 8. Rotation is recorded independently of both.
    behaviour_ = on && option ? behaviour_ | bit(8) : behaviour_ & ~bit(8);
    const float r = rotation ? 1.0f : 0.0f;
    motion->SetRootRotationScale(::Varn::Kiva::Engine::Math::Vector(r, r, r, 1.0f));
    behaviour_ = rotation ? behaviour_ | bit(9) : behaviour_ & ~bit(9);
    state_ = keepOption ? state_ | bit(8) : state_ & ~bit(8);
}

// Kind 1 replaces the others, kinds 0 and 2 are added to what is pending: 0 then 1 leaves 2, but 1
// then 0 leaves 3, which the next main action applies as off followed by on.
void SceneActorActionPlayer::requestRootMotion(std::int32_t kind) {
    switch (kind) {
    case 0: pendingRootMotion_ |= 1; break;
    case 1: pendingRootMotion_ = static_cast<std::uint8_t>((pendingRootMotion_ & ~5u) | 2u); break;
    case 2: pendingRootMotion_ |= 4; break;
    default: break;
    }
}

// ---- Stopping ----

void SceneActorActionPlayer::stopCurrentAction() {
    // Stops the clip but does not release it: the slot stays active in the pool and still holds
    // the clip until something calls releaseSlot.
    if (currentSlot_ && currentSlot_->clip) currentSlot_->clip->SetState(3);
    currentSlot_ = nullptr;
    behaviour_ &= ~bit(12);
}

// Handles every slot of the id with an empty channel key, not just the newest. If both release
// bits are set, bit 0 wins and the clips are destroyed later.
std::int32_t SceneActorActionPlayer::stopAction(const FixedName& id, std::int32_t mode, bool modelSpecific) {
    FixedName name = id;
    if (modelSpecific) {
        char text[64];
        std::snprintf(text, sizeof text, "%s_%s", modelName_.c_str(), id.c_str());
        name = FixedName::fromText(text);
    }
    bool any = false;
    for (ActionSlot* s = pool_.active().head(); s;) {
        ActionSlot* next = s->next;  // releasing unlinks s
        if (s->channelKey == 0 && s->actionId == name) {
            any = true;
            if (s == currentSlot_)
                stopCurrentAction();
            else if (s->clip)
                s->clip->SetState(3);
            if (mode & 1)
                releaseSlot(s, 0);
            else if (mode & 2)
                releaseSlot(s, 1);
        }
        s = next;
    }
    (void)any;  // a pending load of the id is the scene's to cancel; no scene hook asks for it yet
    return (mode & 3) ? 0 : mode;
}

// Lets a layer replace its action when the new slot may carry the same id: the kept slot is passed
// over. releaseSlot stops the clips itself; the extra call for the current slot also clears
// behaviour bit 12.
void SceneActorActionPlayer::stopActionExcept(const FixedName& id, ActionSlot* keep) {
    for (ActionSlot* s = pool_.active().head(); s;) {
        ActionSlot* next = s->next;
        if (s != keep && s->channelKey == 0 && s->actionId == id) {
            if (s == currentSlot_) stopCurrentAction();
            releaseSlot(s, 0);
        }
        s = next;
    }
}

// With mode 0 the slot and the layer's id both stay, so the layer still names the stopped action.
void SceneActorActionPlayer::stopLayerAction(std::int32_t layer) {
    if (layer < 0 || layer > 2 || layerIds_[layer].isEmpty()) return;
    const FixedName id = layerIds_[layer];
    stopAction(id, 0, false);
}

void SceneActorActionPlayer::stopAllActions(std::int32_t releaseMode) {
    physicsState.stopPartialMotions();
    stopCurrentAction();
    // Reaches schedules of the controller that have no slot as well. The loop below ends because
    // releaseSlot takes the head out of the active queue each time.
    if (schedules_) schedules_->SetStateAll(3);
    while (ActionSlot* s = pool_.active().head()) releaseSlot(s, releaseMode == 1 ? 1 : 0);
}

void SceneActorActionPlayer::releaseAdditiveActions() {
    for (ActionSlot* s = pool_.active().head(); s;) {
        ActionSlot* next = s->next;
        if (s->flags & ActionSlot::kAdditive) releaseSlot(s, 0);
        s = next;
    }
}

void SceneActorActionPlayer::stopPlainActions() {
    // The general sub-layer flag is not in this mask: a motion that became a sub-layer through its
    // own parameter is stopped too, and so are additive actions.
    constexpr std::uint32_t kNotPlain = ActionSlot::kLayers | ActionSlot::kSubLayer24;
    for (ActionSlot* s = pool_.active().head(); s;) {
        ActionSlot* next = s->next;
        if ((s->flags & kNotPlain) == 0) {
            if (s == currentSlot_) stopCurrentAction();
            releaseSlot(s, 0);
        }
        s = next;
    }
}

void SceneActorActionPlayer::finishAction(const FixedName& id) {
    for (ActionSlot* s = pool_.active().head(); s; s = s->next) {
        if (s->channelKey != 0 || s->actionId != id || !s->clip) continue;
        IScheduleObject* clip = s->clip;
        // Without this a looping clip would wrap and the loop below could miss its end.
        clip->SetLoop(false);
        clip->SetSpeed(1.0f);
        std::int32_t end = 0;
        // A length of 300,000 ticks allows 300,000 / 40,000 + 2 = 9 steps, where 8 steps of 4
        // frames cover its 30 frames.
        clip->GetLength(&end);
        // Bounded by the length: a schedule whose time stands still cannot hold the loop.
        for (std::int32_t steps = end / (4 * kTicksPerFrame) + 2; steps > 0 && clip->GetState() != 3; --steps) {
            std::int32_t now = 0;
            clip->GetCurrentTime(&now);
            if (now >= end) break;
            clip->Advance(4.0f);
        }
    }
}

// Plain is wider here than in stopPlainActions: only the three layer flags exclude a slot, so a
// bit-24 sub-layer counts.
bool SceneActorActionPlayer::hasPlainAction() const {
    for (ActionSlot* s = pool_.active().head(); s; s = s->next)
        if ((s->flags & ActionSlot::kLayers) == 0) return true;
    return false;
}

void SceneActorActionPlayer::setCurrentTime(float seconds) {
    if (!currentSlot_ || !currentSlot_->clip) return;
    // 1.5 seconds is 450,000 ticks. The value is not checked against the clip's length.
    const std::int32_t ticks = static_cast<std::int32_t>(seconds * 300000.0f);
    currentSlot_->clip->SetStartOffset(&ticks);
}

// Looks at slots of any channel, and a slot whose clip was stopped but not released still counts
// as playing.
bool SceneActorActionPlayer::isActionPlaying(const FixedName& id) const {
    for (ActionSlot* s = pool_.active().head(); s; s = s->next)
        if (s->actionId == id) return true;
    return isEnhancePlaying(id);
}

float SceneActorActionPlayer::getCurrentFrame() const {
    if (!currentSlot_ || !currentSlot_->clip) return 0.0f;
    std::int32_t t = 0;
    currentSlot_->clip->GetCurrentTime(&t);
    return static_cast<float>(t) / kTicksPerFrame;
}

float SceneActorActionPlayer::getCurrentEndFrame() const {
    if (!currentSlot_ || !currentSlot_->clip) return 0.0f;
    std::int32_t t = 0;
    currentSlot_->clip->GetLength(&t);
    return static_cast<float>(t) / kTicksPerFrame;
}

// 0.0 can mean the first frame as well as another or no current action.
float SceneActorActionPlayer::getFrameOfAction(const FixedName& id) const {
    if (!currentSlot_ || currentSlot_->actionId != id) return 0.0f;
    return getCurrentFrame();
}

// Stops nothing itself; it only marks the main action and the three layers so that their next
// request looks at the new spec. The base spec and the user data keep the old value, unlike in
// setCharaSpec.
void SceneActorActionPlayer::changeCharaSpec(const FixedName& spec) {
    if (spec == charaSpec_) return;
    charaSpec_ = spec;
    behaviour_ |= bit(30) | bit(31);
    state_ |= bit(0) | bit(11);
}

// ---- What the action controller reaches ----

bool SceneActorActionPlayer::isActionAvailable(const FixedName& id, bool modelSpecific) const {
    FixedName key = id;
    if (modelSpecific) {
        char text[64];
        std::snprintf(text, sizeof text, "%s_%s", modelName_.c_str(), id.c_str());
        key = FixedName::fromText(text);
    }
    // Same names and lookup as playAction_, but quiet: a missing schedule is not logged.
    return findSchedule(2, key) != nullptr || findSchedule(1, key) != nullptr;
}

void SceneActorActionPlayer::setActivationAllowed(bool on) {
    // Withdrawing the permission does not deactivate a part that is active already; setActive
    // reads the bit when it is called.
    behaviour_ = on ? behaviour_ | bit(13) : behaviour_ & ~bit(13);
}

// ---- History ----

bool SceneActorActionPlayer::enableHistory() {
    if (history_) return true;
    auto* space = ::Varn::Kiva::Engine::Memory::GetDebugSpace();
    void* memory = space ? space->Allocate(sizeof(HistoryEntry) * kHistoryEntries, "Vireo.Debug") : nullptr;
    if (!memory) return false;
    history_ = static_cast<HistoryEntry*>(memory);
    // The heap hands out raw memory, so the entries are constructed in place before the first
    // assignment to them.
    for (std::int32_t i = 0; i < kHistoryEntries; ++i) new (&history_[i]) HistoryEntry{};
    historyRead_ = historyWrite_ = 0;
    return true;
}

void SceneActorActionPlayer::freeHistory() {
    if (!history_) return;
    if (auto* space = ::Varn::Kiva::Engine::Memory::GetDebugSpace()) space->Free(history_);
    history_ = nullptr;
}

// A ring in which equal read and write positions mean empty, so the entry at the write position is
// kept blank and eight entries hold seven requests. With read at 0 and write at 7, the new entry
// goes to 7, write wraps to 0 and read moves to 1, dropping the oldest.
void SceneActorActionPlayer::writeHistory(const FixedName& id, std::uint32_t code) {
    if (!history_) return;
    history_[historyWrite_] = HistoryEntry{id, code};
    historyWrite_ = (historyWrite_ + 1) % kHistoryEntries;
    history_[historyWrite_] = HistoryEntry{};
    if (historyRead_ == historyWrite_) historyRead_ = (historyRead_ + 1) % kHistoryEntries;
}

std::int32_t SceneActorActionPlayer::readHistory(HistoryEntry (&out)[kHistoryEntries]) const {
    for (HistoryEntry& e : out) e = HistoryEntry{};
    if (!history_) return 0;
    std::int32_t n = 0;
    // Yields at most seven entries, as the ring keeps one blank, so the index stays inside the
    // caller's array.
    for (std::int32_t i = historyRead_; i != historyWrite_; i = (i + 1) % kHistoryEntries) out[n++] = history_[i];
    return n;
}

}  // namespace vireo::scene
