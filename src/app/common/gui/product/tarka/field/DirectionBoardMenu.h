// The signpost board "#DirectionBoard": a title, a text, a picture box with a label either
// side and a label at the bottom, sized to its texts and centred on the screen; decide or
// cancel closes it. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui::tarka::field {

// The measured sizes the board's layout starts from (whole pixels).
struct DirectionBoardSizes {
    std::int32_t titleW = 0, titleH = 0;
    std::int32_t textW = 0, textH = 0;
    std::int32_t bottomW = 0, bottomH = 0;
    std::int32_t leftW = 0, leftH = 0;
    std::int32_t rightW = 0, rightH = 0;
    std::int32_t pictureW = 0, pictureH = 0;
    std::int32_t marginX = 0, marginY = 0;  // the inner frame's position in the outer one
};

struct DirectionBoardLayout {
    std::int32_t width = 0, height = 0;            // the inner size W, H
    std::int32_t outerWidth = 0, outerHeight = 0;  // OW, OH
    std::int32_t middleRow = 0;                    // the centre R of the picture's row
    std::int32_t titleX = 0, titleY = 0;
    std::int32_t textX = 0, textY = 0;
    std::int32_t leftX = 0, leftY = 0;
    std::int32_t rightX = 0, rightY = 0;
    std::int32_t bottomX = 0, bottomY = 0;
    std::int32_t pictureX = 0, pictureY = 0;
    std::int32_t boardX = 0, boardY = 0;  // on a screen of the given size
};

// Integer layout, every halving an arithmetic shift.
DirectionBoardLayout layOutDirectionBoard(const DirectionBoardSizes& s, std::int32_t screenW, std::int32_t screenH);

class DirectionBoardMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 22;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kResource = 19;
    static constexpr std::int32_t kBoardParts = 2746;
    enum TextIndex : std::int32_t { kTitle = 0, kText = 1, kBottom = 2, kLeft = 3, kRight = 4 };
    enum BoardState : std::int32_t { kShown = 0, kEnding = 2, kEnded = 3 };

    // texts: title, text, bottom, left, right (text ids or literals; null or empty for none).
    explicit DirectionBoardMenu(const char* const texts[5]);
    ~DirectionBoardMenu() override;

    void update(float ms) override;
    void onDecide() { state_ = kEnding; }
    void onCancel() { state_ = kEnding; }

    const std::string& text(std::int32_t i) const { return texts_[i >= 0 && i < 5 ? i : 0]; }
    std::int32_t boardState() const { return state_; }
    const DirectionBoardLayout& layout() const { return layout_; }

private:
    void build();

    std::string texts_[5];
    GuiString shown_[5];
    GuiActionObject* board_ = nullptr;
    std::int32_t state_ = kShown;
    std::uint8_t seenState_ = kConstructed;
    DirectionBoardLayout layout_;
};

}  // namespace vireo::gui::tarka::field
