// A button pairs a piece of resource art with a text label: its press actions (5, 6, 7) play
// only while it is enabled and show the art's highlight, and a label it made itself is kept
// drawn over the art. The cursor is a plain component marking a cursor part. Neither reads
// input nor plays sounds: the screen does both. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiButton : public GuiComponent {
public:
    bool isButton() override { return true; }
    GuiButton* asButton() override { return this; }
    static constexpr std::uint32_t kPressEnabled = 0x1;
    static constexpr std::uint32_t kOwnLabel = 0x4;
    // The highlight candidates, tried in this order among the children of the first child.
    static constexpr std::int32_t kHighlightIds[3] = {2058, 2064, 2072};

    // A bare button: a label of its own as its first child (flag 4), the art appended later.
    GuiButton();
    // A button over art (a parts subtree; null gives the bare button's own label): the art's
    // first label is the button's, else a new one is appended after the art (flag 4). The
    // highlight starts hidden.
    explicit GuiButton(GuiActionObject* art);

    int getWidth() override { return width; }
    int getHeight() override { return height; }
    // Ids 5-7 play only with press actions enabled, then show the highlight and apply the
    // first key frame at once; other ids as any component.
    void playAction(std::uint32_t id) override;
    void update(float ms) override;
    // Stops the action in the subtree; for the press ids also hides the highlight.
    void stopButtonAction(std::uint32_t id);
    bool hasUserWord() const { return userWord != 0; }

    void setHighlightHidden(bool hidden);
    // Aligns the label in the subtree's bounds, rounded to whole pixels.
    void alignLabel(std::uint32_t type);
    void setLabelPosition(float x, float y);
    GuiLabel* getLabel() const { return label; }

    GuiLabel* label = nullptr;  // a descendant; goes with the tree
    std::uint32_t userWord = 0;
    std::uint32_t buttonFlags = kOwnLabel;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool selected = false;  // the current row of a list; its look is the button's actions

private:
    GuiActionObject* findHighlight();
};

class GuiCursor : public GuiComponent {
public:
    GuiCursor* asCursor() override { return this; }
};

}  // namespace vireo::gui
