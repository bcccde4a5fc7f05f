// "#InstallMenu", the main-menu page that installs game data to local storage: the sizes of
// the two data sets and the free space, three choices (everything, the first set, and removing
// what is installed, offered only while something is), a yes/no question, the chosen install
// command on the loader with its progress (elapsed and remaining time, a bar, a percentage),
// then a finish or error message after which the main menu closes. The page starts a status
// check as it is made and builds its choices once the check has run. The install service is
// the loader's; the game hands the page its request and status (absent: installing is not
// possible). GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/loader/InstallService.h>

#include <cstdint>

namespace vireo::gui {
class GuiMainMenu;
class GuiMainConfigTrackBar;
class GuiTextLabel;
class ShopBgInfo;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

// One choice row: parts 2145 of the common resource (its label part 2153 the choice text; a
// plain component and a label of its own without them) and the installed mark, icon glyph 36.
class InstallCell : public GuiComponent {
public:
    static constexpr std::int32_t kPart = 2145, kLabelPart = 2153, kMarkAnchorPart = 2159;
    static constexpr float kLabelFit = 280.0f;
    InstallCell();
    // index < 0: a blank row.
    void setChoice(std::int32_t index, bool enabled, bool marked);
    void setScale(float scale);
    void setRowOffset(float y);

    GuiComponent* parts = nullptr;
    GuiTextLabel* choiceLabel = nullptr;
    GuiTextLabel* markLabel = nullptr;
    std::int32_t index = -1;
    bool enabled = false;
    bool marked = false;

private:
    GuiString choiceText_, markText_;
};

struct InstallListImpl {
    static constexpr std::uint32_t kVisibleRows = 3;
    static constexpr std::int32_t kRowHeight = 29;
    static constexpr float kListWidth = 1280.0f;
    static constexpr std::uint32_t kChoices = 3;

    bool isChoiceEnabled(std::int32_t row) const;
    bool isChoiceMarked(std::int32_t row) const;

    GuiComponent* createCell(std::uint32_t) { return new InstallCell(); }
    std::uint32_t getCount() const { return kChoices; }
    void refreshCell(GuiComponent* cell, std::uint32_t row);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {110.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    std::uint32_t firstInstalled = 0;
    std::uint32_t secondInstalled = 0;
    std::uint32_t enoughAll = 0;
};

class InstallMenu : public GuiProduct {
public:
    static constexpr std::int32_t kPictureSet = 32;
    using List = GuiVirtualPopupListBox<InstallListImpl>;
    enum State : std::int32_t {
        kChoosing = 0,
        kConfirming = 1,
        kInstallingFirst = 2,
        kInstallingAll = 3,
        kRemoving = 4,
        kFinished = 5,
        kError = 6,
        kWarning = 7,
    };

    // What the game gives the page: the install request (sub-code → command id, 0 when none
    // was posted) and the status read; absent, installing is not possible.
    struct Services {
        std::uint32_t (*request)(std::uint32_t subCode) = nullptr;
        bool (*readStatus)(loader::InstallStatus* out) = nullptr;
        // Whether a command id is still pending (null: the task-id server's answer).
        bool (*pending)(std::uint32_t id) = nullptr;
    };
    static void setServices(const Services& services);
    static const Services& services();

    static std::int64_t toMiB(std::int64_t bytes);
    // " 0:59", "1:01:01".
    static void formatElapsed(char* out, std::size_t size, float elapsedMs);
    // "%3d %", "  0 %" for a total of 0; done is held at total.
    static void formatPercent(char* out, std::size_t size, std::int64_t done, std::int64_t total);
    // Whole seconds still to go at the rate so far; done is held at total.
    static std::int64_t remainingSeconds(std::int64_t done, std::int64_t total, float elapsedMs);

    explicit InstallMenu(GuiMainMenu* owner);
    ~InstallMenu() override;
    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;

    void decide();
    void cancel();
    bool cursorUp(bool repeat);
    bool cursorDown(bool repeat);
    void handleInput(std::uint32_t pressed, std::uint32_t repeated);

    std::int32_t state() const { return state_; }
    bool built() const { return built_; }
    ShopBgInfo* background() const { return background_; }
    bool acceptsInput() const { return acceptInput_; }
    List* list() const { return list_; }
    GuiComponent* selectionPage() const { return container_; }
    GuiMainConfigTrackBar* trackBar() const { return trackBar_; }
    const char* guideText() const { return guide_.text(); }
    const char* elapsedText() const { return elapsedText_; }
    const char* remainingText() const { return remainingText_.text(); }
    const char* percentText() const { return percentText_; }
    float barValue() const { return barValue_; }
    std::int32_t messageIndex() const { return messageIndex_; }
    // The text of the last question or message the page opened.
    const char* messageText() const { return lastMessage_; }
    std::int64_t needAll() const { return needAll_; }
    std::int64_t needFirst() const { return needFirst_; }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    bool isPending(std::uint32_t id) const;
    loader::InstallStatus readStatus() const;
    void buildSelectionPage();
    void buildProgressPage();
    // 0 running, 1 done whole, 2 ended short.
    std::int32_t pollInstall();
    void showFinishMessage(std::int32_t index);
    void showErrorMessage(std::int32_t index, std::int64_t value);
    void openMessage(const char* name, const char* text);
    void setGuide(const char* id);
    void setSelectionVisible(bool shown);
    void hideAll();
    void updateMessageState(const char* name);
    // A row of the page: the parts id of the common resource at (x, y) with its label part's
    // text (a label of its own when the part is missing); null text leaves the label alone.
    GuiComponent* copyBackgroundPart(std::int32_t partsId);
    GuiComponent* addRow(GuiComponent* parent, std::int32_t partsId, float x, float y, std::int32_t labelPart,
                         const char* text, GuiTextLabel** labelOut = nullptr);
    void removeSelectionFrame();

    Listener listener_;
    GuiMainMenu* owner_;
    ShopBgInfo* background_ = nullptr;
    std::int32_t state_ = kChoosing;
    bool built_ = false;
    bool acceptInput_ = false;
    bool containerSettled_ = false;
    bool closing_ = false;
    std::uint32_t checkCommandId_ = 0;
    std::uint32_t commandId_ = 0;
    float elapsedMs_ = 0.0f;
    std::int64_t needAll_ = 0;
    std::int64_t needFirst_ = 0;
    bool firstPending_ = false;
    std::int32_t chosen_ = 0;
    std::int32_t messageIndex_ = -1;
    GuiComponent* container_ = nullptr;
    List* list_ = nullptr;
    GuiComponent* selectionFrame_ = nullptr;
    GuiComponent* cursorPart_ = nullptr;
    GuiComponent* freePart_ = nullptr;
    GuiComponent* busyPart_ = nullptr;
    GuiComponent* secondBusyPart_ = nullptr;
    GuiComponent* selectionGroup_[9] = {};
    GuiTextLabel* guideLabel_ = nullptr;
    GuiTextLabel* elapsedLabel_ = nullptr;
    GuiTextLabel* remainingLabel_ = nullptr;
    GuiTextLabel* percentLabel_ = nullptr;
    GuiMainConfigTrackBar* trackBar_ = nullptr;
    GuiString guide_, remainingText_;
    GuiString texts_[24];
    std::int32_t textCount_ = 0;
    char elapsedText_[32] = {};
    char percentText_[32] = {};
    char lastMessage_[512] = {};
    float barValue_ = 0.0f;
};

}  // namespace vireo::gui::tarka::field
