// The code dial "#CodeInputMenu": a centred window of four places, each a reference digit the
// script gives (or an unknown mark for a negative one) beside the digit the player dials. Up
// and down dial the place under the cursor, left and right move the cursor (wrapping on a
// press, held at the ends on a repeat); decide or cancel records the result and closes. The
// screen is not destroyed by its closing: its digits and result stay readable until the
// script destroys it. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui::tarka::field {

class CodeInputMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 22;
    static constexpr std::uint32_t kDrawLayer = 8;
    static constexpr std::int32_t kResource = 19;
    static constexpr std::int32_t kRootParts = 2770;
    static constexpr std::int32_t kSizeParts = 2778;
    static constexpr std::int32_t kTitleParts = 2798;
    static constexpr std::int32_t kPlaces = 4;
    enum DialState : std::int32_t { kDialOpening = 0, kDialling = 1, kDialEnding = 2, kDialClosed = 3 };

    // owner (may be null: the dial closes itself) is closed when the dial ends.
    CodeInputMenu(GuiProduct* owner, const std::int32_t reference[kPlaces]);
    // The script's form: the first three reference digits as numbers (whole part), the
    // fourth as a decimal text; a text that is not a number gives the unknown mark.
    CodeInputMenu(float x, float y, float z, const char* text);
    ~CodeInputMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void getCursorRect(Vector* out) override;

    // A repeat holds the value (or the cursor) at its end instead of wrapping.
    void onUp(bool repeat);
    void onDown(bool repeat);
    void onLeft(bool repeat);
    void onRight(bool repeat);
    void onDecide();
    void onCancel();

    // -1 undecided, 0 decided, 1 cancelled.
    std::int32_t result() const { return result_; }
    std::int32_t digit(std::int32_t i) const { return i >= 0 && i < kPlaces ? digits_[i] : 0; }
    std::int32_t referenceDigit(std::int32_t i) const { return i >= 0 && i < kPlaces ? reference_[i] : -1; }
    std::int32_t cursor() const { return cursor_; }
    std::int32_t dialState() const { return state_; }
    // The script's arguments as given.
    const float* place() const { return place_; }
    const std::string& text() const { return text_; }
    // What a dial label shows for a value: "%1d", or the unknown mark's text id for a negative one.
    static void formatDigit(std::int32_t value, char out[2], const char** textId);
    // Records a result and the digits at once (a script's replay of an entered code).
    void enter(std::int32_t result, const std::int32_t digits[kPlaces]);

private:
    void build();
    void dial(std::int32_t step, bool repeat, bool up);
    void moveCursor(std::int32_t step, bool repeat);
    void highlightPlace(std::int32_t place);
    void showDigit(std::int32_t place);

    GuiProduct* owner_ = nullptr;
    GuiActionObject* board_ = nullptr;
    std::int32_t state_ = kDialOpening;
    std::int32_t cursor_ = 0;
    std::int32_t digits_[kPlaces] = {};
    std::int32_t reference_[kPlaces] = {-1, -1, -1, -1};
    std::int32_t result_ = -1;
    float place_[3] = {};
    std::string text_;
    std::uint8_t seenState_ = kConstructed;
    GuiString title_;
    GuiString referenceText_[kPlaces];
    char digitText_[kPlaces][2] = {};
    char referenceDigitText_[kPlaces][2] = {};
};

}  // namespace vireo::gui::tarka::field
