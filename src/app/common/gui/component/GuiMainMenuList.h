// The sliding menu lists of the main menu and the field menus. GuiMainMenuList holds up to 16
// text rows on frames of the common resource between two bars; GuiMainMenuFrameList up to 11
// framed rows with a label each. Rows slide in from the left (x -512 parked), slide out, and
// collapse so that only the cursor row stays at the top while a sub-screen has the focus.
// Neither reads input nor plays sounds: the owning screen drives them. Rows are only added.
// Every slide lasts kSlideMs after its delay and eases with easeSineIn. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

// One row's slide: from, to and where it ends; elapsed is negative while the delay runs.
struct GuiMenuRowSlide {
    Varn::Kiva::Engine::Math::Vector from{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector to{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector end{0.0f, 0.0f, 0.0f, 1.0f};
    float elapsed = 0.0f;
    float duration = 0.0f;

    bool running() const { return duration > elapsed; }
    // Moves object along the slide by ms (nothing while it does not run).
    void step(GuiActionObject* object, float ms);
    // Starts from the object's current position to p after delay ms.
    void start(const GuiActionObject* object, float x, float y, float delay);
};

// The big-font growth of a cursor row: 4/3 reached in 125 ms.
constexpr float kMenuRowGrowth = 1.3333334f;
float growMenuRowScale(float scale, float ms, bool growing);

class GuiMainMenuList : public GuiComponent {
public:
    static constexpr std::int32_t kCapacity = 16;
    static constexpr float kSlideMs = 166.66f;
    static constexpr float kParkedX = -512.0f;
    static constexpr float kRowPitch = 29.0f;
    static constexpr float kTopRowY = 3.0f;
    static constexpr std::int32_t kRowPart = 948, kBarPart = 956;
    static constexpr std::uint32_t kFlagMark = 0x1, kFlagDisabled = 0x2;
    // The big-font text scale (the 28-pixel font drawn at 18 pixels).
    static constexpr float kBigFontScale = 0.64285713f;

    explicit GuiMainMenuList(std::int32_t mode);
    ~GuiMainMenuList() override;

    void setBarWidth(std::int32_t width);
    // A literal or a "$" text id. A row beyond the 16th is refused with one report: -1;
    // else the row's index.
    std::int32_t addItem(const char* text, std::int32_t value);
    void setItemEnabled(std::int32_t row, bool on);
    void setItemMark(std::int32_t row, bool on);
    void setItemMarkTime(std::int32_t row, float time);
    void setCursor(std::int32_t row);
    // The cursor row's value; 0 without a cursor row.
    std::int32_t getCursorId() const;
    // One row up or down through setCursor, wrapping; nothing on an empty list.
    void cursorUpWrap();
    void cursorDownWrap();
    Vector getCursorPosition() const;
    // {x, y, width, height} in the parent's space; row -1 the whole list.
    Vector getItemRect(std::int32_t row) const;
    std::int32_t findIndexByValue(std::int32_t value) const;
    bool isAnimating() const;
    // 0 slide out, 1 expand (collapsed) or slide in, 2 collapse; delay in milliseconds.
    void animate(std::int32_t kind, float delay);
    void showCursorFrame();
    void hideCursorFrame();
    // The list state: 1 the active look, 2 the decided one (the other rows leave, the cursor
    // row holds the marker frame). Other values, or the look already shown, change nothing.
    void setActiveStyle(std::int32_t style);
    std::int32_t activeStyle() const { return mode_ == 2 ? 2 : 1; }
    void update(float ms) override;

    std::int32_t count() const { return count_; }
    std::int32_t cursor() const { return cursor_; }
    std::int32_t mode() const { return mode_; }
    std::int32_t barWidth() const { return barWidth_; }
    GuiComponent* itemFrame(std::int32_t row) const { return inRange(row) ? frames_[row] : nullptr; }
    GuiTextLabel* itemText(std::int32_t row) const { return inRange(row) ? texts_[row] : nullptr; }
    GuiComponent* itemMark(std::int32_t row) const { return inRange(row) ? marks_[row] : nullptr; }
    std::int32_t itemValue(std::int32_t row) const { return inRange(row) ? values_[row] : -1; }
    std::uint32_t itemFlags(std::int32_t row) const { return inRange(row) ? itemFlags_[row] : 0; }
    float itemScale(std::int32_t row) const { return inRange(row) ? scales_[row] : 1.0f; }
    GuiComponent* cursorFrame() const { return cursorFrame_; }
    GuiComponent* topBar() const { return bars_[0]; }
    GuiComponent* bottomBar() const { return bars_[1]; }
    // The row text's measured width (truncated) as drawn at scale 1.
    std::int32_t textWidth(std::int32_t row) const;
    // Sets both text colours (RGBA words).
    void setTextColours(std::int32_t row, std::uint32_t top, std::uint32_t bottom);

    // Screens set it after construction (318 and 224 are the menus' values).
    float maxTextWidth = 1088.0f;

private:
    bool inRange(std::int32_t row) const { return row >= 0 && row < count_; }
    void sendRow(std::int32_t row, float x, float y, float delay);
    void sendBar(std::int32_t bar, float x, float y, float delay);

    GuiComponent* frames_[kCapacity] = {};
    GuiTextLabel* texts_[kCapacity] = {};
    GuiComponent* marks_[kCapacity] = {};
    GuiString strings_[kCapacity];
    std::int32_t values_[kCapacity] = {};
    std::uint32_t itemFlags_[kCapacity] = {};
    std::int32_t count_ = 0;
    std::int32_t cursor_ = -1;
    GuiComponent* bars_[2] = {};
    GuiMenuRowSlide slides_[kCapacity];
    GuiMenuRowSlide barSlides_[2];
    std::int32_t mode_;
    GuiComponent* cursorFrame_ = nullptr;
    std::int32_t barWidth_ = 512;
    float scales_[kCapacity];
};

class GuiMainMenuFrameList : public GuiComponent {
public:
    static constexpr std::int32_t kSlots = 12;
    static constexpr std::int32_t kCapacity = kSlots - 1;
    static constexpr float kSlideMs = 166.66f;
    static constexpr float kParkedX = -512.0f;
    static constexpr float kRowPitch = 28.0f;
    static constexpr std::int32_t kRowPart = 1308, kLabelPart = 1324;
    // Where the row part's bar stands in its part (the main menu resource's row space): a
    // screen that places a list by its bar subtracts it. The finger cursor points kCursorInset
    // into the bar, left of the label.
    static constexpr float kRowPartX = 921.0f, kCursorInset = 28.0f;
    static constexpr std::uint32_t kGrowWithCursorFrame = 0x80000000u;

    explicit GuiMainMenuFrameList(std::int32_t mode);
    ~GuiMainMenuFrameList() override;

    void setWidth(float width);
    // The row that would make the count 12 stops the program.
    std::int32_t addItem(const char* text, std::int32_t value);
    void setItemMark(std::int32_t row, bool on);
    void setItemMarkTime(std::int32_t row, float time);
    void setCursor(std::int32_t row);
    Vector getCursorPosition() const;
    Vector getItemRect(std::int32_t row) const;
    void animate(std::int32_t kind, float delay);
    void showCursorFrame();
    void hideCursorFrame();
    void update(float ms) override;

    std::int32_t count() const { return std::int32_t(countWord & ~kGrowWithCursorFrame); }
    std::int32_t cursor() const { return cursor_; }
    std::int32_t mode() const { return mode_; }
    float width() const { return width_; }
    GuiComponent* itemFrame(std::int32_t row) const { return inRange(row) ? frames_[row] : nullptr; }
    GuiTextLabel* itemLabel(std::int32_t row) const { return inRange(row) ? labels_[row] : nullptr; }
    std::int32_t itemValue(std::int32_t row) const { return inRange(row) ? values_[row] : -1; }
    float itemScale(std::int32_t row) const { return inRange(row) ? scales_[row] : 1.0f; }
    GuiComponent* cursorFrame() const { return cursorFrame_; }
    bool isAnimating() const;

    // Bits 0-30 the row count; bit 31 lets the cursor row grow under a cursor frame.
    std::uint32_t countWord = 0;

private:
    bool inRange(std::int32_t row) const { return row >= 0 && row < count(); }
    void sendRow(std::int32_t row, float x, float y, float delay);
    float cursorX() const { return 1256.0f - width_; }

    GuiComponent* frames_[kSlots] = {};
    GuiTextLabel* labels_[kSlots] = {};
    GuiComponent* marks_[kSlots] = {};
    GuiString strings_[kSlots];
    std::int32_t values_[kSlots] = {};
    std::uint32_t itemFlags_[kSlots] = {};
    std::int32_t cursor_ = -1;
    GuiMenuRowSlide slides_[kSlots];
    std::int32_t mode_;
    GuiComponent* cursorFrame_ = nullptr;
    float width_ = 254.0f;
    float scales_[kSlots];
};

// What screens over one of these lists share: the cursor's point in the list's parent (w 1,
// the finger cursor's), and one row up or down, wrapping; false with fewer than two rows.
template <class List>
GuiActionObject::Vector listCursorPoint(const List& list) {
    const GuiActionObject::Vector p = list.getCursorPosition();
    return GuiActionObject::Vector{list.position.x + p.x, list.position.y + p.y, list.position.z + p.z, 1.0f};
}
template <class List>
bool stepListCursor(List& list, bool down) {
    const std::int32_t count = list.count();
    if (count < 2) return false;
    const std::int32_t cursor = list.cursor();
    list.setCursor(down ? (cursor + 1) % count : (cursor - 1 + count) % count);
    return true;
}

}  // namespace vireo::gui
