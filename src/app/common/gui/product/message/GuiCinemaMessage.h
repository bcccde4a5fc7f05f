// The subtitle "#cinema": one line of a cutscene or a talk at the bottom of the screen, centred
// on the safe frame's bottom edge, with the speaker's name on a plate above it while speaker
// names are on. Each subtitle is a screen of its own: it fades in, stays for its display time,
// fades out and is destroyed. The switches are shared by every instance: whether subtitles are
// drawn at all, whether speaker names are shown, and the line layout (1 middle, 2 down); the
// GUI manager sets them from the configuration under its lock. While subtitles are off a
// subtitle runs its course unseen, unless its text is a forced subtitle.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;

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

class GuiCinemaMessage : public GuiProduct {
public:
    static constexpr std::int32_t kPlateResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kPlateParts = 60;
    static constexpr std::uint32_t kDrawLayer = 6;

    GuiCinemaMessage();
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessCinemaMessage ? this : GuiProduct::getAccessor(slot);
    }
    // text: a "$" id or a literal, resolved with conversion (mount-name tokens expanded). Built
    // closed and handed to the manager; the creator opens it.
    void build(const char* text, std::int32_t value, std::int32_t plain);
    // Closes (fading out) once this much active time has run; 0 or less: stays.
    void setAutoCloseTime(float ms) { displayTime_ = ms; }
    float displayTime() const { return displayTime_; }
    void updateActive(float ms) override;
    void draw(std::int32_t pass) override;

    bool isForced() const { return forced_; }
    bool isDrawn() const { return forced_ || messagesShown; }
    const char* messageText() const { return message_.text() ? message_.text() : ""; }
    const char* speakerText() const { return speaker_.text() ? speaker_.text() : ""; }
    GuiTextLabel* subtitleLabel() const { return subtitle_; }
    GuiTextLabel* speakerLabel() const { return speakerLabel_; }
    GuiComponent* plate() const { return plate_; }
    std::int32_t layoutValue() const { return value_; }
    std::int32_t layoutKind() const { return kind_; }

    static std::int32_t layout;  // 1 at load
    static bool messagesShown;   // true at load
    static bool showActor;       // speaker names; false at load

private:
    GuiString message_;
    GuiString speaker_;
    GuiTextLabel* subtitle_ = nullptr;
    GuiTextLabel* speakerLabel_ = nullptr;
    GuiComponent* plate_ = nullptr;
    float displayTime_ = 0.0f;
    std::int32_t value_ = 0;
    std::int32_t kind_ = 0;
    bool forced_ = false;
};

}  // namespace vireo::gui
