// The main menu's first page "#MainTopMenu": a list of up to ten entries, each opening one menu
// screen. Which entries are listed follows the database's menu unlock bits (all of them with
// "menu_full_open"), which are grey follows the party leader, the zone and the menu tutorial
// the menu flags ask for; entries 8, 15 and 21 carry a new mark until first chosen. The style
// tutorial shows its picture and asks whether to be shown the style menu (the style entry is
// framed) or to have style 2 equipped for the player. Created closed by its main menu, which
// opens it and destroys it.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiDestPoint;
class GuiMainMenu;
class GuiTextLabel;

class GuiMainTopMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxEntries = 10;
    static constexpr float kRowHeight = 44.0f;
    static constexpr std::uint32_t kEnabledColour = 0xFFFFFFFF, kDisabledColour = 0xFF808080;

    struct Entry {
        std::int32_t id;
        bool enabled;
        bool marked;  // not visited yet
    };

    GuiMainTopMenu(GuiMainMenu* owner, std::int32_t mode, std::int32_t value1, std::int32_t value2);
    ~GuiMainTopMenu() override;

    // The entry with the id gets the cursor when it is listed; the help line follows.
    void restoreCursor(std::int32_t id);
    void setListCursor(std::int32_t row);
    // The cursor entry's id, 0 without entries.
    std::int32_t getCursorId() const;
    std::int32_t cursorRow() const { return cursor_; }
    // The two values of the main menu kept with the screen.
    std::int32_t value(std::int32_t index) const { return index == 0 || index == 1 ? values_[index] : 0; }
    // Opens with input and starts the slide-in delay ms late.
    void openDelayed(float delayMs, bool withInput);

    void decide();
    void cancel();
    void moveCursor(bool down);
    // Menu tutorial: 0 none, 2 option tutorial, 3, 4 style tutorial.
    std::int32_t tutorialMode() const { return tutorial_; }
    void endTutorial();
    // The style tutorial's step: 0 none; 1 the picture asked for, 2 it shows, 3 the question
    // asked for, 4 it waits for its answer, 5 the guide asked for, 6 the guide shows. Input is
    // ignored while a step runs.
    std::int32_t tutorialStep() const { return step_; }
    // The tutorial's question or guide message, -1 none.
    std::int32_t tutorialWaitId() const { return waitId_; }

    // The refusal or tutorial message the menu keeps, -1 none.
    std::int32_t keptMessageId() const { return messageId_; }
    std::int32_t entryCount() const { return count_; }
    const Entry& entry(std::int32_t row) const { return entries_[row]; }
    std::int32_t rowOf(std::int32_t id) const;
    // The decided look: entries 17 and 20 keep the top menu under their screen.
    bool decidedLook() const { return decidedLook_; }
    const char* headerId() const { return headerId_; }
    GuiTextLabel* rowLabel(std::int32_t row) const { return row >= 0 && row < count_ ? rows_[row] : nullptr; }

    // The label and help text of an entry id 0..21 (empty outside).
    static const char* labelOf(std::int32_t id);
    static const char* helpOf(std::int32_t id);

    void update(float ms) override;
    void activate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override { updateHelpText(); }  // the help line
    void onRefreshKeyGuide() override;
    GuiProduct* getAccessor(std::int32_t slot) override;
    void updateHelpText();

private:
    void buildEntries();
    void refreshEntries();
    void refreshHeader();
    void showRows();
    bool mapBlocked() const;
    void openRefusal();
    void runTutorialStep();
    // The style tutorial's second answer: style 2's empty garb, weapon and shield slots take
    // the first free pieces of kinds 8, 1 and 9.
    void equipStyleTutorial();

    GuiMainMenu* owner_;
    std::int32_t mode_;
    std::int32_t values_[2];
    GuiComponent* container_ = nullptr;
    GuiTextLabel* header_ = nullptr;
    GuiTextLabel* rows_[kMaxEntries] = {};
    GuiString rowTexts_[kMaxEntries];
    GuiString headerText_;
    Entry entries_[kMaxEntries] = {};
    std::int32_t count_ = 0;
    std::int32_t cursor_ = 0;
    std::int32_t tutorial_ = 0;
    bool decidedLook_ = false;
    const char* headerId_ = "$f_mtxt_00";
    std::int32_t messageId_ = -1;
    std::int32_t messageKind_ = 0;  // 1 a refusal, 2 the option tutorial
    std::uint8_t seenState_ = kConstructed;
    std::int32_t step_ = 0;
    std::int32_t waitId_ = -1;
    bool tutorialStarted_ = false;
};

// The world map's rules, one for every screen that asks them.
// Story progress flag n is reached once the party's progress value is n or more.
bool isStoryProgressReached(std::int32_t flag);
// A map point (a map layer) of level 1..4 (its region style) is open once the story reached
// progress flag 10, 20, 30 or 40; a point of any other level always is, and every point is
// with "menu_full_open".
bool isMapPointOpen(std::int32_t level);
// The map layer the player stands on: the party counter the field's navigation record names;
// while it names none, the layer the field's navigation map shows (-1 without a map).
std::int32_t playerMapLayer();
// A user destination point's name into out (at most size - 1 bytes): its own when it has a
// kind and a name, else "%s %2d" of "$m_res_fl_wmw33" and index + 1. Null point: the default.
void getDestPointName(char* out, std::size_t size, std::int32_t index, const GuiDestPoint* point);

}  // namespace vireo::gui
