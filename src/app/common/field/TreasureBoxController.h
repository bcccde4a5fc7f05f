// Treasure boxes of the field: their tuning from resident sheet 16, the record of the box
// nearest to the heroine (shared with the field object manager's update under its own lock),
// the list of guarded boxes, and the hover and rise arithmetic of a box.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
}

namespace vireo::field {

using TreasureBoxInstance = ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject;

struct TreasureBoxTuning {
    float fall = 0.2f;     // "fld_trb_fall": clock time added for the sink after opening
    float height = 1.0f;   // "fld_trb_height": the bobbing amplitude
    float aheight = 0.8f;  // "fld_trb_aheight": how far above the opener the box stops rising
    // Lock sounds and idle chimes by model: 0 "f066", 1 "f468", 2 any other.
    FixedName lockSound[3];
    FixedName idleSound[3];
};

// The guardian AI's side of a guarded box (the box tells it 1 when reset to hover, 0 when
// sinking).
class IGuardianTreasure {
public:
    virtual ~IGuardianTreasure() = default;
    virtual void onGuardedBoxEvent(std::int32_t value) = 0;
};

// The field AI that watches the nearest guarded box; absent until the field AI sets one.
class IGuardedBoxAi {
public:
    virtual ~IGuardedBoxAi() = default;
    virtual void setNearestTreasureBox(TreasureBoxInstance* instance) = 0;
};

// What one frame of a box's motion leaves to its actor and sounds.
struct TreasureBoxFrame {
    float heightChannel = 0.0f;  // the actor's height channel: the hover offset x the bob weight
    float height = 0.0f;         // the height the box's matrix is set with
    bool chime = false;          // a swing zero crossing: ring the chime slot of chimeRing()
    bool stopSounds = false;     // the stop-sounds request was taken: stop the chimes and the lock
};

class TreasureBoxController {
public:
    static constexpr std::uint32_t kGuardedBit = 1u << 9;
    static constexpr std::uint32_t kStopSoundsBit = 1u << 0;
    static constexpr std::uint32_t kEaseHeightBit = 1u << 1;
    static constexpr std::uint32_t kOpenedBit = 1u << 2;
    enum FallState : std::int32_t { kHovering = 0, kRising = 1, kSinking = 2 };
    TreasureBoxController() = default;
    ~TreasureBoxController();
    TreasureBoxController(const TreasureBoxController&) = delete;
    TreasureBoxController& operator=(const TreasureBoxController&) = delete;

    // Appends the box to the guarded list with its guardian; nothing when already in it.
    void joinGuardedList(IGuardianTreasure* guardian);
    // Unlinks the box from the guarded list; nothing when not in it.
    void leaveGuardedList();
    bool isGuarded() const { return (flags_ & kGuardedBit) != 0; }
    IGuardianTreasure* guardian() const { return guardian_; }
    std::uint32_t flags() const { return flags_; }

    // The box's state part of an event (0 reset, 1 opened, 2 sink, 4 and 5 the guardian's
    // forms): opener is the opener's scene object and openerHeight its position's height plus
    // the scene's offset for it (event 1 only).
    void applyEvent(std::int32_t event, std::int32_t opener = -1, float openerHeight = 0.0f);
    // One frame of motion: the actor's time step advances the box clock, frameStep is the
    // scene's frame time in ms x 0.032; while rising, a live opener's height moves the target.
    TreasureBoxFrame stepMotion(float timeStep, float frameStep, bool openerLive = false, float openerHeight = 0.0f);
    // The chime slot to ring now; the ring moves on to the next of the three.
    std::int32_t takeChimeSlot();
    void setBaseHeight(float base) { base_ = target_ = current_ = base; }
    void setClock(float clock) { clock_ = clock; }
    std::int32_t fallState() const { return fall_; }
    std::int32_t opener() const { return opener_; }
    float targetHeight() const { return target_; }
    float currentHeight() const { return current_; }
    float clock() const { return clock_; }
    float clockLimit() const { return limit_; }
    float bobWeight() const { return bob_; }
    std::int32_t chimeRing() const { return ring_; }

private:
    friend struct GuardedTreasureBoxes;
    TreasureBoxController* next_ = nullptr;
    TreasureBoxController* prev_ = nullptr;
    IGuardianTreasure* guardian_ = nullptr;
    std::uint32_t flags_ = 0;
    std::int32_t fall_ = kHovering;
    std::int32_t opener_ = -1;
    std::int32_t phase_ = 0;
    std::int32_t ring_ = 0;
    float base_ = 0.0f, target_ = 0.0f, current_ = 0.0f, hover_ = 0.0f, bob_ = 0.0f;
    float clock_ = 0.0f, limit_ = 0.0f;
    std::uint32_t swing_ = 0, previousSwing_ = 0;
};

struct GuardedTreasureBoxes {
    TreasureBoxController* head = nullptr;
    TreasureBoxController* tail = nullptr;
    std::int32_t count = 0;
};

const TreasureBoxTuning& treasureBoxTuning();
// Reads the tuning entries (an absent entry keeps its value; without the sheet nothing is read,
// logged once), empties the guarded list and clears the nearest box.
void loadTreasureBoxParameters();
const GuardedTreasureBoxes& guardedTreasureBoxes();

// 0 for model "f066", 1 for "f468", 2 for any other model.
std::int32_t treasureBoxModelKind(const FixedName& model);
// The hover offset of a swing value: (sin(((swing & 2047) / 2048 x 2 - 1) pi) + 1) x height / 2.
float treasureBoxHoverOffset(std::uint32_t swing, float height);
// The height a box rises to over an opener standing at openerHeight (its position's height
// plus the scene's offset for it): openerHeight + aheight, at least base; an excess e over
// base + aheight is compressed to easeCosineOut(e / 2).
float treasureBoxTargetHeight(float base, float openerHeight, float aheight);
// The eased progress of a box towards its clock's limit: p = (limit - clock) x rate clamped to
// 0..1 (1 once the clock reaches the limit), eased as (1 - cos(pi p)) / 2.
float treasureBoxEasedProgress(float limit, float clock, float rate);

// Offers a box's distance to the heroine: a positive distance below the recorded one makes the
// box the nearest. Thread-safe.
void offerNearestTreasureBox(TreasureBoxInstance* instance, float distance);
// Once a frame: hands the nearest box to the guarded-box AI when there is one, then resets the
// distance to 10,000 and the box to none.
void updateNearestTreasureBox();
void setGuardedBoxAi(IGuardedBoxAi* ai);
// The recorded nearest box and its distance.
TreasureBoxInstance* nearestTreasureBox(float* distance = nullptr);

// The script hook that drops the field camera's look-at requests of the boxes ("find_act" and
// "find_tre"); without the camera controller nothing is done (logged once).
void clearTreasureLookAt();

}  // namespace vireo::field
