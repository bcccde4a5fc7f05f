// "#SnsProfWindow": a social-network profile: the account name, nickname and comment, the like
// and post counts, the four abilities of the style on their pad buttons, the four equipment
// slots with their icons, an optional item line and an optional profile picture. Filled with
// the player's own profile (fillWithPlayer) or from a profile read from the service
// (fillFromProfileList). Created closed and registered; its owner opens, fills, closes and
// destroys it. GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::sns {
class SnsParamList;
}

namespace vireo::gui {
class GuiComponent;
class GuiLabel;
class GuiTextLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

class SnsProfileWindow : public GuiProduct {
public:
    static constexpr std::int32_t kRootPart = 1949;
    static constexpr std::int32_t kAccountPart = 1961, kLikePart = 1964, kPostPart = 1967, kItemHeadingPart = 1971;
    static constexpr std::int32_t kNicknamePart = 1954, kCommentPart = 1957;
    static constexpr std::int32_t kAbilityParts[4] = {1975, 1979, 1983, 1987};
    static constexpr std::int32_t kButtonParts[4] = {1974, 1978, 1982, 1986};
    static constexpr std::int32_t kIconParts[4] = {1997, 2006, 2014, 2022};
    static constexpr std::int32_t kEquipmentParts[4] = {1998, 2007, 2015, 2023};
    static constexpr std::int32_t kPicturePart = 2396, kPicturePlacePart = 2397;
    static constexpr std::int32_t kAbilityWidths[4] = {284, 304, 324, 344};
    static constexpr std::int32_t kEquipmentWidth = 284, kItemLineWidth = 303;
    static constexpr float kCommentWidth = 1024.0f;
    static constexpr std::int32_t kRows = 4;
    // The kinds of the slots' items: costume, weapon, shield, decoration.
    static constexpr std::int32_t kSlotKinds[4] = {8, 1, 9, 6};
    static constexpr std::uint32_t kHighlightText = 0xffdcffffu, kHighlightSecond = 0xc060c8ffu,
                                   kPlain = 0xffffffffu;  // R, G, B, A

    SnsProfileWindow();
    ~SnsProfileWindow() override;

    void setAccountName(const char* text);
    void setLikeCount(std::int32_t n);
    std::int32_t getLikeCount() const { return likeCount_; }
    void setPostCount(std::int32_t n);
    void setNickname(const char* text);
    void setComment(const char* text);
    const char* getNickname() const { return nickname_.text(); }
    const char* getComment() const { return comment_.text(); }
    // Null hides the item line; a text shows "$f_sns_25" and the text in what the heading
    // leaves of 303 pixels.
    void setItemLine(const char* text);
    // Rows and slots 0 to 3; any other is reported and changes nothing.
    void setAbilityName(std::int32_t row, const char* text);
    void setEquipmentName(std::int32_t slot, const char* text);
    void setEquipmentIcon(std::int32_t slot, std::int32_t iconKind);
    void setHighlight(bool on);
    // The picture group with the poster's picture, made once.
    void showPicture();

    // The player's own profile.
    static void fillWithPlayer(SnsProfileWindow* window);
    // A profile read from the service: its abilities and equipment.
    static void fillFromProfileList(SnsProfileWindow* window, const sns::SnsParamList& list);

    GuiLabel* label(std::int32_t part) const;
    GuiTextLabel* itemValueLabel() const { return itemValue_; }
    GuiComponent* pictureGroup() const { return pictureGroup_; }
    GuiLabel* buttonLabel(std::int32_t row) const { return row >= 0 && row < kRows ? buttons_[row] : nullptr; }
    // The glyph of each ability row's pad button as set at construction.
    const char* buttonGlyph(std::int32_t row) const { return row >= 0 && row < kRows ? buttonText_[row] : ""; }

private:
    // The label's text as the window's own copy: a "$" id resolved unless literal.
    void show(GuiLabel* label, char* buffer, std::size_t size, const char* text, bool literal = false);

    GuiLabel* account_ = nullptr;
    GuiLabel* likes_ = nullptr;
    GuiLabel* posts_ = nullptr;
    GuiLabel* itemHeading_ = nullptr;
    GuiTextLabel* itemValue_ = nullptr;
    GuiLabel* nicknameLabel_ = nullptr;
    GuiLabel* commentLabel_ = nullptr;
    GuiLabel* abilities_[kRows] = {};
    GuiLabel* icons_[kRows] = {};
    GuiLabel* equipment_[kRows] = {};
    GuiLabel* buttons_[kRows] = {};
    GuiString nickname_;
    GuiString comment_;
    GuiComponent* pictureGroup_ = nullptr;
    std::int32_t likeCount_ = 0;

    char accountText_[80] = {};
    char likeText_[64] = {};
    char postText_[64] = {};
    char headingText_[128] = {};
    char itemText_[256] = {};
    char abilityText_[kRows][80] = {};
    char iconText_[kRows][8] = {};
    char equipmentText_[kRows][80] = {};
    char buttonText_[kRows][8] = {};
};

}  // namespace vireo::gui::tarka::common
