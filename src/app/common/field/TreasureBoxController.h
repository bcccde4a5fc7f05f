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

class TreasureBoxController {
public:
    static constexpr std::uint32_t kGuardedBit = 1u << 9;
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

private:
    friend struct GuardedTreasureBoxes;
    TreasureBoxController* next_ = nullptr;
    TreasureBoxController* prev_ = nullptr;
    IGuardianTreasure* guardian_ = nullptr;
    std::uint32_t flags_ = 0;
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
