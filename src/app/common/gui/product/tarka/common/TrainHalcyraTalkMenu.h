// The train talk screen "#TrainHalcyTalk": during a train ride, a post addressed to the
// heroine (a row of the post list sheet): its title, its body in a scrolling briefing window
// and its picture. A script opens it with the row, asks for the key guide when the scene may
// end, and the player then closes it with decide or cancel. While it exists the GUI manager
// carries its train-talk flag. GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <cstdint>

namespace vireo::gui {
class GuiBriefingWindow;
struct GuiLoadRequest;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

// The number after "facebook" at the start of a post's picture key: 0 for a key shorter than 8
// characters, without the prefix or without digits after it; at most nine digits are read.
std::int32_t parsePictureNumber(const char* key);

// A row of the post list sheet (the posts addressed to the heroine): its texts, never null.
struct PostListRecord {
    const char* sender = "";
    const char* key = "";  // the picture key
    const char* title = "";
    const char* body = "";
};
// False without the sheet or the row.
bool readPostListRecord(std::int32_t row, PostListRecord* out);

class TrainHalcyraTalkMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kKind = 18;
    static constexpr std::int32_t kResourceSlot = 19;
    static constexpr std::int32_t kPanelPart = 2908, kTitlePart = 2913, kBodyPart = 2957, kPicturePart = 2916;
    static constexpr std::int32_t kKeyGuidePart = 2958, kKeyGuideLabelPart = 2960;
    static constexpr std::int32_t kSoundClose = 52, kSoundKeyGuide = 168;
    static constexpr float kScrollGapMs = 250.0f;
    enum Phase : std::int32_t { kWaitPicture = 0, kOpenRequested = 1, kReading = 2, kClosing = 3, kClosed = 4 };

    // owner: a screen closed in this one's place at the end (null: this one closes).
    TrainHalcyraTalkMenu(GuiProduct* owner, std::int32_t row);
    ~TrainHalcyraTalkMenu() override;

    // Only records the arguments: the screen opens in its update once its picture is in place.
    void open(bool immediate, bool withInput) override;
    // A close also drops an open still waiting for the picture.
    void close(bool immediate) override;
    void update(float ms) override;

    void showKeyGuide();
    bool isKeyGuideShown() const { return keyGuideShown_ != 0; }
    std::int32_t phase() const { return phase_; }
    bool isOpenPending() const { return openPending_ != 0; }
    std::int32_t pictureNumber() const { return pictureNumber_; }
    GuiLoadRequest* pictureRequest() const { return picture_; }
    GuiComponent* panel() const { return panel_; }
    GuiComponent* keyGuide() const { return keyGuide_; }
    GuiBriefingWindow* briefingWindow() const { return briefing_; }
    const std::uint8_t* pictureImage() const { return pictureImage_; }

    // Decide and cancel: close once the key guide is shown while reading.
    void onButton5() override { onCloseButton(); }
    void onButton6() override { onCloseButton(); }

    // The stick and direction reading of the reading phase, as the update reads it from the
    // pad: direction bits (0x01 up, 0x02 down) and the vertical stick.
    void readInput(std::uint32_t directions, float stickY, float ms);

private:
    class MyHidListener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    void onCloseButton();
    void placePicture();

    MyHidListener hid_;
    GuiProduct* owner_;
    GuiLoadRequest* picture_ = nullptr;
    GuiComponent* panel_ = nullptr;
    GuiBriefingWindow* briefing_ = nullptr;
    GuiComponent* keyGuide_ = nullptr;
    std::int32_t phase_ = kWaitPicture;
    std::uint8_t openPending_ = 0;
    bool openArguments_[2] = {false, false};
    std::int32_t keyGuideShown_ = 0;
    std::int32_t pictureNumber_ = 0;
    float sinceScroll_ = kScrollGapMs;
    std::uint8_t pictureImage_[64] = {};
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
