// "#SnsPostPreview": the demo's way to look at a received post without the network. The demo
// data's posts addressed to the heroine (the post list sheet) fill a post window; decide turns
// to the heroine's own profile window and back (both over the post-reading background), up and down scroll the post's lines, cancel
// closes both. Opened at the title when the run harness asks for it (VIREO_TITLE=snspost).
// GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class SnsNpcBg;
class SnsPostWindow;
class SnsProfileWindow;

class SnsPostPreview : public GuiProduct {
public:
    static constexpr std::int32_t kSoundCancel = 3, kSoundPage = 74, kSoundCursor = 5;
    // row: the post list's row shown.
    explicit SnsPostPreview(std::int32_t row);
    ~SnsPostPreview() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    // Pressed pad bits after the manager's mask.
    void handleButtons(std::uint32_t pressed);

    SnsPostWindow* postWindow() const { return post_; }
    SnsProfileWindow* profileWindow() const { return profile_; }
    SnsNpcBg* background() const { return background_; }
    bool showsProfile() const { return profilePage_; }

    // Once a run at the title when the harness's switch is on: the preview of row 0.
    static void openAtTitleOnce();

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };

    HidListener hid_;
    SnsPostWindow* post_ = nullptr;
    SnsProfileWindow* profile_ = nullptr;
    SnsNpcBg* background_ = nullptr;
    bool profilePage_ = false;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
