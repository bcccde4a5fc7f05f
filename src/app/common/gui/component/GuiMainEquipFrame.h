// The style screen's equipment panel: ten rows of what a style wears (garment, weapon, shield,
// two accessories, decoration, the abilities of the four buttons) under group headers, a row
// cursor with a marker, the row's help text, and the slide that brings a chosen group to the
// top while the other rows move out to the left. The screen moves the cursor, calls showStyle
// when the style changes and selectGroup when the player enters or leaves a group. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;
class GuiTextLabel;

// A movement between two places; a new one waits out its delay (elapsed starts at -delay).
struct GuiTween {
    using Vector = GuiActionObject::Vector;
    Vector target{0.0f, 0.0f, 0.0f, 1.0f};
    Vector start{0.0f, 0.0f, 0.0f, 1.0f};
    float elapsed = 0.0f;
    float duration = 0.0f;

    void begin(const Vector& from, const Vector& to, float delay, float length) {
        start = from;
        target = to;
        elapsed = -delay;
        duration = length;
    }
    void advance(float dt);
    Vector position() const;
};

class GuiMainEquipFrame : public GuiComponent {
public:
    static constexpr std::int32_t kRows = 10;
    static constexpr std::int32_t kOverview = 11;
    static constexpr float kRowPitch = 28.0f, kHeaderPitch = 16.0f, kRowX = -848.0f;
    static constexpr float kNameLimit = 245.0f;
    static constexpr float kGroupShift = -432.0f;
    static constexpr std::int32_t kHeaderPart = 927, kRowPart = 1308;
    // The header number of each row ("$f_equ_mtxt_%02d"), -1 none.
    static constexpr std::int32_t kHeaderNumbers[kRows] = {20, 2, 21, 7, -1, 22, 23, -1, -1, -1};
    // The style slot of rows 0-4; the button of rows 6-9 and the glyph it shows.
    static constexpr std::int32_t kRowButton[kRows] = {-1, -1, -1, -1, -1, -1, 2, 3, 0, 1};
    static constexpr std::int32_t kRowGlyph[kRows] = {-1, -1, -1, -1, -1, -1, 3, 2, 0, 1};

    struct EquipFrameRow {
        Vector ownPosition{0.0f, 0.0f, 0.0f, 1.0f};
        Vector groupPosition{0.0f, 0.0f, 0.0f, 1.0f};
        GuiTween tween;
        GuiComponent* header = nullptr;
        GuiComponent* row = nullptr;
        GuiTextLabel* nameLabel = nullptr;
        GuiTextLabel* iconLabel = nullptr;
        GuiFontLabel* headerLabel = nullptr;
        float scale = 1.0f;
    };
    struct AbilitySlotInfo {
        FixedName abilityName{};
        FixedName linkedName{};
        bool regular = true;
    };

    // The head row of row r's group (rows without a header belong to the one above).
    static std::int32_t groupHead(std::int32_t row);

    GuiMainEquipFrame();
    ~GuiMainEquipFrame() override;

    // One row, or one group (the accessories and the abilities are one stop each); false when
    // the cursor wrapped.
    bool moveCursorUp(bool grouped);
    bool moveCursorDown(bool grouped);
    void setRowIcon(std::int32_t row, const char* text);
    void setRowName(std::int32_t row, const char* text);
    void showStyle(std::int32_t style);
    // Group 11 returns to the overview; the same group twice does nothing.
    void selectGroup(std::int32_t group, float delay, float duration);
    // The finger cursor's point left of the cursor row's icon, w 1; zero for no row.
    Vector getCursorPosition() const;
    Vector getAbilityGroupRect() const;
    void showMarker();
    void hideMarker();
    // The help line of the cursor row for the style.
    void showHelp(std::int32_t style);
    // The help text id or text of a row, empty when it has none.
    void getHelpText(std::int32_t style, std::int32_t row, char* out, std::int32_t size) const;
    void update(float ms) override;

    const EquipFrameRow& row(std::int32_t r) const { return rows_[r < 0 ? 0 : r >= kRows ? kRows - 1 : r]; }
    const AbilitySlotInfo& abilitySlot(std::int32_t button) const { return abilitySlots_[button & 3]; }
    std::int32_t currentGroup() const { return currentGroup_; }
    GuiComponent* marker() const { return marker_; }
    GuiComponent* title() const { return title_; }
    GuiComponent* cursorTarget() const { return cursorTarget_; }
    const GuiTween& cursorTween() const { return cursorTween_; }
    // The name label's text as shown (resolved).
    const char* rowName(std::int32_t r) const;
    const char* rowIcon(std::int32_t r) const;
    // The header's text id (empty for a row without a header).
    const char* headerText(std::int32_t r) const { return r >= 0 && r < kRows ? headerTexts_[r] : ""; }

    std::int32_t cursorRow = 0;
    // The screen's: the frame takes input; per button whether its ability row may be chosen.
    bool active = false;
    bool buttonAvailable[4] = {true, true, true, true};
    float rowScales[3] = {1.0f, 1.0f, 1.0f};

private:
    void createRow(std::int32_t r, float y, const char* headerText);
    void applyRowScale(std::int32_t r);
    void placeRow(std::int32_t r);
    void setHeaderText(std::int32_t r, const char* text);

    GuiTween cursorTween_;
    AbilitySlotInfo abilitySlots_[4];
    EquipFrameRow rows_[kRows];
    GuiComponent* cursorTarget_ = nullptr;
    GuiComponent* marker_ = nullptr;
    GuiComponent* title_ = nullptr;
    std::int32_t currentGroup_ = kOverview;
    std::int32_t previousGroup_ = kOverview;
    char headerTexts_[kRows][24] = {};
};

}  // namespace vireo::gui
