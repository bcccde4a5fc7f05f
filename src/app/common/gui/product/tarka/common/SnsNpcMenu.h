// The post a social-network character received for the player, "#SnsNpcMenu": it reads the
// post from the service, shows it under the poster's nickname, reads the poster's profile on
// demand and offers to buy the item the post carries, to like and to report the post, and the
// item's description. Read replies are outside bytes: missing keys leave their lines out and
// long texts are cut at whole characters. GUI thread, under the manager's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/product/tarka/common/SnsMenu.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sns {
class SnsParamList;
}

namespace vireo::gui {
class GuiMainMenuList;
class GuiTextLabel;
class GuiTitleLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

class GuiMainSnsMsgEdit;
class SnsLike;
class SnsNicknameWindow;
class SnsNpcBg;
class SnsPostWindow;
class SnsProfileWindow;
class SnsReadPost;
class SnsReadProf;
class SnsReport;

// The lines of a text laid out at width pixels a line with the GUI's first font, joined by the
// line-break code "@r", into out of size bytes: a text that does not fit is cut at the last
// whole character that does. The bytes written.
std::size_t joinWrappedLines(char* out, std::size_t size, const char* text, std::int32_t width);

// What the poster's profile shows.
struct SnsProfileDraft {
    std::int32_t likeCount = -1;
    std::int32_t postCount = -1;
    char nickname[64] = {};
    char comment[SnsPostDraft::kTextSize] = {};
    char onlineId[64] = {};
    char itemLine[128] = {};
    bool itemLineShown = false;
    bool colouredName = false;
};

class SnsNpcMenu : public GuiProduct {
public:
    static constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundBeep = 73,
                                  kSoundPage = 74, kSoundBuy = 100;
    static constexpr std::int32_t kMessageNone = 0, kMessageInformation = 1, kMessageConfirmPurchase = 2;
    static constexpr std::int32_t kPendingNone = 0, kPendingProfile = 1, kPendingLike = 2, kPendingReport = 3;
    static constexpr std::size_t kReportSize = 151;
    static constexpr std::size_t kDescriptionSize = 1024;
    static constexpr std::int32_t kPlayLogPurchases = 7;

    // parent: the main menu (null: the menu closes itself). key: the entry of the character-post
    // table. Built and registered closed; the read starts when it opens.
    SnsNpcMenu(GuiProduct* parent, const FixedName& key);
    ~SnsNpcMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;
    void onRefreshKeyGuide() override;
    void updateOpening(float ms) override;

    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);
    void onDecide();
    void like(bool playSound);
    void report(bool playSound);
    void toggleProfilePage(bool playSound);
    void onCursorUp(bool repeat);
    void onCursorDown(bool repeat);
    void showItemDescription();
    void checkPurchase();
    void buy();
    void closeMenu(bool playSound);
    void switchSnsOff();

    // The read post applied as the update does once its screen has closed (tests and the fuzz
    // target drive it with their own lists).
    void applyReadPost(const sns::SnsParamList& post);
    void applyProfile(const sns::SnsParamList& profile, bool pictureRead);

    std::int64_t postId() const { return postId_; }
    const SnsPostDraft& post() const { return post_; }
    const SnsProfileDraft& profile() const { return profile_; }
    bool hasPostWindow() const { return postShown_; }
    bool profileRead() const { return profileRead_ != 0; }
    std::int32_t pendingAction() const { return pending_; }
    std::int32_t page() const { return page_; }
    bool closing() const { return closing_ != 0; }
    std::int32_t messagePurpose() const { return messagePurpose_; }
    std::int32_t messageId() const { return messageId_; }
    const FixedName& attachedItem() const { return item_; }
    bool buyRowEnabled() const;
    const char* helpText() const { return help_; }
    const char* guideText() const { return guide_; }
    SnsReadPost* readPostScreen() const { return readPost_; }
    SnsReadProf* readProfileScreen() const { return readProf_; }
    SnsLike* likeScreen() const { return like_; }
    SnsReport* reportScreen() const { return report_; }
    GuiMainSnsMsgEdit* editor() const;
    GuiMainMenuList* commandList() const { return list_; }
    SnsNicknameWindow* nicknameWindow() const { return nickname_; }
    SnsPostWindow* postWindow() const { return postWindow_; }
    SnsProfileWindow* profileWindow() const { return profileWindow_; }
    SnsNpcBg* background() const { return bg_; }

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    class MsgEditListener : public SnsMsgEditListener {
    public:
        explicit MsgEditListener(SnsNpcMenu* menu) : menu_(menu) {}
        void onDecided(const char* text) override;
        void onCancelled() override {}

    private:
        SnsNpcMenu* menu_;
    };
    class LikeListener : public SnsLikeListener {
    public:
        explicit LikeListener(SnsNpcMenu* menu) : menu_(menu) {}
        void onLiked() override;

    private:
        SnsNpcMenu* menu_;
    };

    bool busy() const;
    void showMessage(const char* textId, std::int32_t purpose, bool readyText);
    void destroyMessage();
    void updateHelpText();
    void updateGuideText();
    void updateChildren();
    void startProfileRead(bool takeChannel);

    GuiProduct* parent_;
    HidListener hid_;
    GuiMainMenuList* list_ = nullptr;  // owned through the tree
    GuiTitleLabel* title_ = nullptr;
    SnsPostDraft post_;
    SnsProfileDraft profile_;
    bool postShown_ = false;
    SnsPostWindow* postWindow_ = nullptr;
    SnsProfileWindow* profileWindow_ = nullptr;
    SnsNpcBg* bg_ = nullptr;
    char reportText_[kReportSize] = {};
    MsgEditListener msgEditListener_{this};
    std::int32_t page_ = 0;
    SnsReadPost* readPost_ = nullptr;
    SnsReadProf* readProf_ = nullptr;
    std::int64_t postId_ = -1;
    SnsLike* like_ = nullptr;
    SnsReport* report_ = nullptr;
    std::int32_t messageId_ = -1;
    std::int32_t messagePurpose_ = kMessageNone;
    FixedName item_{};
    FixedName key_{};
    SnsNicknameWindow* nickname_ = nullptr;
    std::int32_t profileRead_ = 0;
    std::int32_t pending_ = kPendingNone;
    LikeListener likeListener_{this};
    std::int32_t closing_ = 0;
    std::int32_t switchOff_ = 0;
    std::int32_t editorId_ = -1;
    bool profileApplied_ = false;
    char help_[256] = {};
    char guide_[256] = {};
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
