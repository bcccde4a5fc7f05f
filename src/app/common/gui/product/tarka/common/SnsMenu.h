// The social-network menu "#SnsMenu": the screen from which the player composes a post (a
// message, a category, an attached item and a photograph), edits the profile comment and sends
// the post. It owns its child screens (message editor, category list, item menu, nickname
// window and check, the post request) and polls their state bytes in its update. The field,
// battle and score variants differ in what they allow and in the texts they start with.
// GUI thread, under the manager's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/IGuiSnapshotBackupListener.h>
#include <app/common/gui/product/tarka/common/ItemSelectionListener.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {
class GuiMainMenuList;
class GuiModelLoadingMsg;
class GuiTextLabel;
class GuiTitleLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

class GuiMainSnsMsgEdit;
class SnsCategoryList;
class SnsCheckNickname;
class SnsItemMenu;
class SnsNicknameWindow;
class SnsPost;
class SnsPostWindow;
class SnsProfileWindow;
class SnsModelSnap;
class SnsBg;
class SnsBg3d;
class SnsCameraMode;
struct PhotoCameraRecord;

// The longest message, comment or report in characters: 30 in languages 0, 8, 9 and 10 (the
// two-byte ones), 75 in the others.
std::int32_t snsTextLengthLimit();

// Whether the model snap may run: the screen environment reads idle, or does once the GUI's
// switch 3 is on (it is turned off again after the reading).
bool isModelSnapAllowed();

// A row of the post-template sheet "r_post_list": its 16-byte row key, its picture key, the
// title, caption and message text ids and the kind byte.
struct PostTemplate {
    FixedName key{};
    const char* pictureKey = "";
    const char* title = "";
    const char* caption = "";
    const char* message = "";
    std::int32_t kind = -1;
};
// false (out untouched) without the sheet or the row.
bool readPostTemplate(std::int32_t row, PostTemplate* out);
// The number after "facebook" in the row's picture key; -1 without the row.
std::int32_t getPostTemplateNumber(std::int32_t row);
// The row's kind byte; -1 without the row.
std::int32_t getPostTemplateKind(std::int32_t row);

// What the post being composed holds: the texts shown and sent, the attached item and the
// category.
struct SnsPostDraft {
    static constexpr std::size_t kTextSize = 256;
    char subject[kTextSize] = {};
    char title[kTextSize] = {};
    char caption[kTextSize] = {};
    char message[kTextSize] = {};
    FixedName item{};
    std::int32_t category = 0;
    bool photo = false;  // the "#backup" picture is shown
};

class SnsMenu : public GuiProduct {
public:
    static constexpr std::int32_t kKindBattle = 1, kKindField = 2;
    static constexpr std::int32_t kRowCategory = 0, kRowMessage = 1, kRowItem = 2, kRowCamera = 3;
    static constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundWarning = 72,
                                  kSoundPage = 74;
    static constexpr std::size_t kMessageSize = 151, kCommentSize = 151, kNicknameSize = 32;
    // Message purposes.
    static constexpr std::int32_t kMessageNone = 0, kMessageUnavailable = 1, kMessageNicknameRequired = 2,
                                  kMessageNicknameRefused = 3, kMessageConfirmPost = 4;
    enum class ListKind : std::int32_t { kCommands, kItemCategories, kProfile };

    // parent: the menu that opened it (null: it closes itself at the end). Built and registered
    // closed; open opens it.
    SnsMenu(GuiProduct* parent, std::int32_t kind, std::int32_t postNumber, std::int32_t postKind,
            std::int32_t drawLayer, std::int32_t baseLayer);
    ~SnsMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;         // the help text
    void onRefreshKeyGuide() override;  // the guide text
    void updateOpening(float ms) override;

    void setTitle(const char* text);
    void setCaption(const char* text);
    void setMessage(const char* text);
    void setCategory(std::int32_t value);
    void setCameraEnabled(bool on);
    void setCategoryEnabled(bool on);
    void setOuterSnapshotListener(IGuiSnapshotBackupListener* listener) { outerSnapshot_ = listener; }

    // Commands of the input handler.
    void onDecide();
    void onBack(bool playSound);
    void onPostButton(bool playSound);
    void onPageButton(bool playSound);
    void onCursorUp(bool repeat);
    void onCursorDown(bool repeat);
    // Pressed and repeated pad bits after the manager's mask.
    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);

    // The confirmation's first choice: the post request for what the menu holds.
    void startPost();
    void openNicknameEntry();
    void switchSnsOff();
    bool canTakePhoto() const;
    bool isCameraModeOpen() const;
    void openCameraMode();

    // What tests and the variants read.
    const SnsPostDraft& draft() const { return draft_; }
    std::int32_t kind() const { return kind_; }
    std::int32_t category() const { return category_; }
    std::int32_t postNumber() const { return postNumber_; }
    bool isReady() const { return ready_ != 0; }
    std::int32_t closingState() const { return closingState_; }
    std::int32_t messagePurpose() const { return messagePurpose_; }
    std::int32_t messageId() const { return messageId_; }
    std::int32_t page() const { return page_; }
    ListKind currentListKind() const { return current_; }
    GuiMainMenuList* currentList() const;
    GuiMainMenuList* commandList() const { return lists_[0]; }
    const char* helpText() const { return help_; }
    const char* guideText() const { return guide_; }
    const char* listTitleId() const { return listTitleId_; }
    const char* comment() const { return comment_; }
    const char* nickname() const { return nickname_; }
    SnsPost* postScreen() const { return post_; }
    SnsItemMenu* itemMenu() const { return itemMenu_; }
    SnsCategoryList* categoryList() const { return categoryList_; }
    GuiMainSnsMsgEdit* editor() const;
    SnsCheckNickname* nicknameCheck() const { return nicknameCheck_; }
    SnsNicknameWindow* nicknameWindow() const { return nicknameWindow_; }
    SnsPostWindow* postWindow() const { return postWindow_; }
    SnsProfileWindow* profileWindow() const { return profileWindow_; }
    SnsModelSnap* modelSnap() const { return modelSnap_; }
    SnsBg* background() const { return bg_; }
    SnsBg3d* background3d() const { return bg3d_; }
    SnsCameraMode* cameraMode() const { return cameraMode_; }
    PhotoCameraRecord* cameraRecord() const { return cameraRecord_; }
    std::uint32_t visibleMask() const { return visibleMask_; }
    bool photoReady() const { return photoReady_ != 0; }
    std::int32_t pendingCommand() const { return pendingCommand_; }
    bool childOpen() const { return childOpen_ != 0; }
    bool modelSnapAllowed() const { return modelSnapAllowed_ != 0; }
    const FixedName& templateKey() const { return templateKey_; }

protected:
    // The help and guide setters: the own widgets of the score menu, else the main menu's.
    void setHelp(const char* text);
    void setGuide(const char* text);
    void updateListTitle();
    void updateHelpText();
    void updateGuideText();
    void setTemplateKey(const FixedName& key) { templateKey_ = key; }
    void setBattleScore(std::int32_t score, std::int32_t time) {
        battleScore_ = score;
        battleTime_ = time;
    }
    GuiComponent* rootComponent() const { return getRoot(); }
    // The score menu's own help and guide widgets.
    GuiTextLabel* ownHelp_ = nullptr;
    GuiTextLabel* ownGuide_ = nullptr;
    // The opening itself, without a variant's wait.
    void openMenu(bool immediate, bool withInput);

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    class SnapListener : public IGuiSnapshotBackupListener {
    public:
        explicit SnapListener(SnsMenu* menu) : menu_(menu) {}
        void onBackupReady(const char* textureName) override;
        void onBackupReleased() override;

    private:
        SnsMenu* menu_;
    };
    class CategorySelectListener : public SnsCategorySelectListener {
    public:
        explicit CategorySelectListener(SnsMenu* menu) : menu_(menu) {}
        void onSelected(SnsCategoryList* list) override;
        void onCancelled(SnsCategoryList* list) override;

    private:
        SnsMenu* menu_;
    };
    class MsgEditListener : public SnsMsgEditListener {
    public:
        explicit MsgEditListener(SnsMenu* menu) : menu_(menu) {}
        void onDecided(const char* text) override;
        void onCancelled() override {}

    private:
        SnsMenu* menu_;
    };
    class ItemListener : public ItemSelectionListener {
    public:
        explicit ItemListener(SnsMenu* menu) : menu_(menu) {}
        void onItemSelected(const FixedName& item) override;
        void onCancel() override {}

    private:
        SnsMenu* menu_;
    };
    class CameraModeListener : public SnsCameraModeListener {
    public:
        explicit CameraModeListener(SnsMenu* menu) : menu_(menu) {}
        void onCameraModeClosed() override;

    private:
        SnsMenu* menu_;
    };
    class NameEditListener : public SnsMsgEditListener {
    public:
        explicit NameEditListener(SnsMenu* menu) : menu_(menu) {}
        void onDecided(const char* text) override;
        void onCancelled() override;

    private:
        SnsMenu* menu_;
    };
    class HelpListener : public SnsItemMenuHelpListener {
    public:
        explicit HelpListener(SnsMenu* menu) : menu_(menu) {}
        void setHelpText(const char* text) override { menu_->setHelp(text); }
        void setGuideText(const char* text) override { menu_->setGuide(text); }

    private:
        SnsMenu* menu_;
    };
    class PostListener : public SnsPostListener {
    public:
        explicit PostListener(SnsMenu* menu) : menu_(menu) {}
        void onPosted() override;

    private:
        SnsMenu* menu_;
    };

    void makeCurrent(ListKind kind, bool reset);
    void openEditor(const char* titleId, std::int32_t limit, char* buffer, std::size_t size,
                    SnsMsgEditListener* listener, std::int32_t mode);
    void showSystemMessage(const char* textId, std::int32_t purpose);
    void destroyMessage();
    void openNicknameWindow();
    void closeNicknameWindow();
    void applyItemFilter();
    void afterChildOpened();
    void updateChildren();
    bool photoPending() const;
    void destroyChild(GuiProduct*& child);
    void stepLeaving();
    void showModelLoading(std::int32_t command);

    GuiProduct* parent_;
    std::int32_t kind_;
    HidListener hid_;
    GuiMainMenuList* lists_[3] = {};  // owned through the tree
    SnsPostWindow* postWindow_ = nullptr;
    SnsProfileWindow* profileWindow_ = nullptr;
    ListKind current_ = ListKind::kCommands;
    std::int32_t category_ = 8;
    CategorySelectListener categoryListener_{this};
    GuiTitleLabel* listTitle_ = nullptr;
    const char* listTitleId_ = "$pause_snap";
    char message_[kMessageSize] = {};
    char comment_[kCommentSize] = {};
    char nickname_[kNicknameSize] = {};
    MsgEditListener msgEditListener_{this};
    SnapListener snapListener_{this};
    SnsModelSnap* modelSnap_ = nullptr;
    SnsBg3d* bg3d_ = nullptr;
    SnsBg* bg_ = nullptr;
    std::int32_t page_ = 0;
    std::int32_t closingState_ = 0;
    IGuiSnapshotBackupListener* outerSnapshot_ = nullptr;
    std::int32_t photoReady_ = 0;
    SnsItemMenu* itemMenu_ = nullptr;
    ItemListener itemListener_{this};
    std::int32_t battleScore_ = -1;
    std::int32_t battleTime_ = -1;
    CameraModeListener cameraModeListener_{this};
    std::int32_t postNumber_;
    bool hasPostNumber_;
    std::int32_t ready_ = 0;
    std::int32_t messagePurpose_ = kMessageNone;
    std::int32_t messageId_ = -1;
    NameEditListener nameEditListener_{this};
    std::int32_t pendingCommand_ = 0;
    GuiModelLoadingMsg* loadingMsg_ = nullptr;
    std::int32_t childOpen_ = 0;
    SnsPost* post_ = nullptr;
    SnsNicknameWindow* nicknameWindow_ = nullptr;
    HelpListener helpListener_{this};
    PhotoCameraRecord* cameraRecord_ = nullptr;  // owned; null when the player is no actor
    SnsCameraMode* cameraMode_ = nullptr;
    FixedName templateKey_{};
    std::uint32_t visibleMask_ = 0;
    SnsCheckNickname* nicknameCheck_ = nullptr;
    char enteredNickname_[kNicknameSize] = {};
    PostListener postListener_{this};
    std::int32_t postKind_;
    std::int32_t modelSnapAllowed_ = 0;

    SnsCategoryList* categoryList_ = nullptr;
    std::int32_t editorId_ = -1;
    SnsPostDraft draft_;
    bool cameraEnabled_ = true;
    bool categoryEnabled_ = true;
    bool everOpened_ = false;
    char help_[256] = {};
    char guide_[256] = {};
    std::uint8_t lastState_ = kConstructed;
};

// Opened by the field main menu, optionally for a post-template row (-1 a free post).
class FieldSnsMenu : public SnsMenu {
public:
    FieldSnsMenu(GuiProduct* parent, std::int32_t templateRow);
    ~FieldSnsMenu() override;
};

// Opened by the battle pause menu: the battle HP window lowered behind it while it stands.
class BattleSnsMenu : public SnsMenu {
public:
    static constexpr std::uint8_t kBattleMenuFlag = 0x40;
    BattleSnsMenu();
    ~BattleSnsMenu() override;
    std::int32_t savedHpLayer() const { return savedHpLayer_; }

private:
    std::int32_t savedHpLayer_ = -1;
};

// Opened by the battle score screen: it asks for a screen capture first and shows only once
// the capture is reported, however early it is opened.
class ScoreSnsMenu : public SnsMenu {
public:
    ScoreSnsMenu(const char* title, const char* scoreText, std::int32_t battleScore, std::int32_t battleTime);
    ~ScoreSnsMenu() override;
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;
    bool openPending() const { return openPending_ != 0; }
    bool snapshotLatched() const { return snapshotReady_ != 0; }

private:
    void buildScoreWidgets();
    void showWaiting(bool on);
    bool waiting_ = false;
    std::int32_t snapshotReady_ = 0;
    std::int32_t openPending_ = 0;
    std::int32_t pendingInput_ = 0;
    bool withMainMenu_ = false;
};

}  // namespace vireo::gui::tarka::common

namespace vireo::sns {

// A post's title: the area's two names (the running battle's location title and place when it
// has one) as GUI texts, "$f_sns_16a" over both when the second is not empty, else the first.
char* formatPostTitle(char* out, std::size_t size);
// A score post's title: "$f_sns_16" over the name (at most 15 characters) and the number.
char* formatScoreTitle(char* out, std::size_t size, const FixedName& name, std::int32_t number);

}  // namespace vireo::sns
