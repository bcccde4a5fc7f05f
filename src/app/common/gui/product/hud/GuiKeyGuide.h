// The key guide "#GuiKeyGuide": two right-aligned lines of button hints near the bottom right
// corner whose texts follow a guide mode (pause, game over, summon skip, riding-bird and
// puzzle guides). The GUI keeps one for the whole run; "#mkeyguide" is a second one made for
// a riding-bird or puzzle guide (modes 10 to 14). Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/product/hud/GuiResidentScreen.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;

class GuiKeyGuide : public GuiResidentScreen {
public:
    static constexpr std::uint32_t kDrawLayer = 2;
    static constexpr std::uint32_t kRideAndPuzzleLayer = 12;
    static constexpr std::int32_t kLineSize = 32;

    // What the social network says, asked once a frame: whether a post can be made now and
    // whether the database holds a notice not yet posted. Null posting: the pause menu's test
    // (api::isSnsPostAvailable); null notice: the database's own pending notice.
    struct SnsQueries {
        bool (*postingAvailable)() = nullptr;
        bool (*pendingNotice)() = nullptr;
    };
    static void setSnsQueries(const SnsQueries& queries);

    // Built closed, in the end pose of its "out" action.
    GuiKeyGuide();
    ~GuiKeyGuide() override;

    void setMode(std::int32_t mode);
    std::int32_t getMode() const { return mode_; }
    // Sets or clears bits of the first (0) or alternate (1) flag word.
    void setButtons(std::int32_t mask, std::uint32_t bits, bool on) {
        std::uint32_t& m = buttons_[mask == 0 ? 0 : 1];
        m = on ? m | bits : m & ~bits;
    }
    std::uint32_t buttons(std::int32_t mask) const { return buttons_[mask == 0 ? 0 : 1]; }

    GuiTextLabel* firstLine() const { return lines_[0]; }
    GuiTextLabel* secondLine() const { return lines_[1]; }
    const char* firstText() const { return texts_[0].text() ? texts_[0].text() : ""; }
    const char* secondText() const { return texts_[1].text() ? texts_[1].text() : ""; }
    // The text ids behind them.
    const char* firstId() const { return ids_[0]; }
    const char* secondId() const { return ids_[1]; }
    // The first line's place without the puzzle modes' lift.
    float baseY() const { return baseY_; }

    void update(float ms) override;
    void draw(std::int32_t pass) override;
    std::int32_t forwardToRoot(std::int32_t kind) override;

    // The mode 4 first line for the notice flag, by the posting state and menu flag 11.
    static const char* fieldText(bool posting, bool notice);

private:
    void showTexts();
    void setModeTexts(bool posting, bool notice);
    void setTexts(const char* first, const char* second);

    std::int32_t mode_ = 0;
    std::uint32_t buttons_[2] = {};
    std::int32_t lastNotice_ = 0;
    std::int32_t lastPosting_ = 0;
    const char* ids_[2] = {"", ""};  // the text ids, static strings
    GuiString texts_[2];
    GuiTextLabel* lines_[2] = {};
    float baseY_ = 0.0f;
};

}  // namespace vireo::gui
