// A battle character's special movement: a slot of kind 0 (none), 1 or 2 holding the control
// of that kind, which moves the character each update and answers what its turn requests see.
// The two kinds' controls are not made yet: a slot of kind 1 or 2 runs without a control (its
// owner still does not turn) and says so once.
#pragma once
#include <cstdint>
#include <memory>

namespace vireo::battle {

class BattleChara;

class BattleCharaExMoveControl {
public:
    virtual ~BattleCharaExMoveControl() = default;
    // One update of the owner by the character's scaled milliseconds.
    virtual void update(BattleChara& owner, std::int32_t ms) = 0;
    // What a turn request answers while the movement runs.
    virtual std::uint32_t query() const = 0;
};

// The control of a kind: null for kind 0 and, until they are made, for kinds 1 and 2.
std::unique_ptr<BattleCharaExMoveControl> makeExMoveControl(std::int32_t kind);

struct BattleCharaExMoveSlot {
    BattleChara* owner = nullptr;
    std::int32_t kind = 0;
    std::unique_ptr<BattleCharaExMoveControl> control;

    // A new kind deletes the old control and takes the given one; the same kind keeps its own.
    void setKind(std::int32_t newKind, std::unique_ptr<BattleCharaExMoveControl> newControl);
    bool running() const { return kind != 0; }
    void update(std::int32_t ms) {
        if (control != nullptr && owner != nullptr) control->update(*owner, ms);
    }
    std::uint32_t value() const { return control != nullptr ? control->query() : 0; }
};

}  // namespace vireo::battle
