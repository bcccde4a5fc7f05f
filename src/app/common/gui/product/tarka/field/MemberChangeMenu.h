// The notice "#MemberChange" that a companion joined (kind 0) or left (kind 1) the party: a
// frame with a caption, the companion's face and name and a joined-or-left text. It plays
// its entrance, then closes itself and goes; it takes no input. Main thread, GUI lock.
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {
class GuiBattleFaceIcon;
}

namespace vireo::gui::tarka::field {

class MemberChangeMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 25;
    static constexpr std::uint32_t kDrawLayer = 4;
    static constexpr std::int32_t kResource = 51;
    static constexpr std::int32_t kFrameParts = 1215;
    enum NoticeState : std::int32_t { kAwaitEntrance = 0, kEntering = 1, kEnding = 2, kEnded = 3 };

    // The parts and text of one change kind.
    struct Layout {
        std::int32_t memberParts, faceParts, nameParts, textParts, secondParts;
        const char* text;
    };
    struct Member {
        std::int32_t face;
        const char* name;  // null: the custom name of the database menu
    };
    // A kind other than 0 and 1 takes kind 1's layout (reported).
    static const Layout& layoutOf(std::int32_t changeKind);
    // Null for a member outside 0..1 (reported by the notice).
    static const Member* memberOf(std::int32_t member);

    MemberChangeMenu(std::int32_t changeKind, std::int32_t member);
    ~MemberChangeMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;

    std::int32_t value(std::int32_t i) const { return i == 0 ? kind_ : i == 1 ? member_ : 0; }
    std::int32_t noticeState() const { return state_; }
    // The name the notice shows ("" while it keeps the resource's).
    const char* shownName() const { return name_.text() ? name_.text() : ""; }
    const char* shownText() const { return text_.text() ? text_.text() : ""; }
    const Layout& layout() const { return layoutOf(kind_); }
    // The member's face; null for a member without one (the resource's placeholder stays).
    GuiBattleFaceIcon* faceIcon() const { return face_; }

private:
    void build();

    std::int32_t kind_;
    std::int32_t member_;
    std::int32_t state_ = kAwaitEntrance;
    std::uint8_t seenState_ = kConstructed;
    GuiActionObject* frame_ = nullptr;
    GuiActionObject* memberPart_ = nullptr;
    GuiActionObject* secondPart_ = nullptr;
    GuiBattleFaceIcon* face_ = nullptr;
    GuiString caption_;
    GuiString name_;
    GuiString text_;
    char customName_[32] = {};
};

}  // namespace vireo::gui::tarka::field
