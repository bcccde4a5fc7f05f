/*
 * Keeps a small priority stack of animation requests for one character and turns the top one into
 * partial motions, facial codes and gestures. Each update streams lip-sync events, advances the
 * player, clears finished requests, and lets the top request pick a table row once it is no longer
 * busy. Picks and gestures meet in a single pending motion, which is posted to the owner when its
 * posture allows. Requests live in a fixed pool and the stack holds pointers into it, sorted by
 * falling priority. Whenever the top changes, applyTop must run, because it drops the old pending
 * motion and sets the new facial code.
 */
#include <app/common/animation/EnhanceAnimationController.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace vireo::animation {

namespace {

constexpr std::uint8_t kNone = EnhanceMotionTable::kNone;
constexpr std::uint8_t kNoSlot = PartialMotionPlayer::kNone;
constexpr std::uint8_t kAmbient = 1u << 0;
// Set only on named requests pushed with keep. Such a request survives the end of its layer until
// it is marked finished, and it is faded out rather than cut.
constexpr std::uint8_t kKeep = 1u << 1;
// Marks a request that outlives its individual motions: an immediate removal clears the slot but
// leaves the request on the stack, so pick can choose the next motion for it.
constexpr std::uint8_t kContext = 1u << 2;
// Removal was asked for while something was still playing; removeFinished takes the request off
// once the player is idle.
constexpr std::uint8_t kFinished = 1u << 3;
// Set for types 0 and 5, whose busy state in update depends on their own slot alone and not on
// every playing motion.
constexpr std::uint8_t kOneShot = 1u << 7;
constexpr std::int32_t kRoleActor = 14;
// Debug option word 0, bit 31: every enhancement timer stays at zero.
constexpr std::uint32_t kContinuousEnhanceSwitch = 1u << 31;

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
bool nameIs(const FixedName& n, const char* text) { return std::strncmp(n.chars, text, FixedName::kSize) == 0; }

std::int16_t facialCodeOf(std::int32_t type) {
    // Indexed by request type. Types 6 to 24 and 25 to 43 carry the same codes 19 places apart, so
    // types 9 and 28 both give 16; a change to one range usually needs the same change in the
    // other.
    static constexpr std::int8_t kCodes[62] = {
        0,  0,  0, 0, 6, 18, 6, 6,  10, 16, 12, 14, 1,  2, 16, 6, 12, 12, 2, 2, 2,
        2,  2,  2, 2, 6, 6,  10, 16, 12, 14, 1,  2, 16, 6, 12, 12, 2,  2,  2, 2, 2,
        2,  2,  2, 2, 2, 2,  2,  2,  2,  2,  2,  2, 2,  2, 2,  2,  2,  2,  2, 0};
    return type >= 0 && type < 62 ? kCodes[type] : 0;
}

template <std::int32_t N>
std::uint8_t uniform(const EnhanceList<N>& l) {
    // An empty list yields kNone without asking for a random index below zero entries.
    return l.count ? l.rows[Gf::randomIndex(l.count)] : kNone;
}

// Picks a row with a chance proportional to its weight, by walking down a random value. With
// weights 30 and 70 and a draw of 45, the first row is passed, 15 remains, and 15 is below 70, so
// the second row wins. Rows of weight zero can't be drawn, and an empty list or a zero sum gives
// kNone. The rows may themselves hold kNone, which pickHabit uses to draw a pause.
std::uint8_t weightedDraw(const std::uint8_t* rows, const std::uint8_t* weights, std::int32_t count) {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) sum += weights[i];
    if (sum <= 0) return kNone;
    std::int32_t r = Gf::randomIndex(sum);
    for (std::int32_t i = 0; i < count; ++i) {
        if (r < weights[i]) return rows[i];
        r -= weights[i];
    }
    return kNone;
}

template <std::int32_t N>
std::uint8_t weighted(const EnhanceList<N>& l) {
    return weightedDraw(l.rows, l.weights, l.count);
}

}  // namespace

// Adapter that hands the bytes the owner supplies in visitLipSync to streamRecords. It holds a
// plain reference and is created on the stack for one call in streamLipSync.
class EnhanceAnimationController::StreamVisitor final : public LipSyncVisitor {
public:
    explicit StreamVisitor(EnhanceAnimationController& c) : c_(c) {}
    void visit(const std::uint8_t* data, std::uint32_t size) override { c_.streamRecords(data, size); }

private:
    EnhanceAnimationController& c_;
};

// The owner is dereferenced here, so it must not be null, and the raw pointer is kept for later
// calls, so it must outlive the controller. Without facial joints facial_ stays empty, which is
// why each use of it is tested first.
EnhanceAnimationController::EnhanceAnimationController(EnhanceActor* owner) : owner_(owner), player_(owner) {
    buildCandidateLists(*owner);
    const EnhanceRecord spec = owner->charaSpecRecord();
    player_.ignoreSubState = spec.bitAt(24, 28) ? 1u : 0u;
    FacialSkeleton* skeleton = owner->facialSkeleton();
    if (FacialController::hasFacialJoints(skeleton)) facial_.emplace(owner, skeleton, owner->requestFacialAnimation());
}

void EnhanceAnimationController::buildCandidateLists(const EnhanceActor& actor) { table_.build(actor); }

bool EnhanceAnimationController::continuous() const { return DebugOptionFlags[0] & kContinuousEnhanceSwitch; }

// Request stack.

std::int32_t EnhanceAnimationController::stackIndex(const EnhanceRequest* r) const {
    // The null test keeps a null request from matching an unused stack place; it returns -1 like
    // any request not on the stack.
    for (std::int32_t i = 0; i < kPool; ++i)
        if (r && stack_[i] == r) return i;
    return -1;
}

// Type 1 marks an unused pool entry. A live request must therefore not have type 1, or its entry
// could be handed out again while the stack still points to it.
EnhanceRequest* EnhanceAnimationController::freeEntry() {
    for (auto& e : pool_)
        if (e.type == 1) return &e;
    return nullptr;
}

EnhanceRequest* EnhanceAnimationController::pushRequest(std::int32_t type, std::uint8_t priority, bool keep,
                                                        std::uint8_t key) {
    return push(type, priority, keep, key, nullptr);
}

EnhanceRequest* EnhanceAnimationController::pushNamedRequest(const FixedName& name, std::uint8_t priority, bool keep,
                                                             std::uint8_t key) {
    return push(0, priority, keep, key, &name);
}

// Inserts a request, or revives an equal one with the same type, priority and key; named requests
// (type 0) are never merged. Null is returned when no place is free, but also when the equal
// request was already on top, so null alone does not tell the caller that the request is absent.
EnhanceRequest* EnhanceAnimationController::push(std::int32_t type, std::uint8_t priority, bool keep,
                                                 std::uint8_t key, const FixedName* name) {
    // Unless every gesture bit is suppressed, types 2 and 3 become the lip-sync type. This has to
    // precede the search below, which compares the converted type.
    if ((type == 2 || type == 3) && (mode_ & kNoGestures) != kNoGestures) type = kLipSyncType;
    if (type != 0) {
        for (std::int32_t i = 0; i < kPool && stack_[i]; ++i) {
            EnhanceRequest* r = stack_[i];
            if (r->type != type || r->priority != priority || r->key != key) continue;
            // Asking again for a request that was waiting to be removed cancels that removal.
            r->flags &= std::uint8_t(~kFinished);
            if (i == 0) return nullptr;
            std::int32_t j = i;
            // The stack is sorted, so this passes only entries of equal priority. With priorities
            // A 200, B 150 and C 150, pushing C again gives A, C, B.
            while (j > 0 && stack_[j - 1]->priority <= r->priority) {
                stack_[j] = stack_[j - 1];
                --j;
            }
            stack_[j] = r;
            if (j == 0) applyTop();
            return r;
        }
    }
    // A new request goes in front of those with equal priority: pushing 200 onto 250, 200, 150
    // places it at index 1, so the latest one wins.
    std::int32_t at = 0;
    while (at < kPool && stack_[at] && stack_[at]->priority > priority) ++at;
    if (at == kPool) return nullptr;
    // Every pool entry in use means a full stack: nothing is pushed out.
    EnhanceRequest* r = freeEntry();
    if (!r) return nullptr;
    for (std::int32_t i = kPool - 1; i > at; --i) stack_[i] = stack_[i - 1];
    stack_[at] = r;
    *r = EnhanceRequest{};
    if (name) r->name = *name;
    r->type = type;
    r->priority = priority;
    r->key = key;
    if (type == 0 || type == 5) r->flags |= kOneShot;
    // The keep argument counts for named requests only and is ignored for other types.
    if (type == 0 && keep) r->flags |= kKeep;
    // Types 46 to 56 get no kContext, so update removes them after their motion has finished
    // instead of picking another. In an idle posture they post the same command that
    // handlePendingMotion posts for a motion waiting for the idle pose.
    if (inRange(type, 46, 56)) {
        std::int32_t count = 0;
        if (owner_->idlePosture(count) >= 0) owner_->postCommand145(0x90100, 0);
    } else if (type != 0 && type != 5) {
        r->flags |= kContext;
    }
    if (at == 0) applyTop();
    return r;
}

void EnhanceAnimationController::applyTop() {
    // A pending motion was chosen for the previous top request and must not be played for the new
    // one. With an empty stack this is all that happens, and the facial expression stays as it
    // was.
    pending_ = FixedName{};
    EnhanceRequest* r = stack_[0];
    if (!r) return;
    if (r->type == 0) {
        if (r->priority == 248) {
            char line[64];
            std::snprintf(line, sizeof line, "Live Enahcne[1] %s\n", r->name.c_str());
            ::Varn::Kiva::Engine::EngineLog(line, 2);
        }
        // A named request that comes back to the top may still own a slot, and then it is not
        // started again. If play gives kNoSlot, pick later queues the name as a pending motion.
        if (r->slot == kNoSlot) {
            const std::uint8_t busyState = !owner_->hasRider() && owner_->charaKind() == 0 ? 0 : 1;
            r->slot = player_.play(r->name, r->priority, (r->flags & kKeep) ? 1 : 0, (r->flags & kAmbient) ? 1 : 0, 1,
                                   busyState, 1, 1, 0);
        }
    }
    r->facialCode = facialCodeOf(r->type);
    if (facial_) facial_->setExpression(r->facialCode, 2);
}

// Takes a request off in one of two ways. Without immediate it is only flagged while anything
// plays, and removeFinished completes the job later. With immediate its slot ends now, yet a
// kContext request keeps its place on the stack. Once fully removed, its pool entry is reset and
// can be reused, so callers must not touch the pointer afterwards.
void EnhanceAnimationController::removeRequest(EnhanceRequest* r, bool immediate) {
    if (!r) return;
    if (!immediate && player_.isAnyPlaying()) {
        r->flags |= kFinished;
        return;
    }
    const std::int32_t i = stackIndex(r);
    if (i < 0) return;
    if (r->slot != kNoSlot) {
        // An abrupt stop is used only for an immediate removal without kKeep; the other cases
        // fade.
        if ((r->flags & kKeep) || !immediate)
            player_.fadeOut(r->slot);
        else
            player_.stopNow(r->slot);
        r->slot = kNoSlot;
    }
    if (immediate && (r->flags & kContext)) return;
    *r = EnhanceRequest{};
    for (std::int32_t k = i; k < kPool - 1; ++k) stack_[k] = stack_[k + 1];
    stack_[kPool - 1] = nullptr;
    // The request below has become the top one, so its motion and facial code must be applied.
    if (i == 0) applyTop();
}

void EnhanceAnimationController::removeFinished() {
    for (std::int32_t i = 0; i < kPool;) {
        EnhanceRequest* r = stack_[i];
        if (!r) break;
        if (r->flags & kFinished) {
            // Removing the top can start the motion of the next named request through applyTop.
            // The player then counts as playing, so a later finished request is merely flagged
            // again and stays.
            removeRequest(r, false);
            // After a removal the next request has moved into index i, so i must not advance. If
            // the request stayed, advancing is what ends the loop.
            if (stack_[i] == r) ++i;  // stayed
        } else {
            ++i;
        }
    }
}

void EnhanceAnimationController::onLayerEnded(const PartialLayer* layer) {
    const std::uint8_t slot = player_.findSlotByLayer(layer);
    if (slot == kNoSlot) return;
    // A layer that does not loop and has not reached its end frame is ignored: at frame 10 of 30
    // the request stays untouched.
    if (!layer->isLooping() && layer->currentFrame() < layer->endFrame()) return;
    for (std::int32_t i = 0; i < kPool && stack_[i]; ++i) {
        EnhanceRequest* r = stack_[i];
        if (r->slot != slot) continue;
        // A kept request holds its ended layer until someone marks it finished.
        if ((r->flags & kKeep) && !(r->flags & kFinished)) return;
        removeRequest(r, true);
        return;
    }
}

// Starts the fade but leaves the request on the stack, flagged, until removeFinished finds the
// player idle.
void EnhanceAnimationController::fadeOutRequest(EnhanceRequest* r) {
    if (stackIndex(r) < 0) return;
    player_.fadeOut(r->slot);
    r->flags |= kFinished;
}

// Plays the given motion on behalf of the top request. The bits 2, 4, 8 and 16 in options follow
// the layout handlePendingMotion packs from o1 to o4. It returns 0 when the stack is empty or the
// request was given up, and 1 otherwise, which for kept or kContext requests includes the case
// where no slot was obtained.
std::int32_t EnhanceAnimationController::playCurrentAsNamed(const FixedName& name, std::uint32_t options) {
    EnhanceRequest* r = stack_[0];
    if (!r) return 0;
    r->name = name;
    // The old slot must be faded before play overwrites r->slot, since its number would be lost
    // after that.
    player_.fadeOut(r->slot);
    if (r->type == 0 && r->priority == 248) {
        char line[64];
        std::snprintf(line, sizeof line, "Live Enahcne[2] %s\n", name.c_str());
        ::Varn::Kiva::Engine::EngineLog(line, 2);
    }
    const bool named = r->type == 0;
    r->slot = player_.play(name, r->priority, (r->flags & kKeep) ? 1 : 0, (r->flags & kAmbient) ? 1 : 0,
                           (options & 16) || named ? 1 : 0, (options & 2) ? 1 : 0, (options & 4) ? 1 : 0,
                           (options & 8) ? 1 : 0, named || r->type == kLipSyncType ? 1 : 0);
    if (r->slot != kNoSlot) owner_->resetPostureBlend();
    // When play yields no slot, only a request with neither kKeep nor kContext is given up; the
    // others stay and may try again.
    if (!(named && (r->flags & kKeep)) && !(r->flags & kContext) && r->slot == kNoSlot) {
        removeRequest(r, false);
        return 0;
    }
    return 1;
}

// Tells whether the top request is done, and starts its ending where needed. For types 58 to 60
// the first call queues a closing motion and returns false, and later calls return true once the
// slot is free or finished. An empty stack and types without a special ending count as done at
// once.
bool EnhanceAnimationController::finishCurrentRequest() {
    EnhanceRequest* r = stack_[0];
    if (!r) return true;
    switch (r->type) {
    case 2: {
        const FixedName p = owner_->postureMotion();
        // In these three postures the habit motion may run to its end; in others it is faded out
        // and counts as done immediately.
        if (nameIs(p, "z_drink1") || nameIs(p, "z_cooking1") || nameIs(p, "z_yamai1"))
            return r->slot == kNoSlot || player_.isFinished(r->slot);
        fadeOutRequest(r);
        return true;
    }
    case 57: fadeOutRequest(r); return true;
    case 58:
    case 59:
    case 60: {
        if (r->count != 2) {
            static constexpr std::uint8_t kEnd[3] = {164, 166, 159};
            const std::uint8_t end = kEnd[r->type - 58];
            // Count 2 stops pickSeatedActivity from choosing further motions and keeps this branch
            // from queuing the closing one twice.
            r->count = 2;
            removeRequest(r, false);
            // This must follow removeRequest, which can reach applyTop and clear the pending
            // motion. Type 59 gives kEnd[1], row 166.
            setPending(end, {0, 1, 0, 1, 1, 0});
            return false;
        }
        return r->slot == kNoSlot || player_.isFinished(r->slot);
    }
    default: return true;
    }
}

// Per frame.

void EnhanceAnimationController::update(std::int32_t elapsedMs) {
    // Lip sync runs first so that a gesture found in this frame can be posted by
    // handlePendingMotion in the same frame.
    streamLipSync(elapsedMs);
    player_.update(elapsedMs);
    // Flagged requests are cleared only here, when no partial motion is left that a removal could
    // interrupt.
    if (!player_.isAnyPlaying()) {
        owner_->resetPostureBlend();
        removeFinished();
    }
    if (EnhanceRequest* r = stack_[0]) {
        bool busy = player_.isAnyPlaying();
        // One-shot requests watch their own slot, so another request's motion does not hold them
        // back; other types wait until nothing plays.
        if (r->flags & kOneShot) busy = r->slot != kNoSlot && !player_.isFinished(r->slot);
        // The timer is in seconds and runs only while the request is not busy, so a pause starts
        // after the motion ends: 16 ms take 2.0 down to 1.984. It stops at zero, which is what
        // lets pick choose again.
        if (continuous())
            r->timer = 0.0f;
        else if (!busy)
            r->timer = std::max(0.0f, r->timer - float(elapsedMs) * 0.001f);
        if (!busy)
            pick(*r);
        else
            owner_->markEnhancementPlaying();
    }
    // The top is read again because pick can remove the request it was given, for example when its
    // list is empty.
    if (EnhanceRequest* r = stack_[0]) {
        const std::int32_t kind = owner_->charaKind();
        if ((kind != 0 && kind != 0x8011) || owner_->currentMotionId() != 0)
            r->flags &= std::uint8_t(~kAmbient);
        else
            r->flags |= kAmbient;
    }
    handlePendingMotion();
    if (EnhanceRequest* r = stack_[0])
        if (!(r->flags & (kKeep | kContext)) && player_.isFinished(r->slot)) removeRequest(r, false);
}

void EnhanceAnimationController::handlePendingMotion() {
    // An early return below leaves the motion pending, so it is tried again in the next frame
    // until the posture fits or something replaces it.
    if (pending_.isEmpty()) return;
    std::int32_t count = 0;
    const std::int32_t posture = owner_->idlePosture(count);
    // A motion that waits for the idle pose passes only with posture 0 or a negative value; with
    // another posture the command is posted and the motion is held. One that does not wait also
    // passes in postures 2 and 5 and posts nothing.
    if (pendingOptions_.waitForIdlePose && posture >= 0) {
        owner_->postCommand145(0x90100, 0);
        if (posture != 0) return;
    } else if (!pendingOptions_.waitForIdlePose && posture >= 0 && posture != 0 && posture != 2 && posture != 5) {
        return;
    }
    const Options& o = pendingOptions_;
    // Packs the options into one word, so o1 and o3 alone give 2 + 8 = 10.
    const std::uint32_t bits = (o.o0 ? 1u : 0u) | (o.o1 ? 2u : 0u) | (o.o2 ? 4u : 0u) | (o.o3 ? 8u : 0u) |
                               (o.o4 ? 16u : 0u);
    owner_->postEnhanceMotion(pending_, bits);
    pending_ = FixedName{};
}

EnhanceAnimationController::Options EnhanceAnimationController::defaultOptions() const {
    return {std::uint8_t(owner_->charaKind() == 0 ? 1 : 0), 1, 0, 1, 1, 0};
}

void EnhanceAnimationController::setPending(std::uint8_t row, const Options& o) {
    // kNone leaves an already pending motion in place, so callers can pass a failed pick straight
    // in. A valid row replaces whatever was pending.
    if (row == kNone) return;
    pending_ = EnhanceMotionTable::row(row).name;
    pendingOptions_ = o;
}

// Pickers.

std::uint8_t EnhanceAnimationController::fixedMotion(std::int32_t k) const {
    // k is the request type minus 6 or minus 25. When walking, the walking row 74 + k is preferred
    // and the standing row k is the fallback: k = 4 gives row 78 if bit 4 of fixedMask[1] is set,
    // otherwise row 4 if fixedMask[0] has that bit.
    if (k < 0 || k > 8) return kNone;
    if (walking() && (table_.fixedMask[1] & (1u << k))) return std::uint8_t(74 + k);
    return (table_.fixedMask[0] & (1u << k)) ? std::uint8_t(k) : kNone;
}

// Gathers rows from several lists into one pool and draws evenly from it, so a longer list is
// chosen more often. The pool takes 16 rows and ignores the rest; weather rows are added last and
// so are the first to be left out.
std::uint8_t EnhanceAnimationController::conversationPick() const {
    const bool w = walking();
    std::uint8_t rows[16];
    std::int32_t n = 0;
    auto take = [&](const std::uint8_t* src, std::int32_t count) {
        for (std::int32_t i = 0; i < count && n < 16; ++i) rows[n++] = src[i];
    };
    const auto& chatter = w ? table_.chatter.walking : table_.chatter.standing;
    const auto& nod = w ? table_.nod.walking : table_.nod.standing;
    take(chatter.rows, chatter.count);
    take(nod.rows, nod.count);
    // Each look row other than 65 joins the pool with a chance of one in four, which keeps these
    // motions rarer than chatter and nods.
    for (std::int32_t i = 0; i < table_.look.count; ++i)
        if (table_.look.rows[i] != 65 && Gf::randomIndex(4) == 0) take(&table_.look.rows[i], 1);
    const std::int32_t weather = owner_->weatherCode();
    if (weather == 2) {
        const auto& l = w ? table_.rain.walking : table_.rain.standing;
        take(l.rows, l.count);
    } else if (weather == 3) {
        const auto& l = w ? table_.cold.walking : table_.cold.standing;
        take(l.rows, l.count);
    }
    return n ? rows[Gf::randomIndex(n)] : kNone;
}

std::int32_t EnhanceAnimationController::idleGroup() const {
    // Postures not listed here, including a negative one, fall into group 0.
    std::int32_t count = 0;
    const std::int32_t posture = owner_->idlePosture(count);
    if (posture == 1 || posture == 2 || posture == 6) return 1;
    if (posture == 4 || posture == 5) return 2;
    return 0;
}

// The group a kind keeps whatever its idle posture: -1 none fixed; none set when the kind
// gets no conversation motion at all.
std::int32_t EnhanceAnimationController::fixedGroup(bool& none, Options* o) const {
    none = false;
    const std::int32_t kind = owner_->charaKind();
    if (inRange(kind, 0x8010, 0x8012) || kind == 0x8034) return 3;
    if (kind == 0x8013 || kind == 0x8014) return 5;
    // The comma expression sets none and returns -1 in one statement. Callers must test none
    // first, because -1 alone means that the idle posture decides.
    if (kind == 0x8015 || kind == 0x8032 || kind == 0x8033) return none = true, -1;
    if (inRange(kind, 0x8019, 0x801B)) return 4;
    if (kind == 0x8030 || kind == 0x8031) {
        const FixedName p = owner_->postureMotion();
        // o is null when gestureEvent calls. Otherwise the option is set even if no posture name
        // matches below.
        if (o) o->o4 = 1;
        if (nameIs(p, "z_jibeta2")) return 6;
        if (nameIs(p, "z_kagamu2")) return 7;
        if (nameIs(p, "z_yamai1")) return 8;
        if (nameIs(p, "z_suwaru4")) return 9;
        return none = true, -1;
    }
    return -1;
}

// Draws a row for the posture the character is in. An empty idle group falls back to group 0,
// while a group fixed by kind has no fallback and gives kNone when empty.
std::uint8_t EnhanceAnimationController::postureGroupPick(Options& o) const {
    bool none = false;
    std::int32_t group = fixedGroup(none, &o);
    if (none) return kNone;
    if (group < 0) {
        group = idleGroup();
        if (table_.groups[group].empty()) group = 0;
    }
    const std::uint8_t row = uniform(table_.groups[group]);
    // The row already suits the posture, so handlePendingMotion must not ask for the idle pose
    // first.
    if (row != kNone) o.waitForIdlePose = 0;
    return row;
}

std::uint8_t EnhanceAnimationController::actMotion() const {
    const std::int32_t kind = owner_->charaKind();
    if (kind == 0x8011) return table_.actStanding;
    if (kind == 0x8031) {
        const FixedName p = owner_->postureMotion();
        if (nameIs(p, "z_yamai1")) return table_.actYamai;
        if (nameIs(p, "z_drink1")) return table_.act;
        return kNone;
    }
    return kind == 0 ? table_.act : kNone;
}

// Maps talk types to lists, with types 34 to 43 matching reactionList's 15 to 24 in the same
// order. Types 25 to 33 use fixed motions 0 to 8, so type 28 gives k = 3; only type 31 draws from
// the thinking list instead.
std::uint8_t EnhanceAnimationController::talkOwnMotion(std::int32_t type) const {
    const bool w = walking();
    auto pickOf = [&](const auto& pair) { return uniform(w ? pair.walking : pair.standing); };
    switch (type) {
    case 31: return weighted(table_.thinking);
    case 34: return pickOf(table_.joy);
    case 35: return pickOf(table_.dismay);
    case 36: return pickOf(table_.sorrow);
    case 37: return pickOf(table_.cheer);
    case 38: return pickOf(table_.weariness);
    case 39: return pickOf(table_.eating);
    case 40: return pickOf(table_.hunger);
    case 41: return w ? weighted(table_.talk.walking) : weighted(table_.talk.standing);
    case 42: return pickOf(table_.anger);
    case 43: return pickOf(table_.calling);
    case 44: return actMotion();
    default: return inRange(type, 25, 33) ? fixedMotion(type - 25) : kNone;
    }
}

std::uint8_t EnhanceAnimationController::reactionList(std::int32_t type) const {
    const bool w = walking();
    auto pickOf = [&](const auto& pair) { return uniform(w ? pair.walking : pair.standing); };
    switch (type) {
    case 15: return pickOf(table_.joy);
    case 16: return pickOf(table_.dismay);
    case 17: return pickOf(table_.sorrow);
    case 18: return pickOf(table_.cheer);
    case 19: return pickOf(table_.weariness);
    case 20: return pickOf(table_.eating);
    case 21: return pickOf(table_.hunger);
    case 22: return w ? weighted(table_.talk.walking) : weighted(table_.talk.standing);
    case 23: return pickOf(table_.anger);
    case 24: return pickOf(table_.calling);
    case 9: return pickOf(table_.denial);
    default: return kNone;
    }
}

// Chooses the next motion for the top request and is called only while that request is not busy.
// The order of the tests matters: types 10 and 12 lie inside the range 6 to 24 and must be caught
// before pickReaction.
void EnhanceAnimationController::pick(EnhanceRequest& r) {
    const bool ownPlaying = r.slot != kNoSlot && !player_.isFinished(r.slot);
    if (r.type == 0) {
        if (r.slot == kNoSlot) {
            pending_ = r.name;
            pendingOptions_ = {0, 0, 0, 1, 1, 0};
        }
        return;
    }
    // Lip-sync requests choose nothing themselves; their motions come from gestureEvent.
    if (r.type == kLipSyncType || r.type == 1) return;
    // Types 58 to 60 ignore the timer, so their motions follow each other without a pause.
    const bool timed = !inRange(r.type, 58, 60);
    if (ownPlaying || (timed && r.timer > 0.0f)) return;
    const std::int32_t t = r.type;
    if (t == 2) return pickHabit(r);
    if (t == 3 || inRange(t, 25, 44)) return pickTalk(r);
    if (t == 4) return pickListening(r);
    if (t == 5) {
        const std::uint8_t row = weighted(table_.contact);
        // Type 5 has no kContext, so with an empty contact list this frees the request entirely.
        if (row == kNone) return removeRequest(&r, true);
        return setPending(row, {0, 0, 0, 1, 1, 0});
    }
    if (t == 10) return pickSadOrThinking(r, 4);
    if (t == 12) return pickSadOrThinking(r, 6);
    if (inRange(t, 6, 24)) return pickReaction(r);
    if (t == 45) {
        setPending(weighted(table_.look), defaultOptions());
        // Waits 3 to 6 seconds before the next look.
        r.timer = float(3 + (Gf::randomUint() & 3));
        return;
    }
    if (inRange(t, 46, 56)) return pickPair(r);
    if (t == 57) return pickSeated(r);
    if (inRange(t, 58, 60)) return pickSeatedActivity(r);
}

void EnhanceAnimationController::pickHabit(EnhanceRequest& r) {
    const std::int32_t kind = owner_->charaKind();
    Options o = defaultOptions();
    o.waitForIdlePose = kind == 0 ? 1 : 0;
    std::uint8_t row = kNone;
    if (kind == 0x8030 || kind == 0x8032 || kind == 0x8033) {
        row = kNone;
    } else if (kind == 0x8031) {
        const FixedName p = owner_->postureMotion();
        if (nameIs(p, "z_drink1"))
            row = weighted(table_.drinking);
        else if (nameIs(p, "z_cooking1"))
            row = uniform(table_.cooking), o.o4 = 1;
        else if (nameIs(p, "z_suwaru6"))
            row = weighted(table_.groundPose);
    } else if (kind != 0 && owner_->motionStateValue() == 2) {
        row = weighted(owner_->weatherCode() == 2 ? table_.runInRain : table_.run);
        o.o1 = 1;
    } else {
        const EnhanceList<27>& habits = kind == 0 ? table_.habit.standing : table_.habit.walking;
        // A row qualifies only if its mask has both the hour bit (0 to 23) and the environment bit
        // (24 to 28). At hour 14 in environment 2, bits 14 and 26 are needed. The clamps keep the
        // shifts inside those ranges.
        const std::uint32_t hourBit = 1u << std::clamp(owner_->worldHour(), 0, 23);
        const std::uint32_t envBit = 1u << (24 + std::clamp(owner_->environmentIndex(), 0, 4));
        std::uint8_t rows[27], weights[27];
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < habits.count; ++i) {
            const std::uint32_t mask = EnhanceMotionTable::row(habits.rows[i]).hourMask;
            if ((mask & hourBit) && (mask & envBit)) rows[n] = habits.rows[i], weights[n++] = habits.weights[i];
        }
        // Few candidates leave room for doing nothing.
        if (n >= 1 && n <= 5)
            while (n < 6) rows[n] = kNone, weights[n++] = 100;
        // Fewer than six candidates were padded with blank rows of weight 100. Two motions of
        // weight 50 with four blanks make a sum of 500, so a motion comes up one time in five.
        // With no candidate the sum is zero and the result is kNone.
        row = weightedDraw(rows, weights, n);
        std::int32_t count = 0;
        const std::int32_t posture = owner_->idlePosture(count);
        if (kind == 0 && (posture == 1 || posture == 2 || posture == 4 || posture == 5 || posture == 6 || posture == 8) &&
            count < 1)
            row = kNone;
    }
    setPending(row, o);
    // The wait is 5 to 12 seconds for the player and 4 to 8 for others. It is set even when no row
    // was drawn, which turns a blank draw into a real pause.
    if (!continuous()) r.timer = float(owner_->isPlayer() ? 5 + Gf::randomIndex(8) : 4 + Gf::randomIndex(5));
}

void EnhanceAnimationController::pickTalk(EnhanceRequest& r) {
    if (owner_->currentMotionId() == 1) {
        r.timer = 10.0f;
        return;
    }
    const std::int32_t kind = owner_->charaKind();
    Options o = defaultOptions();
    std::uint8_t row = kNone;
    // Count spaces out the motions specific to the talk type. After one of them it is 2 to 4, and
    // that many picks come from the posture group before the next: 3 gives three posture picks,
    // then the type's own again.
    if (r.count == 0) {
        if (inRange(kind, 0x8010, 0x8012) || inRange(kind, 0x8030, 0x8032)) {
            if (r.type == 44) row = actMotion();
        } else {
            row = talkOwnMotion(r.type);
        }
        if (r.type == 44) o.o4 = 1;
        if (row != kNone) r.count = std::uint8_t(2 + Gf::randomUint() % 3);
    }
    if (row == kNone) {
        // Options prepared for type 44 must not carry over to a posture motion, so they are reset.
        o = defaultOptions();
        row = postureGroupPick(o);
        --r.count;
    }
    setPending(row, o);
    r.timer = float(3 + Gf::randomUint() % 3);
}

void EnhanceAnimationController::pickListening(EnhanceRequest& r) {
    // The first draw is forced to 0, which is even, so listening opens with a posture motion.
    // After that, odd draws use the expression lists, about half of the time.
    const std::int32_t draw = r.count == 0 ? 0 : Gf::randomIndex(100);
    r.count = 1;
    Options o = defaultOptions();
    std::uint8_t row;
    if (draw & 1)
        row = uniform(walking() ? table_.expression.walking : table_.expression.standing);
    else
        row = postureGroupPick(o);
    setPending(row, o);
    r.timer = float(2 + Gf::randomUint() % 3);
}

// One draw from 0 to 99 decides both motion and wait. Even draws serve types 9 and 15 to 24 from
// their lists. Otherwise a multiple of 3 plays the fixed motion if its mask bit is set, and the
// rest use conversationPick. For type 8, a draw of 9 tries fixed motion 2, while 7 gives a
// conversation motion and a 2 second timer. The first draw is 0.
void EnhanceAnimationController::pickReaction(EnhanceRequest& r) {
    const std::int32_t t = r.type, k = t - 6;
    const std::int32_t draw = r.count == 0 ? 0 : Gf::randomIndex(100);
    r.count = 1;
    const Options o = defaultOptions();
    // While the owner's current motion id is 1, conversation motions are left out and the wait is
    // 5 to 10 seconds.
    if (owner_->currentMotionId() == 1) {
        setPending(t >= 15 && t <= 17 ? reactionList(t) : fixedMotion(k), o);
        r.timer = float(5 + draw % 6);
        return;
    }
    r.timer = float(3 + draw % 3);
    const std::uint8_t listed = (draw % 2 == 0) ? reactionList(t) : kNone;
    if ((draw % 2 == 0) && (inRange(t, 15, 24) || t == 9)) {
        setPending(listed, o);
        return;
    }
    const std::uint16_t mask = table_.fixedMask[walking() ? 1 : 0];
    // The limit on k keeps the shift within the 16 bit mask.
    if (draw % 3 == 0 && k <= 15 && (mask & (1u << k))) {
        setPending(fixedMotion(k), o);
        r.timer = 1.0f;
    } else {
        setPending(conversationPick(), o);
        r.timer = float(1 + draw % 3);
    }
}

void EnhanceAnimationController::pickSadOrThinking(EnhanceRequest& r, std::int32_t bit) {
    // Without this standing fixed motion nothing is picked and the timer stays as it is. Bit 4
    // belongs to type 10 and bit 6 to type 12, that is, the type minus 6.
    if (!(table_.fixedMask[0] & (1u << bit))) return;
    const std::int32_t b = Gf::randomIndex(3);
    r.timer = float(3 + b % 3);
    const bool first = r.count == 0;
    r.count = 1;
    // The first pick is from the matching list; later ones are so in one case out of three and use
    // conversation motions otherwise.
    if (first || b == 0)
        setPending(bit == 4 ? weighted(table_.sadness) : weighted(table_.thinking), defaultOptions());
    else
        setPending(conversationPick(), defaultOptions());
}

void EnhanceAnimationController::pickPair(EnhanceRequest& r) {
    const std::int32_t kind = owner_->charaKind();
    if (inRange(kind, 0x8010, 0x8034)) return;
    const std::uint8_t* pair = table_.pairs[r.type - 46];
    // Entry 0 serves kind 0 and is also the fallback for other kinds that have no entry 1. Type 48
    // reads pairs[2].
    std::uint8_t row = kind == 0 ? pair[0] : (pair[1] != kNone ? pair[1] : pair[0]);
    if (row == kNone) return removeRequest(&r, true);
    setPending(row, {1, 0, 0, 1, 1, 0});
}

void EnhanceAnimationController::pickSeated(EnhanceRequest& r) {
    if (table_.seated.empty()) return;
    const std::int32_t b = Gf::randomIndex(3);
    // One draw in three queues a motion and waits 3 seconds; the other two just wait 4 or 5.
    if (b == 0) {
        std::uint8_t row = kNone;
        if (inRange(owner_->charaKind(), 0x8030, 0x8033)) {
            const FixedName p = owner_->postureMotion();
            if (nameIs(p, "z_suwaru2") || nameIs(p, "z_suwaru3")) row = table_.seatedSpecial;
        } else {
            row = weighted(table_.seated);
        }
        setPending(row, {0, 1, 0, 1, 1, 0});
    }
    r.timer = float(3 + b);
}

// Runs in phases held in r.count: 0 plays the start row, for example 165 for type 59, 1 draws from
// the activity's list, and 2 is set by finishCurrentRequest, after which nothing more is picked
// here.
void EnhanceAnimationController::pickSeatedActivity(EnhanceRequest& r) {
    const std::int32_t a = r.type - 58;
    const bool empty = a == 0 ? table_.seatedEating.empty() : a == 1 ? table_.seatedReading.empty()
                                                                     : table_.seatedPraying.empty();
    const std::int32_t kind = owner_->charaKind();
    if (empty || !(kind == 0x8031 || kind == 0x8011 || owner_->mainStateIs17())) return;
    if (r.count == 2) return;  // winding down
    static constexpr std::uint8_t kStart[3] = {163, 165, 157};
    std::uint8_t row;
    if (r.count == 0) {
        row = kStart[a];
        r.count = 1;
    } else {
        row = a == 0 ? weighted(table_.seatedEating) : a == 1 ? weighted(table_.seatedReading)
                                                            : uniform(table_.seatedPraying);
    }
    setPending(row, {0, 1, 0, 1, 0, 0});
}

// Lip sync.

void EnhanceAnimationController::setRestrictedMode(bool on) { mode_ = on ? (mode_ | kRestricted) : (mode_ & ~kRestricted); }

void EnhanceAnimationController::setGestureSuppression(bool third, bool first, bool second) {
    // These bits are compared with each gesture cell's mask in gestureEvent, which drops a cell
    // sharing any bit with mode_.
    mode_ = (mode_ & ~kNoGestures) | (third ? 0x40u : 0u) | (first ? 0x10u : 0u) | (second ? 0x20u : 0u);
}

void EnhanceAnimationController::setLipSync(const FixedName& name, bool gestures, std::int32_t full) {
    // This call still sees the previous mode_, which decides whether it pushes a lip-sync request;
    // the new mode is written afterwards.
    setLipSyncData(name, false);
    if (!lineName_.isEmpty())
        mode_ = (gestures ? 0u : kNoGestures) | (full == 0 ? kRestricted : 0u);
    else
        mode_ = kNoGestures;
}

void EnhanceAnimationController::setLipSyncData(const FixedName& name, bool quiet) {
    if (name.isEmpty() || nameIs(name, "bt999hyzz1")) return;
    // The visitor does nothing, as only the return value of visitLipSync matters here: whether
    // data for the name can be visited.
    struct Probe final : LipSyncVisitor {
        void visit(const std::uint8_t*, std::uint32_t) override {}
    } probe;
    if (owner_->visitLipSync(name, probe)) {
        lineName_ = name;
        stream_.clear();
        elapsed_ = 0;
        damageReported_ = false;
        EnhanceRequest* cur = stack_[0];
        // A lip-sync request is pushed only over an empty stack or a habit, so it doesn't displace
        // other activities.
        if ((!cur || cur->type == 2) && (mode_ & kNoGestures) != kNoGestures) pushRequest(kLipSyncType, 215, false, 255);
        if (facial_) {
            facial_->lineName = name;
            facial_->controllerFlags &= ~FacialController::kNoLipSync;
            facial_->blinkTimer = 0;
        }
        return;
    }
    if (EnhanceRequest* cur = stack_[0]; cur && cur->type == kLipSyncType) removeRequest(cur, false);
    const bool facialMotion = facial_ && (facial_->controllerFlags & FacialController::kFacialMotion);
    if (!quiet && !facialMotion)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleActor, "リップシンクデータがない(%s)", name.c_str());
}

void EnhanceAnimationController::stopLipSync() {
    clearStream();
    mode_ |= kNoGestures;
}

// Ends the current line and resets everything tied to it. The request is removed without
// immediate, so a gesture in progress can play out. This can run from inside visitLipSync, when
// streamRecords reaches the end of the data.
void EnhanceAnimationController::clearStream() {
    if (EnhanceRequest* cur = stack_[0]; cur && cur->type == kLipSyncType) removeRequest(cur, false);
    lineName_ = FixedName{};
    stream_.clear();
    elapsed_ = 0;
    lastGesture_ = 0;
    if (facial_) {
        facial_->lineName = FixedName{};
        facial_->controllerFlags |= FacialController::kNoLipSync;
        facial_->blinkTimer = 0;
    }
}

void EnhanceAnimationController::streamLipSync(std::int32_t elapsedMs) {
    if (lineName_.isEmpty()) return;
    StreamVisitor visitor(*this);
    if (!owner_->visitLipSync(lineName_, visitor)) {
        clearStream();
        return;
    }
    // The visit may have ended the line and reset elapsed_, which must then stay at zero. Adding
    // the time after the visit lets records due at time 0 play in the first frame.
    if (!lineName_.isEmpty()) elapsed_ += elapsedMs;
}

void EnhanceAnimationController::streamRecords(const std::uint8_t* data, std::uint32_t size) {
    // The resource may have moved or changed since the last frame: a new place or size
    // restarts the stream at the elapsed time, checked against the new size.
    if (!stream_.matches(data, size)) stream_.start(data, size, elapsed_);
    LipSyncRecord record;
    // A long frame can make several records due, and all of them are handled in order.
    while (stream_.nextDue(elapsed_, record)) {
        for (std::uint32_t i = 0; i < record.count; ++i) {
            const std::uint8_t* e = record.events + 2 * i;
            // Events are byte pairs. The high bit of the first byte marks a mouth event, so 0x85
            // is mouth shape 5, while 0x03 is gesture code 3 with the second byte as its
            // parameter.
            if (e[0] & 0x80)
                mouthEvent(record, e);
            else
                gestureEvent(e[0], e[1]);
        }
    }
    if (stream_.damaged() && !damageReported_) {
        damageReported_ = true;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleActor, "lip-sync data %s ends in a damaged record at byte %u",
                         lineName_.c_str(), stream_.damagedAt());
    }
    // Kept after the error report, because clearStream wipes the line name and the stream position
    // the message uses.
    if (stream_.finished()) clearStream();
}

void EnhanceAnimationController::mouthEvent(const LipSyncRecord& record, const std::uint8_t* e) {
    if ((mode_ & kRestricted) || !facial_ || (facial_->controllerFlags & FacialController::kFacialMotion)) return;
    facial_->mouthShape = e[0] & 0x7F;
    facial_->nextMouthShape = stream_.nextMouthShape(record);
    // Times in the data count in steps of 10 ms. At elapsed 1230, a record with time 120 is
    // already 30 ms into its shape, and a length byte of 15 lasts 150 ms, so a late frame joins
    // the shape midway.
    facial_->shapeElapsed = elapsed_ - std::int32_t(record.time) * 10;
    facial_->shapeDuration = std::int32_t(e[1]) * 10;
    if (stream_.mouthFlag()) facial_->controllerFlags |= FacialController::kTwoPhase;
}

void EnhanceAnimationController::gestureEvent(std::uint8_t c, std::uint8_t p) {
    EnhanceRequest* cur = stack_[0];
    // True when the lip-sync request is on top and its own motion has ended or not begun, so a new
    // gesture would not cut one off.
    const bool speaking = cur && cur->type == kLipSyncType && (cur->slot == kNoSlot || player_.isFinished(cur->slot));
    // The blink code depends on the mode: 1 when restricted, 6 otherwise. Restricted mode lets
    // only code 0 through, and only while speaking is true; the normal mode applies that condition
    // to codes from 7 up.
    if (mode_ & kRestricted) {
        if (c == 1) {
            if (facial_) facial_->startBlink();
            return;
        }
        if (!(c == 0 && speaking)) return;
    } else {
        if (c == 6) {
            if (facial_) facial_->startBlink();
            return;
        }
        if (c >= 7 && !speaking) return;
    }
    // Codes come straight from the data, so they are bounded before they index the gesture table.
    if (c >= 12 || p >= 5) return;
    const EnhanceGestureCell& cell = table_.gestures[c][p];
    if (cell.row == kNone || (cell.mask & mode_)) return;
    const std::int32_t kind = owner_->charaKind();
    if (inRange(kind, 0x8010, 0x8012) || kind == 0x8034) {
        static constexpr const char* kSeated[] = {"w_st_eat1_0",   "w_st_eat1_1",   "w_st_eat1_1a", "w_st_eat1_1b",
                                                  "w_st_eat1_2",   "w_st_book1_0",  "w_st_book1_1", "w_st_book1_1a",
                                                  "w_st_book1_1b", "w_st_book1_2",  "w_st_inoru1_0", "w_st_inoru1_1",
                                                  "w_st_inoru1_2"};
        for (const char* n : kSeated)
            if (owner_->isPlayingAction(FixedName::fromText(n))) return;
    }
    bool none = false;
    std::int32_t group = fixedGroup(none, nullptr);
    std::uint8_t row = kNone;
    if (!none) {
        if (c != 0) {
            if (group < 0) {
                group = idleGroup();
                if (table_.groups[group].empty()) group = 0;
            }
            // Shifts a gesture row into the same place of the posture's group of four: row 11 in
            // group 2 becomes 9 + 8 + 2 = 19. Only rows 9 to 12 can be shifted, and that test runs
            // before has is indexed.
            const std::int32_t candidate = 9 + 4 * group + (cell.row - 9);
            if (cell.row >= 9 && cell.row <= 12 && table_.has[candidate]) row = std::uint8_t(candidate);
        } else if (group < 0) {
            row = cell.row;
        }
    }
    const std::uint32_t event = std::uint32_t(c) << 8 | p;
    if (row == kNone) {
        // An event without a usable row is merged into the upper half, while an accepted one
        // overwrites the whole word. Code 3 with parameter 2 is 0x0302.
        lastGesture_ |= event << 16;
        return;
    }
    setPending(row, {std::uint8_t(kind == 0 ? 1 : 0), 1, 0, 1, 1, 0});
    lastGesture_ = event;
}

// Slots by name.

namespace {
// An empty name matches every slot that has a layer. Otherwise either the slot's name or the
// layer's motion name may match; the latter must have at least 4 characters and is compared over
// the first 15 only.
bool slotMatches(const PartialMotionSlot& s, const FixedName& name) {
    if (!s.layer) return false;
    if (name.isEmpty() || s.name == name) return true;
    const FixedName motion = s.layer->motionName();
    return std::strlen(motion.c_str()) >= 4 && std::strncmp(motion.chars, name.chars, 15) == 0;
}
}  // namespace

void EnhanceAnimationController::stopPartialMotionsByName(const FixedName& name) {
    for (std::int32_t i = 0; i < PartialMotionPlayer::kSlots; ++i)
        if (slotMatches(player_.slot(i), name)) player_.releaseSlot(std::uint8_t(i));
}

bool EnhanceAnimationController::isPartialMotionPlayingByName(const FixedName& name) const {
    for (std::int32_t i = 0; i < PartialMotionPlayer::kSlots; ++i)
        if (slotMatches(player_.slot(i), name)) return true;
    return false;
}

void EnhanceAnimationController::updateFacial(std::int64_t ticks) {
    if (facial_) facial_->update(ticks);
}

void EnhanceAnimationController::applyFacial(std::int64_t ticks) {
    if (facial_) facial_->apply(ticks);
}

}  // namespace vireo::animation
