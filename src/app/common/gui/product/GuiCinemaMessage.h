// The cutscene message "#cinema": a text-only message window that keeps its text (mount-name
// tokens expanded), its two layout arguments and its display time, and closes itself when the
// time has run out. The switches are shared by every instance: whether cutscene messages are
// drawn at all, whether the speaking actor is shown, and the layout (0 as authored, 1 middle,
// 2 down); the GUI manager sets them from the configuration under its lock. It draws as the
// message window draws its text, and nothing while cutscene messages are switched off unless
// the text is a forced subtitle (it still lives and times out then). The subtitle's own place
// and speaker plate are not built.
#pragma once
#include <app/common/gui/product/GuiMessageWindow.h>

#include <cstdint>

namespace vireo::gui {

// Where a subtitle stands: its box width and the label's place and scale, and the speaker's
// label and plate, on a screen of width x height (font size s, line spacing g, n laid-out
// lines, the label's laid-out width and the speaker label's width).
struct SubtitleLayout {
    std::int32_t boxWidth = 0;
    std::int32_t bottom = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float speakerX = 0.0f;
    float speakerY = 0.0f;
    float plateX = 0.0f;
    float plateY = 0.0f;
};
struct SubtitleMeasures {
    std::int32_t screenWidth = 1280;
    std::int32_t screenHeight = 720;
    std::int32_t fontSize = 28;
    std::int32_t lineSpacing = 0;
    std::int32_t language = 1;
    std::int32_t layout = 1;
    std::int32_t lines = 1;
    bool enlarged = false;
    std::int32_t labelWidth = 0;
    std::int32_t speakerWidth = 0;
};
SubtitleLayout layoutSubtitle(const SubtitleMeasures& m);

class GuiCinemaMessage : public GuiMessageWindow {
public:
    GuiCinemaMessage();
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessCinemaMessage ? this : GuiMessageWindow::getAccessor(slot);
    }
    // text: a "$" id or a literal, resolved with conversion; the window is built and queued
    // closed. False (nothing queued) without its resource.
    bool setMessage(const char* text, std::int32_t value, std::int32_t kind);
    void draw(std::int32_t pass) override;
    bool isForced() const { return forced_; }
    bool isDrawn() const { return forced_ || messagesShown; }
    std::int32_t layoutValue() const { return value_; }
    std::int32_t layoutKind() const { return kind_; }

    static std::int32_t layout;
    static bool messagesShown;  // true at load
    static bool showActor;      // false at load

private:
    std::int32_t value_ = 0;
    std::int32_t kind_ = 0;
    bool forced_ = false;
};

}  // namespace vireo::gui
