/*
 * Keeps the tuning, the linked list of guarded boxes and the nearest-box record in file-level
 * variables, and moves single boxes. applyEvent puts a box into one of three fall states and
 * raises requests that stepMotion takes up on the next frame, when it turns the box clock into
 * hover, height and chimes. Boxes offer their distances during a frame; updateNearestTreasureBox
 * hands on the closest and starts the next round. loadTreasureBoxParameters clears the list and
 * the record before it looks for the sheet, so both are reset even when no tuning can be read.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/TreasureBoxController.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vireo::field {
namespace {
constexpr std::int32_t kResidentSheet = 16;
// Also the cutoff: an offer of 10,000 or more is never below it and so is never recorded.
constexpr float kNoNearest = 10000.0f;
constexpr float kRiseSpan = 2.0f;

TreasureBoxTuning gTuning;
GuardedTreasureBoxes gGuarded;
std::atomic<bool> gNoSheetLogged{false};
std::atomic<bool> gNoCameraLogged{false};

// The nearest box, written by the boxes on the scene thread and read and reset by the field
// object manager's update: one lock for the pair.
struct Nearest {
    TreasureBoxInstance* instance = nullptr;
    float distance = kNoNearest;
    IGuardedBoxAi* ai = nullptr;
};
Nearest gNearest;

// The lock is created on first use, and the language makes that initialisation run once even when
// two threads arrive together.
ThreadUtil::MutexEx* nearestLock() {
    static ThreadUtil::MutexEx* record = ThreadUtil::createLockRecord("TreasureBoxNearest");
    return record;
}

// Leaves the target as it is when the entry is absent or shorter than one word, so a reload keeps
// the value loaded before, not necessarily the built-in one.
void readFloat(const ds::Datasheet* sheet, const char* name, float* out) {
    std::uint32_t size = 0;
    const std::uint8_t* row = sheet->body().findRow(FixedName::fromText(name), &size);
    if (row == nullptr || size < 4) return;
    *out = std::bit_cast<float>(ds::readRecordWord(row, 0));
}

// A sound key is the text of the entry's resource-name column (its third word).
void readKey(const ds::Datasheet* sheet, const char* name, FixedName* out) {
    std::uint32_t size = 0;
    const std::uint8_t* row = sheet->body().findRow(FixedName::fromText(name), &size);
    // The third word occupies bytes 8 to 11, so a shorter row cannot hold it and the key stays
    // unchanged. A row whose text is null does change it, to the key of an empty text.
    if (row == nullptr || size < 12) return;
    const char* text = sheet->text(ds::readRecordWord(row, 2));
    *out = FixedName::fromText(text != nullptr ? text : "");
}
}  // namespace

// The list holds raw pointers, so a box must unlink itself before its memory goes.
TreasureBoxController::~TreasureBoxController() { leaveGuardedList(); }

// Adds at the tail, so the list runs in joining order. A box already in the list keeps its first
// guardian; to change it, the box has to leave and join again.
void TreasureBoxController::joinGuardedList(IGuardianTreasure* guardian) {
    if (isGuarded()) return;
    guardian_ = guardian;
    next_ = nullptr;
    prev_ = gGuarded.tail;
    if (gGuarded.tail != nullptr)
        gGuarded.tail->next_ = this;
    else
        gGuarded.head = this;
    gGuarded.tail = this;
    ++gGuarded.count;
    flags_ |= kGuardedBit;
}

// A missing neighbour means the box is at that end of the list, so head or tail moves instead.
// Removing the only box sets both to null.
void TreasureBoxController::leaveGuardedList() {
    if (!isGuarded()) return;
    if (prev_ != nullptr)
        prev_->next_ = next_;
    else
        gGuarded.head = next_;
    if (next_ != nullptr)
        next_->prev_ = prev_;
    else
        gGuarded.tail = prev_;
    next_ = prev_ = nullptr;
    guardian_ = nullptr;
    --gGuarded.count;
    flags_ &= ~kGuardedBit;
}

void TreasureBoxController::applyEvent(std::int32_t event, std::int32_t opener, float openerHeight) {
    // Every event first sends the target back to the base height; only event 1 then raises it.
    target_ = base_;
    switch (event) {
    case 0:
        flags_ |= kStopSoundsBit | kEaseHeightBit;
        phase_ = 0;
        fall_ = kHovering;
        break;
    case 1:
        opener_ = opener;
        target_ = treasureBoxTargetHeight(base_, openerHeight, gTuning.aheight);
        fall_ = kRising;
        break;
    case 4:
        if (isGuarded() && guardian_ != nullptr) guardian_->onGuardedBoxEvent(1);
        flags_ |= kStopSoundsBit | kEaseHeightBit;
        phase_ = 0;
        fall_ = kHovering;
        break;
    // The guardian hears 0 first, then the box sinks exactly as for event 2.
    case 5:
        if (isGuarded() && guardian_ != nullptr) guardian_->onGuardedBoxEvent(0);
        [[fallthrough]];
    case 2:
        flags_ |= kStopSoundsBit | kOpenedBit;
        limit_ = clock_ + gTuning.fall;
        fall_ = kSinking;
        opener_ = -1;
        break;
    default:
        break;
    }
    previousSwing_ = swing_;
}

namespace {
float swingCosine(std::uint32_t swing) {
    return std::cos((static_cast<float>(swing & 2047u) / 2048.0f * 2.0f - 1.0f) * std::numbers::pi_v<float>);
}
}  // namespace

// The swing is taken from the clock before the clock advances, so a frame shows the position the
// previous step ended on. The order inside matters too: the height channel uses the bob weight
// from before this frame's change.
TreasureBoxFrame TreasureBoxController::stepMotion(float timeStep, float frameStep, bool openerLive,
                                                   float openerHeight) {
    TreasureBoxFrame frame;
    swing_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(clock_));
    // A negative step counts as zero, so the box clock never runs backwards here.
    clock_ += std::fmax(timeStep, 0.0f);
    hover_ = treasureBoxHoverOffset(swing_, gTuning.height);
    if (fall_ == kRising || fall_ == kSinking) {
        if (fall_ == kRising && openerLive) target_ = treasureBoxTargetHeight(base_, openerHeight, gTuning.aheight);
        frame.heightChannel = hover_ * bob_;
        // The hover fades out while the box rises or sinks and fades back in while it hovers. A
        // full change takes frame steps adding up to 15, for example 15 calls with frameStep 1.
        bob_ = std::fmax(bob_ - frameStep / 15.0f, 0.0f);
        const float eased = treasureBoxEasedProgress(limit_, clock_, fall_ == kRising ? 0.002f : 0.000333f);
        current_ = base_ + (target_ - base_) * eased;
    } else {
        frame.heightChannel = hover_ * bob_;
        bob_ = std::fmin(bob_ + frameStep / 15.0f, 1.0f);
        if ((flags_ & kEaseHeightBit) != 0) {
            // Closes a tenth of the gap per call, whatever the frame step. From 1.0 away the gap
            // is about 0.098 after 22 calls; the request then ends and the height stays there
            // without a final snap.
            current_ += (base_ - current_) * 0.1f;
            if (std::fabs(current_ - base_) < 0.1f) flags_ &= ~kEaseHeightBit;
        }
        const float now = swingCosine(swing_);
        const float before = swingCosine(previousSwing_);
        // The cosine changes sign where the hover turns, at swing 512 (lowest) and 1536 (highest),
        // so a box chimes twice per 2048 units of swing. A step from 500 to 520 passes 512 and
        // chimes.
        frame.chime = now == 0.0f || (now < 0.0f) != (before < 0.0f);
    }
    frame.height = current_;
    // The request is cleared as it is reported, so one event stops the sounds in one frame only.
    if ((flags_ & kStopSoundsBit) != 0) {
        frame.stopSounds = true;
        flags_ &= ~kStopSoundsBit;
    }
    previousSwing_ = swing_;
    return frame;
}

// Answers 0, 1, 2, 0 and so on, so the slot rung longest ago is the next to be used.
std::int32_t TreasureBoxController::takeChimeSlot() {
    const std::int32_t slot = ring_;
    ring_ = (ring_ + 1) % 3;
    return slot;
}

const TreasureBoxTuning& treasureBoxTuning() { return gTuning; }
const GuardedTreasureBoxes& guardedTreasureBoxes() { return gGuarded; }

void loadTreasureBoxParameters() {
    // The list is emptied box by box so that no box keeps links into a list that is gone.
    while (gGuarded.head != nullptr) gGuarded.head->leaveGuardedList();
    {
        // Only the box and its distance are reset; the AI set by setGuardedBoxAi stays in place
        // across a reload.
        ThreadUtil::MutexExLock guard(nearestLock());
        gNearest.instance = nullptr;
        gNearest.distance = kNoNearest;
    }
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const ds::Datasheet* sheet = hooks.residentSheet ? hooks.residentSheet(kResidentSheet) : nullptr;
    if (sheet == nullptr || !sheet->hasBody()) {
        // exchange answers the old value, so only the first caller prints.
        if (!gNoSheetLogged.exchange(true)) debugPrintf("[TreasureBox] no resident sheet 16: built-in tuning kept\n");
        return;
    }
    readFloat(sheet, "fld_trb_fall", &gTuning.fall);
    readFloat(sheet, "fld_trb_height", &gTuning.height);
    readFloat(sheet, "fld_trb_aheight", &gTuning.aheight);
    readKey(sheet, "fld_trs_se_lock", &gTuning.lockSound[0]);
    readKey(sheet, "fld_trs_se_loc2", &gTuning.lockSound[1]);
    readKey(sheet, "fld_trs_se_loc3", &gTuning.lockSound[2]);
    readKey(sheet, "fld_trs_se_idle", &gTuning.idleSound[0]);
    readKey(sheet, "fld_trs_se_idl2", &gTuning.idleSound[1]);
    readKey(sheet, "fld_trs_se_idl3", &gTuning.idleSound[2]);
}

std::int32_t treasureBoxModelKind(const FixedName& model) {
    if (model == FixedName::fromText("f066")) return 0;
    if (model == FixedName::fromText("f468")) return 1;
    return 2;
}

// With height 1, swing 512 gives 0, 1024 gives 0.5 and 1536 gives 1. The offset is never negative
// for a positive height, so the hover only lifts the box.
float treasureBoxHoverOffset(std::uint32_t swing, float height) {
    const float angle = (static_cast<float>(swing & 2047u) / 2048.0f * 2.0f - 1.0f) * std::numbers::pi_v<float>;
    return (std::sin(angle) + 1.0f) * height * 0.5f;
}

// With base 0 and aheight 0.8, an opener at -0.5 gives 0.3 and one at -2 gives the base, 0. An
// opener at 1 asks for 1.8, which is 1.0 over the ceiling of 0.8, so the result is 0.8 +
// easeCosineOut(0.5).
float treasureBoxTargetHeight(float base, float openerHeight, float aheight) {
    float target = std::fmax(openerHeight + aheight, base);
    const float ceiling = base + aheight;
    if (target > ceiling) target = ceiling + Gf::easeCosineOut((target - ceiling) / kRiseSpan);
    return target;
}

float treasureBoxEasedProgress(float limit, float clock, float rate) {
    float p = clock >= limit ? 1.0f : (limit - clock) * rate;
    p = std::fmin(std::fmax(p, 0.0f), 1.0f);
    return (1.0f - std::cos(std::numbers::pi_v<float> * p)) * 0.5f;
}

void offerNearestTreasureBox(TreasureBoxInstance* instance, float distance) {
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones.
    if (!(distance > 0.0f)) return;
    ThreadUtil::MutexExLock guard(nearestLock());
    // Strictly less, so of two boxes at the same distance the one offered first stays.
    if (distance < gNearest.distance) {
        gNearest.distance = distance;
        gNearest.instance = instance;
    }
}

void updateNearestTreasureBox() {
    ThreadUtil::MutexExLock guard(nearestLock());
    // The AI is told every time, with null when no box was offered since the last call. It runs
    // with the lock held, so it must not wait for a thread that needs this lock.
    if (gNearest.ai != nullptr) gNearest.ai->setNearestTreasureBox(gNearest.instance);
    gNearest.distance = kNoNearest;
    gNearest.instance = nullptr;
}

// Taking the lock keeps the pointer from changing while another thread's update is calling the AI.
// The pointer is not owned: set null or another AI before the old one is destroyed.
void setGuardedBoxAi(IGuardedBoxAi* ai) {
    ThreadUtil::MutexExLock guard(nearestLock());
    gNearest.ai = ai;
}

// Both values are read under one lock, so the distance belongs to the box returned.
TreasureBoxInstance* nearestTreasureBox(float* distance) {
    ThreadUtil::MutexExLock guard(nearestLock());
    if (distance != nullptr) *distance = gNearest.distance;
    return gNearest.instance;
}

void clearTreasureLookAt() {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (camera == nullptr) {
        if (!gNoCameraLogged.exchange(true)) debugPrintf("[TreasureBox] no field camera: look-at requests not cleared\n");
        return;
    }
    camera->removeLookAtRequest(FixedName::fromText("find_act"));
    camera->removeLookAtRequest(FixedName::fromText("find_tre"));
}

}  // namespace vireo::field
