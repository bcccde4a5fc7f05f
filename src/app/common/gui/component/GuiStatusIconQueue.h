// The row of status-effect icons of one battle character in the battle windows. Changes
// arrive as commands from the battle and play one at a time: a new icon slides in from the
// right and plays "in", a replaced icon plays "overwrite" and moves to the row's end, a
// removed one fades out, a dispelled one plays the dispel, icons about to expire blink.
// Icons sit in 30-pixel slots and glide to them. Icon parts are part 988 (and 1004 for the
// dispel) of "gr_btlparts01"; the characters are read through the battle values the game
// installs (gui::api::setBattleValueSource), without which no icon blinks.
// GUI thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace vireo::gui {

class GuiStatusIconQueue;

// A status change as the battle reports it, copied field by field (our own layout).
struct GuiStatusEffectRecord {
    FixedName newEffect{};    // empty: none
    FixedName oldEffect{};    // empty: none
    std::uint16_t flags = 0;  // bit 0: a positive effect
    std::int16_t kind = 0;
};

// A character's current effect, as setStatusEffects takes them from the battle (32 bytes).
struct GuiStatusEffectEntry {
    FixedName effect{};
    std::uint32_t words[2] = {};  // not read here
    std::uint32_t flags = 0;      // bit 0: a positive effect
    std::uint32_t spare = 0;
};
static_assert(sizeof(GuiStatusEffectEntry) == 32);

class GuiStatusIcon : public GuiObject {
public:
    enum State : std::int32_t {
        kNone = 0,
        kAppear = 1,
        kVanish = 2,
        kOverwrite = 3,
        kBoost = 4,
        kDispel = 5,
        kStopBlink = 6
    };
    static constexpr std::uint16_t kPositive = 0x1, kFinished = 0x2;

    GuiStatusIcon(GuiStatusIconQueue* queue, GuiActionObject* part) : queue(queue), part(part) {}
    // Sets the effect and its picture on the part.
    void setEffect(const FixedName& id, bool positive);
    void markFinished() {
        iconFlags |= kFinished;
        ++step;
    }
    bool finished() const { return (iconFlags & kFinished) != 0; }
    // Enters a new state at step 0, not finished.
    void enter(std::int32_t s) {
        state = s;
        step = 0;
        iconFlags &= std::uint16_t(~kFinished);
    }

    GuiStatusIconQueue* queue;
    GuiActionObject* part;  // the icon's parts, owned while the icon lives
    FixedName effectId{};
    std::int32_t state = kNone;
    std::uint16_t step = 0;
    std::uint16_t iconFlags = 0;
    float targetX = 0.0f;
    GuiActionObject* attached = nullptr;  // the boost or dispel part under `part`, or null
};

class GuiStatusEffectCommand : public GuiObject {
public:
    explicit GuiStatusEffectCommand(const GuiStatusEffectRecord& r) : record(r) {}
    GuiStatusEffectRecord record;
    GuiStatusIcon* createdIcon = nullptr;
    GuiStatusIcon* matchedIcon = nullptr;
};

namespace util {
// The icon picture of an effect on a part 988: its frame cell and icon cell. An unknown
// effect or an icon number past the type limit is reported; false then.
bool setStatusIconPicture(GuiActionObject* part, const FixedName& effectId, bool positive);
}  // namespace util

class GuiStatusIconQueue : public GuiComponent {
public:
    GuiStatusIconQueue* asStatusIconQueue() override { return this; }
    static constexpr std::int32_t kIconPart = 988, kDispelPart = 1004, kResourceSlot = 19;
    static constexpr std::int32_t kOldestStamp = 2009041600;
    static constexpr float kSlotWidth = 30.0f, kGlideSpeed = 0.24f;
    static constexpr std::int32_t kInstancesPerSlot = 8;

    GuiStatusIconQueue(std::int32_t ownerValue, std::int32_t memberIndex);
    ~GuiStatusIconQueue() override;

    void pushCommand(const GuiStatusEffectRecord& record);
    // The character's effects shown at once (nothing plays); charaHandle -1: none.
    void setStatusEffects(std::int32_t count, const GuiStatusEffectEntry* entries, std::int32_t charaHandle);
    // mode 9: the shown icon vanishes; any other mode destroys it at once. Whether one was found.
    bool removeIcon(const FixedName& effectId, std::int32_t mode);
    void update(float ms) override;

    const std::vector<GuiStatusIcon*>& shown() const { return shown_; }
    const std::vector<GuiStatusIcon*>& incoming() const { return incoming_; }
    std::size_t waitingCommands() const { return commands_.size(); }
    const GuiStatusEffectCommand* current() const { return current_; }
    GuiFrame* iconFrame() const { return iconFrame_; }

    std::int32_t ownerValue;
    std::int32_t memberIndex;
    std::int32_t charaHandle = -1;

private:
    GuiActionObject* makePart(std::int32_t id) const;
    void destroyIcon(GuiStatusIcon* icon);
    void destroyAll();
    void startCommand();
    void stepIcon(GuiStatusIcon& icon, float dt, std::int32_t instance);
    void blinkAndGlide(GuiStatusIcon& icon, float dt, std::int32_t instance);
    void retarget();
    void settle(GuiStatusIcon* icon);
    void drawDebugOverlay() const;
    std::int32_t characterHandle() const;

    std::deque<GuiStatusEffectCommand*> commands_;
    std::vector<GuiStatusIcon*> shown_;
    std::vector<GuiStatusIcon*> spare_;
    std::vector<GuiStatusIcon*> incoming_;
    GuiStatusEffectCommand* current_ = nullptr;
    GuiFrame* iconFrame_ = nullptr;
    GuiFrame* secondFrame_ = nullptr;
};

}  // namespace vireo::gui
