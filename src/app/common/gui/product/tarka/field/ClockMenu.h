// "#ClockMenu": the field clock. A dial with hour and minute hands on the world clock, the
// time as "hh:mm", a day counter from the heroine's life duration, and a chrono ring with its
// effects while the world clock is stopped. It slides between three places (beside the
// navigation map, above the screen, the menus' place) in 250 ms. The field menu, the main menu
// and the battle pause menu each make one from parts 177 of "gr_navimap" (resource 2). The
// world clock comes through the field interface the game hands the GUI; without one it reads
// midnight of day 0 and never stops. GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiActionObject;
class GuiLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

class ClockMenu : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 2;
    static constexpr std::int32_t kRootParts = 177;
    static constexpr std::int32_t kDayLabelPart = 179;
    static constexpr std::int32_t kEffectPointPart = 181;
    static constexpr std::int32_t kTimeLabelPart = 184;
    static constexpr std::int32_t kMinuteHandPart = 198;
    static constexpr std::int32_t kHourHandPart = 199;
    static constexpr std::int32_t kRingMinutePart = 232;
    static constexpr std::int32_t kRingHourPart = 233;
    static constexpr std::int32_t kRingPart = 262;
    static constexpr std::uint32_t kChronoAction = 58;
    static constexpr float kSlideMs = 250.0f;
    static constexpr std::int32_t kModeCount = 3;

    // Flag word bits.
    static constexpr std::uint32_t kModeMask = 0x3;
    static constexpr std::uint32_t kSavedModeShift = 2;
    static constexpr std::uint32_t kChronoShift = 4;
    static constexpr std::uint32_t kRestoreOnClose = 0x40;
    static constexpr std::uint32_t kOwnedByFieldMenu = 0x80;
    static constexpr std::uint32_t kMadeForMenus = 0x100;

    struct Tween {
        Vector to{0.0f, 0.0f, 0.0f, 1.0f};
        Vector from{0.0f, 0.0f, 0.0f, 1.0f};
        float time = 0.0f;
        float duration = 0.0f;
        // A tween of no duration stands at its end.
        Vector value() const;
    };

    ClockMenu();
    ~ClockMenu() override;

    // Builds from the resource (a clock without its parts still keeps its modes), created
    // closed and registered. False without a GUI manager.
    bool create(std::int32_t mode);
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;

    // Slides to the mode's place in 250 ms (mode 2 at once) and keeps the mode.
    void setPosition(std::int32_t mode);
    // The current mode into the saved-mode bits.
    void saveMode() { setClockFlags((clockFlags_ & ~(kModeMask << kSavedModeShift)) | (positionMode() << kSavedModeShift)); }
    std::uint32_t positionMode() const { return clockFlags_ & kModeMask; }
    std::uint32_t savedMode() const { return (clockFlags_ >> kSavedModeShift) & kModeMask; }
    // The main menu's clock: the mode saved to come back on close, the menus' place, drawn in
    // layer 5, open with input.
    void showForMainMenu();
    void showChronoRing(bool on);
    void setChronoEffect(bool on);
    // Child 181's place in centred screen coordinates (0, 0 without it).
    Vector getEffectPoint() const;

    static Vector modePosition(std::int32_t mode);
    // Hour and minute hand angles in degrees of a time of day.
    static float hourAngle(std::int32_t hour, std::int32_t minute);
    static float minuteAngle(std::int32_t minute);
    // The day counter's text for a day count: "$f_menu_68", the count less one as two digits
    // and the day word, singular ("$f_mtxt_10e") for 1, and for 0 in language 5.
    static void formatDays(char* out, std::size_t size, std::int32_t days, std::int32_t language);
    // Extra ring updates per frame while the clock stands: the share of the stop left below
    // 1/8, 1/4 and 1/2 gives 3, 2 and 1; a maximum of 0 counts as a full stop left.
    static std::int32_t ringBoost(std::int64_t remaining, std::int64_t maximum);

    std::uint32_t clockFlags() const { return clockFlags_; }
    void setClockFlags(std::uint32_t flags) { clockFlags_ = flags; }
    const Tween& tween() const { return tween_; }
    std::int32_t chronoEffect() const { return chronoEffect_; }
    GuiActionObject* parts() const { return parts_; }
    GuiActionObject* hourHand() const { return hourHand_; }
    GuiActionObject* minuteHand() const { return minuteHand_; }
    GuiLabel* dayLabel() const { return dayLabel_; }
    GuiLabel* timeLabel() const { return timeLabel_; }
    const char* dayText() const { return dayText_; }
    const char* timeText() const { return timeText_; }

private:
    bool chronoState() const { return ((clockFlags_ >> kChronoShift) & 0x3) != 0; }
    void endChronoEffect(bool atOnce);
    GuiActionObject* child(std::int32_t id) const;

    std::int32_t chronoEffect_ = -1;
    Tween tween_;
    GuiActionObject* parts_ = nullptr;
    GuiActionObject* hourHand_ = nullptr;
    GuiActionObject* minuteHand_ = nullptr;
    GuiLabel* timeLabel_ = nullptr;
    GuiLabel* dayLabel_ = nullptr;
    std::int32_t shownDay_ = -1;
    std::int32_t shownHour_ = -1;
    std::int32_t shownMinute_ = -1;
    std::uint32_t clockFlags_ = 0;
    char dayText_[64] = {};
    char timeText_[16] = {};
};

}  // namespace vireo::gui::tarka::field
