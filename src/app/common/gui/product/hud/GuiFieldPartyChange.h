// The field's party change notice "#FldPChange": under a title, the members who leave and then
// the members who join, each row with the caption, the member's name, battle role and face.
// The rows come in and go out in a fixed sequence over the display time; the notice then
// closes and destroys itself. It takes no input and is never focused.
//
// A member list is the caller's array of 12-byte entries: the character id (int) at 0, the
// role (signed byte) at 4, the rest not read. Ids 0 and 17 are no member; their rows stay
// empty. Resources stamped 2009061000 or earlier have no such rows: the notice then only
// closes on its first active frame.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiBattleFaceIcon;
class GuiPanel;

class GuiFieldPartyChange : public GuiProduct {
public:
    static constexpr std::int32_t kAccessor = 47;
    static constexpr std::int32_t kMaxMembers = 7;
    static constexpr std::int32_t kEntryBytes = 12;
    static constexpr std::int32_t kRowStamp = 2009061000;

    GuiFieldPartyChange();
    ~GuiFieldPartyChange() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }

    // The lists hold count entries each (at most kMaxMembers: the caller checks); time in ms.
    void build(const void* joining, std::int32_t joiningCount, const void* leaving, std::int32_t leavingCount,
               std::int32_t displayMs);
    // Active at once: no opening animation, no input.
    void open(bool immediate, bool withInput) override;
    void updateActive(float ms) override;

    std::int32_t phase() const { return phase_; }
    float displayTime() const { return displayTime_; }
    GuiActionObject* title() const { return title_; }
    GuiPanel* leavingPanel() const { return panels_[kLeaving]; }
    GuiPanel* joiningPanel() const { return panels_[kJoining]; }
    // Row k of a list (0 leaving, 1 joining); null for a skipped member or past the list.
    GuiActionObject* row(std::int32_t list, std::int32_t k) const;
    GuiBattleFaceIcon* face(std::int32_t list, std::int32_t k) const;
    const GuiString& name(std::int32_t list, std::int32_t k) const { return names_[list & 1][k]; }

    // A role's text id and its two label colours (0xAARRGGBB); any role outside 0-5 has the
    // empty text in grey.
    struct Role {
        const char* text;
        std::uint32_t first, second;
    };
    static const Role& roleOf(std::int32_t role);
    static float framesToMilliseconds(std::int32_t frames) { return float(frames) / 60.0f * 1000.0f; }
    // The new component takes the old one's place among its siblings; the old one is destroyed.
    static void replaceComponent(GuiActionObject* old, GuiActionObject* replacement);

private:
    enum List : std::int32_t { kLeaving = 0, kJoining = 1 };
    void buildList(std::int32_t list, const std::uint8_t* entries, std::int32_t count);
    // Row k of the list gets the action's time -20 k frames, so each starts a third of a second after the last.
    void staggerRows(std::int32_t list, std::uint32_t action);
    void startList(std::int32_t list, std::uint32_t stop, std::uint32_t play);

    float elapsed_ = 0.0f;
    float displayTime_ = 0.0f;
    GuiString names_[2][kMaxMembers];
    GuiActionObject* rows_[2][kMaxMembers] = {};
    GuiBattleFaceIcon* faces_[2][kMaxMembers] = {};
    GuiActionObject* title_ = nullptr;
    GuiPanel* panels_[2] = {};
    std::int32_t phase_ = 0;
    bool noLeaving_ = false;
    bool noJoining_ = false;
    bool rowsBuilt_ = false;  // a resource newer than kRowStamp
};

}  // namespace vireo::gui
