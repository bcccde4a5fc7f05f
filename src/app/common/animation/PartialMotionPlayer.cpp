/*
 * Runs short motions in eight slots, each filled by play and emptied by update or releaseSlot.
 * Stopping takes several steps: play, fadeOut and the checks in update set flags, update turns
 * these into a falling layer weight and a stop on the layer, and a later update releases the layer
 * once its state is kEnded. update must therefore keep running, or stopped motions hold their
 * slots. play takes an empty name as a free slot while the other methods look for a null layer, so
 * both fields must change together.
 */
#include <app/common/animation/PartialMotionPlayer.h>

#include <algorithm>
#include <cstring>

namespace vireo::animation {

namespace {

constexpr std::uint32_t kLoop = 1u << 0;
constexpr std::uint32_t kFading = 1u << 1;
constexpr std::uint32_t kProtected = 1u << 2;
constexpr std::uint32_t kFadePrepared = 1u << 3;
constexpr std::uint32_t kStopRequested = 1u << 4;
constexpr std::uint32_t kFadeStarted = 1u << 5;
constexpr std::uint32_t kBusyState = 1u << 6;
constexpr std::uint32_t kMarkerOnStop = 1u << 7;
constexpr std::uint32_t kMarkerAtEnd = 1u << 8;

constexpr std::uint32_t kBlendPartial = 0xFF142000u;
constexpr std::uint32_t kBlendPartialAlt = 0xFF142001u;
constexpr float kDefaultFade = 6.0f;
// One second. The end fade is measured inside this distance, so it is always shorter than 30
// frames.
constexpr float kLookAhead = 30.0f;
constexpr float kFramesPerMs = 0.001f * 30.0f;

// Reads at most kSize characters, so a name that fills its array needs no terminator.
bool nameIs(const FixedName& n, const char* text) { return std::strncmp(n.chars, text, FixedName::kSize) == 0; }

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// Kinds whose motions leave no room for partial play.
bool blockingKind(std::int32_t k) {
    // Both ends of a range count. 0x8011, 0x8014 and 0x801A lie in the gaps and do not block;
    // isBlocked judges 0x8030 to 0x8032 by posture.
    return inRange(k, 3, 6) || inRange(k, 32, 36) || inRange(k, 48, 52) || k == 769 || inRange(k, 0x8000, 0x8010) ||
           k == 0x8012 || k == 0x8013 || inRange(k, 0x8015, 0x8019) || inRange(k, 0x801B, 0x802F);
}

}  // namespace

// The owner is borrowed and used without a null check, so it must stay valid while the player is
// in use.
PartialMotionPlayer::PartialMotionPlayer(EnhanceActor* owner) : owner_(owner) {
    for (auto& s : slots_) freeSlot(s);
}

// Clears name and layer together but does not release the layer; callers give it back to the owner
// first.
void PartialMotionPlayer::freeSlot(PartialMotionSlot& s) { s = PartialMotionSlot{}; }

bool PartialMotionPlayer::isActorBusy() const { return owner_->motionStateValue() == 2; }

bool PartialMotionPlayer::allowsAmbientTrack() const {
    const std::int32_t kind = owner_->charaKind();
    if (kind == 0 || kind == 0x8011) return true;
    return kind == 0x8031 && nameIs(owner_->postureMotion(), "z_drink1");
}

bool PartialMotionPlayer::isBlocked() const {
    const std::int32_t state = owner_->motionStateValue();
    if (state == 3 || state == 4) return true;
    if (!ignoreSubState && owner_->currentMotionId() == 1) return true;
    if (owner_->eventLocked() || owner_->ridesOrCarries()) return true;
    if (owner_->motionFlagWord() & (1u << 3)) return true;
    const std::int32_t kind = owner_->charaKind();
    if (blockingKind(kind)) return true;
    if (kind == 0x8030 || kind == 0x8032) {
        const FixedName p = owner_->postureMotion();
        if (!nameIs(p, "z_suwaru2") && !nameIs(p, "z_suwaru3") && !nameIs(p, "z_drink1") && !nameIs(p, "z_cooking1") &&
            !nameIs(p, "z_suwaru6"))
            return true;
    }
    // For 0x8030 and 0x8032 the list above has already refused this posture, so this line decides
    // for 0x8031.
    if (inRange(kind, 0x8030, 0x8032) && nameIs(owner_->postureMotion(), "z_taore1")) return true;
    return false;
}

// force skips the blocked and busy checks and later shields the motion from the checks in update,
// but the container, the lock and the resource are still tested.
std::uint8_t PartialMotionPlayer::play(const FixedName& name, std::uint8_t priority, std::uint8_t loop,
                                       std::uint8_t ambient, std::uint8_t force, std::uint8_t busyState,
                                       std::uint8_t fadeOnStop, std::uint8_t fadeAtEnd, std::uint8_t ignoreIdleFlag) {
    if (!owner_->hasLayerContainer()) return kNone;
    if (!ignoreIdleFlag && owner_->partialMotionLocked()) return kNone;
    if (!force && isBlocked()) return kNone;
    // A busy-state motion gets through even when the actor is not busy, but unless forced it is
    // told to fade by the next update.
    if (!force && !busyState && isActorBusy()) return kNone;
    if (!owner_->hasMotionResource(name)) return kNone;
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < kSlots; ++i)
        if (slots_[i].name.isEmpty()) {
            index = i;
            break;
        }
    // Motions that give way keep their slots until update frees them, so with all eight taken
    // nothing starts and none is marked.
    if (index < 0) return kNone;
    // The marks stay even when the layer cannot be made: the lower motions still give way.
    for (auto& s : slots_)
        if (!s.name.isEmpty() && s.priority <= priority && !(s.flags & (kLoop | kProtected))) s.flags |= kStopRequested;
    PartialLayer* layer = owner_->createLayer(name);
    if (!layer) return kNone;

    // Filled after the marking loop, since a motion already in its slot would match its own
    // priority and stop itself.
    PartialMotionSlot& s = slots_[index];
    s.name = name;
    s.layer = layer;
    s.priority = priority;
    s.flags = (loop ? kLoop : 0) | (force ? kProtected : 0) | (busyState ? kBusyState : 0) |
              (fadeOnStop ? kMarkerOnStop : 0) | (fadeAtEnd ? kMarkerAtEnd : 0);
    layer->setPriority(priority);
    layer->setPlayOption(1);
    layer->setSecondOption(1);
    layer->setPlayOption(loop ? 1 : 0);
    layer->setBlendMode(kBlendPartial);
    const std::int32_t tracks = layer->trackCount();
    if (tracks > 0) {
        layer->setTrackEnabled(0, false);
        layer->setTrackEnabled(tracks - 1, false);
    }
    if (!busyState && tracks == 7) {
        // ambient gives only the starting weight of track 3; update then moves it toward 0 or 1
        // whatever was passed.
        s.ambientWeight = ambient ? 1.0f : 0.0f;
        layer->setTrackEnabled(3, true);
        layer->setTrackWeight(3, s.ambientWeight);
    }
    layer->startInStep(owner_->currentActionPhase());
    s.fadeScale = 1.0f;
    s.fadeLength = kDefaultFade;
    s.fadeRemaining = kDefaultFade;
    return std::uint8_t(index);
}

// A slot already fading is left alone, so repeated calls from update do not restart the countdown.
// Clearing the two bits makes update measure the fade again by the stop rule, even if an end fade
// had begun.
void PartialMotionPlayer::fadeOut(std::uint8_t slot) {
    if (slot >= kSlots) return;
    PartialMotionSlot& s = slots_[slot];
    if (!s.layer || (s.flags & kFading)) return;
    s.flags = (s.flags & ~(kFadePrepared | kFadeStarted)) | kFading;
}

// The slot stays taken until update finds the layer ended.
void PartialMotionPlayer::stopNow(std::uint8_t slot) {
    if (slot < kSlots && slots_[slot].layer) slots_[slot].layer->stop();
}

void PartialMotionPlayer::releaseSlot(std::uint8_t slot) {
    if (slot >= kSlots) return;
    PartialMotionSlot& s = slots_[slot];
    if (s.layer) {
        s.layer->stop();
        owner_->releaseLayer(s.layer);
    }
    freeSlot(s);
}

// Also true for a slot never used, and false for kNone. Once another play takes the slot, the
// answer is about that new motion.
bool PartialMotionPlayer::isFinished(std::uint8_t slot) const { return slot < kSlots && !slots_[slot].layer; }

bool PartialMotionPlayer::isAnyPlaying() const {
    for (const auto& s : slots_)
        if (s.layer) return true;
    return false;
}

std::uint8_t PartialMotionPlayer::findSlotByLayer(const PartialLayer* layer) const {
    // Free slots hold a null layer, so a null argument would otherwise match the first of them.
    if (!layer) return kNone;
    for (std::int32_t i = 0; i < kSlots; ++i)
        if (slots_[i].layer == layer) return std::uint8_t(i);
    return kNone;
}

// Measures once per fade. Without the matching marker flag the length is 0: a stopped motion ends
// in the same update, and one reaching its end keeps its weight up to the last frame.
void PartialMotionPlayer::prepareFadeLength(PartialMotionSlot& s, bool stopped) {
    if (s.flags & kFadePrepared) return;
    s.flags |= kFadePrepared;
    if (!(s.flags & (stopped ? kMarkerOnStop : kMarkerAtEnd))) {
        s.fadeLength = s.fadeRemaining = 0.0f;
        return;
    }
    const std::int32_t kind = owner_->charaKind();
    std::int32_t id = 5;
    if (inRange(kind, 0x8010, 0x8012) || kind == 0x8034)
        id = 3;
    else if (inRange(kind, 0x8013, 0x8015))
        id = 4;
    else if (inRange(kind, 0x8019, 0x801B))
        id = 2;
    else if (isActorBusy())
        id = 902;
    std::uint8_t length = 0;
    float frames = 0.0f;
    // The chosen marker is tried first, then marker 5; with neither the length is 0. The frames
    // left are the cap: a marker of 12 with 8 frames left gives a fade of 8.
    if (s.layer->markerLength(id, length) || s.layer->markerLength(5, length)) frames = float(length);
    const float left = std::max(0.0f, s.layer->endFrame() - s.layer->currentFrame());
    s.fadeLength = s.fadeRemaining = std::min(frames, left);
}

void PartialMotionPlayer::startFade(PartialMotionSlot& s) {
    if (s.flags & kFadeStarted) return;
    s.flags |= kFadeStarted;
    // play switches track 0 off, so the weight to fade from is read from track 1. Starting there
    // avoids a jump to full weight.
    s.fadeScale = s.layer->trackCount() > 1 ? s.layer->trackWeight(1) : 1.0f;
}

void PartialMotionPlayer::update(std::int32_t elapsedMs) {
    const float frames = float(elapsedMs) * kFramesPerMs;
    for (auto& s : slots_) {
        if (!s.layer) continue;
        PartialLayer* layer = s.layer;
        // Handled first, so that nothing below touches a layer already given back.
        if (layer->state() == PartialLayer::kEnded) {
            owner_->releaseLayer(layer);
            freeSlot(s);
            continue;
        }
        if (!(s.flags & kProtected)) {
            const bool busy = isActorBusy();
            const bool busyMotion = s.flags & kBusyState;
            const std::int32_t state = owner_->motionStateValue();
            // A motion must match the state it was started for: a busy-state one fades when the
            // actor stops being busy, an ordinary one when the actor becomes busy.
            if ((s.flags & kStopRequested) || (busyMotion && !busy) || (!busyMotion && busy) || isBlocked())
                fadeOut(std::uint8_t(&s - slots_));
            else if (layer->blendMode() == kBlendPartialAlt &&
                     (state == 1 || inRange(state, 0x8010, 0x8015) || inRange(state, 0x8019, 0x801B)))
                fadeOut(std::uint8_t(&s - slots_));
        }
        if (layer->trackCount() == 7) {
            // A full rise takes 12 frames and a full fall 6. For 100 ms, which is 3 frames, the
            // step is 0.25, so the weight gains 0.25 or loses 0.5.
            const float step = frames / 12.0f;
            if (!allowsAmbientTrack() || (owner_->motionFlagWord() & (1u << 3)))
                s.ambientWeight = std::max(0.0f, s.ambientWeight - 2.0f * step);
            else
                s.ambientWeight = std::min(1.0f, s.ambientWeight + step);
            layer->setTrackWeight(3, s.ambientWeight);
        }
        if (s.flags & kFading) {
            prepareFadeLength(s, true);
            startFade(s);
            s.fadeRemaining -= frames;
            if (s.fadeRemaining > 0.0f) {
                // With a fade of 8 frames, a first update of 100 ms leaves 5 and a weight of 5/8
                // of fadeScale. A length of 0 goes to the stop below and never reaches this
                // division.
                if (layer->state() == PartialLayer::kPlaying) layer->setWeight(s.fadeRemaining / s.fadeLength * s.fadeScale);
            } else {
                layer->stop();
            }
        } else if (!(s.flags & kLoop)) {
            // Looping motions skip this and end only when stopped. The default length of 6 cannot
            // start a fade here, because the real length replaces it once fewer than 30 frames
            // remain.
            const float m = layer->endFrame() - layer->currentFrame();
            if (m < kLookAhead) prepareFadeLength(s, false);
            if (m <= 0.0f) {
                layer->stop();
            } else if (s.fadeLength > m) {
                startFade(s);
                // With a fade of 10 frames and 4 left, the weight is 0.4 of fadeScale.
                layer->setWeight(m / s.fadeLength * s.fadeScale);
            }
        }
    }
}

}  // namespace vireo::animation
