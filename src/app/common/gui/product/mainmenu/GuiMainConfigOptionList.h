// The configuration menu's editing screens: the common base (the option it edits and its
// result), the frame they share below the option's row, the choice list of an option's values
// and the step bar of options 5 and 9 with its track bar widget. Each is created closed and
// registered; the menu places, opens and later destroys it. GUI thread only.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenu;
class GuiTextLabel;

// The option screens' base: the option id and, once closed, the value chosen (-1 none).
class GuiMainConfigOptionList : public GuiProduct {
public:
    explicit GuiMainConfigOptionList(std::int32_t optionId) : optionId(optionId) {}
    virtual std::int32_t getResult() { return 0; }
    std::int32_t optionId;

protected:
    // The usual attach or detach of input on a state change, then activate or deactivate.
    void followState(HidListener* listener);
    std::uint8_t seenState_ = kConstructed;
};

// The frame of an editing screen from main-menu part 1419 (the second child the bottom edge,
// the third the stretched body drawing with image, a copy of its record); null without the
// main-menu resource. rowHeightIndex 1 is the big-font layout (rows 38 high, else 28).
GuiComponent* buildOptionFrame(std::int32_t rowCount, std::uint8_t image[64], std::int32_t rowHeightIndex);

// The text number the choice list shows and helps with for a row of an option.
std::int32_t optionRowTextNumber(std::int32_t optionId, std::int32_t row);

class GuiMainConfigOptionListNormal : public GuiMainConfigOptionList {
public:
    static constexpr std::int32_t kMaxRows = 4;
    GuiMainConfigOptionListNormal(std::int32_t optionId, std::int32_t value);
    void update(float ms) override;
    void getCursorRect(Vector* out) override;
    void onActivate() override { updateHelp(); }
    std::int32_t getResult() override { return result_; }
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void updateHelp();

    static std::int32_t rowCountOf(std::int32_t optionId);
    std::int32_t rowCount() const { return rowCount_; }
    std::int32_t cursor() const { return cursor_; }
    float rowHeight() const { return rowHeight_; }
    GuiTextLabel* rowLabel(std::int32_t row) const { return row >= 0 && row < rowCount_ ? rowLabels_[row] : nullptr; }
    const char* helpText() const { return help_.text(); }

private:
    std::uint8_t frameImage_[64] = {};
    GuiTextLabel* rowLabels_[kMaxRows] = {};
    GuiString rowTexts_[kMaxRows];
    GuiString help_;
    char helpCut_[512] = {};
    std::int32_t cursor_;
    std::int32_t rowCount_ = 0;
    std::int32_t result_ = -1;
    float rowHeight_ = 28.0f;
};

// The step bar's widget: a frame from battle-parts part 2179 with a fill gauge and step marks
// (when the resource has them), or an empty component.
class GuiMainConfigTrackBar : public GuiComponent {
public:
    explicit GuiMainConfigTrackBar(std::uint32_t stepCount);
    ~GuiMainConfigTrackBar() override;
    void setValue(std::int32_t step);
    // The fill to f (0..1) of the full length; the step stays.
    void setFraction(float f);
    std::uint32_t stepCount() const { return stepCount_; }
    std::int32_t value() const { return value_; }
    GuiGauge* gauge() const { return gauge_; }
    std::int32_t markCount() const { return markCount_; }
    // The gauge's value the fill is heading for (0 without a gauge).
    std::int32_t gaugeTarget() const;
    // Without a gauge (no battle-parts resource) the bar remembers the target here.
    std::int32_t plainTarget() const { return plainTarget_; }

    GuiFrame* frame() const { return frame_; }
    GuiPrimitiveRectangle* mark(std::int32_t i) const { return i >= 0 && i < markCount_ ? marks_[i] : nullptr; }

private:
    void keepLoopOnly(GuiActionObject* fill);
    static void dropOwnActions(GuiActionObject* object);
    void addMarks(const std::uint8_t* image);

    GuiFrame* frame_ = nullptr;
    GuiGauge* gauge_ = nullptr;
    GuiPrimitiveRectangle** marks_ = nullptr;
    std::int32_t markCount_ = 0;
    std::uint32_t stepCount_;
    std::int32_t value_;
    std::int32_t plainTarget_ = 0;
};

class GuiMainConfigOptionListBar : public GuiMainConfigOptionList {
public:
    GuiMainConfigOptionListBar(std::int32_t optionId, std::int32_t value);
    void update(float ms) override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;
    std::int32_t getResult() override { return result_; }
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    std::int32_t value() const { return value_; }
    GuiMainConfigTrackBar* trackBar() const { return trackBar_; }

private:
    std::uint8_t frameImage_[64] = {};
    std::int32_t value_;
    GuiMainConfigTrackBar* trackBar_ = nullptr;
    std::int32_t result_ = -1;
};

}  // namespace vireo::gui
