// The ability shop from the first ability's decide to the shown result, and its tutorials.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/AbilityShopMenu.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiAbilityComposition.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundDecide = 4, kSoundBeep = 54;
constexpr std::int32_t kNoticeTrait = 17, kNoticeLevelUp = 18, kNoticeSynthesis = 19;
constexpr std::int32_t kTraitNoticeMs = 5000;

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}


// The window's user data wins over the listener's own shop_. The cast from void* is valid only
// because openQuestion passes this, an AbilityShopMenu*, as that data.
AbilityShopMenu* shopOf(GuiProduct* window, AbilityShopMenu* fallback) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    void* data = w != nullptr ? w->userData() : nullptr;
    return data != nullptr ? static_cast<AbilityShopMenu*>(data) : fallback;
}

// Row 0 is yes. A window of another type gives -1, which the listeners treat as a no.
std::int32_t chosen(GuiProduct* window) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    return w != nullptr ? w->cursorIndex() : -1;
}

// The yes/no text: the question, then the choices of "$restart_04".
void yesNoText(char* out, std::size_t size, const char* question) { util::composeRestartText(out, size, question); }

}  // namespace

// ---- the question listeners ----

std::int32_t AbilityShopMenu::AskCompositCommandListener::onDecide(GuiProduct* window) {
    AbilityShopMenu* shop = shopOf(window, shop_);
    // Cleared before acting, because the yes branch can reach openQuestion. That calls
    // closeQuestion, which would otherwise close the window whose answer is being handled, and
    // clearing it afterwards would lose the new question's id. The other two listeners keep the
    // same order.
    shop->questionId_ = -1;
    if (chosen(window) == 0 && shop->firstList_ != nullptr) shop->beginSecondChoice();
    return 0;
}

std::int32_t AbilityShopMenu::AskOtherStyleCommandListener::onDecide(GuiProduct* window) {
    AbilityShopMenu* shop = shopOf(window, shop_);
    shop->questionId_ = -1;
    if (chosen(window) == 0 && shop->firstList_ != nullptr) shop->askComposition();
    return 0;
}

std::int32_t AbilityShopMenu::CompositDoItCommandListener::onDecide(GuiProduct* window) {
    AbilityShopMenu* shop = shopOf(window, shop_);
    shop->questionId_ = -1;
    if (chosen(window) == 0 && shop->firstList_ != nullptr) shop->compose();
    return 0;
}

// At most one question is up at a time: the earlier one is closed first. That also resets
// questionId_ to -1, so a failed open leaves no stale id.
void AbilityShopMenu::openQuestion(const char* text, CommandListener* listener) {
    closeQuestion();
    GuiMessageWindow* window = util::openSystemMessageWithListener(text, listener, this, 0);
    if (window == nullptr) return;
    window->open(false, true);
    questionId_ = window->getId();
}

void AbilityShopMenu::closeQuestion() {
    GuiMessageWindow* window = questionId_ >= 0 ? findMessageWindow(questionId_) : nullptr;
    if (window != nullptr) {
        // The listener and user data are detached before the close, so the closing window has no
        // way left to call into this shop, which may itself be going away.
        window->setCommandListener(nullptr);
        window->setUserData(nullptr);
        window->setFlags(kFlagAutoDestroy, true);
        window->close(true);
    }
    questionId_ = -1;
}

// ---- the first and second ability ----

void AbilityShopMenu::decideFirstAbility() {
    // Filters the pick in order: missing or unnamed items, and during a tutorial anything but a
    // tutorial ability, only beep; then the composition check may refuse with its own message.
    // Only a pick that passes both reaches a question or the second list.
    const std::int32_t id = firstId();
    db::AbilityItem* item = util::findAbilityItem(id);
    if (item == nullptr || item->getName().isEmpty() || (hasTutorial() && !util::isTutorialAbility(item))) {
        play(kSoundBeep);
        return;
    }
    UpgradeRequirement cost;
    const bool levelUp = getShopMode() == kModeLevelUp;
    const std::int32_t result = util::checkAbilityComposition(item, levelUp, &cost);
    if (result != util::kCompositionOk) {
        util::showCompositionError(result);
        return;
    }
    // In synthesis mode an ability that could be levelled up instead needs a confirmation first. A
    // yes arrives at beginSecondChoice through askComposit_, the same place the direct path goes.
    if (!levelUp && item->isReadyToLevelUp()) {
        char text[512] = {};
        yesNoText(text, sizeof text, "$shop_mes_53");
        openQuestion(text, &askComposit_);
    } else {
        beginSecondChoice();
    }
    refreshHelpText();
    play(kSoundDecide);
}

void AbilityShopMenu::beginSecondChoice() {
    // A level-up takes no second ability, so it goes straight to the final question and leaves the
    // first list on screen.
    if (getShopMode() == kModeLevelUp) {
        askComposition();
        return;
    }
    state_ = kSecondList;
    if (firstList_ != nullptr) firstList_->setHidden(true);
    if (tabs_ != nullptr) tabs_->setHidden(true);
    showPage(4, true);
    // Replaces the kSecondList set above once the page is up, so that runTutorial can frame the
    // second list. Its wait step returns the state to kSecondList when the message is dismissed.
    if (hasTutorial()) state_ = kTutorialSecond;
    refreshHelpText();
}

void AbilityShopMenu::decideSecondAbility() {
    const std::int32_t id = secondId();
    if (id == db::AbilityId::kNone || util::findAbilityItem(id) == nullptr) {
        play(kSoundBeep);
        return;
    }
    const std::int32_t style = db::findStyleWithAbility(id);
    // A negative result means no style uses the ability, and the final question follows at once.
    // Otherwise the player is warned with the style's name, and only a yes leads on to
    // askComposition.
    if (style < 0) {
        askComposition();
        play(kSoundDecide);
        return;
    }
    char name[66] = {};
    db::getStyleTextQuoted(style, name, sizeof name);
    char question[384] = {};
    util::expandText1(question, sizeof question, "$f_sty_mes_12", name);
    char text[512] = {};
    GuiString choices;
    choices.set("$restart_04");
    // The window text is the question, a bar, then the choices. A full question of 383 bytes plus
    // the bar uses 384 of the 511 usable bytes, leaving 127 for the choices; anything longer is
    // cut by snprintf.
    std::snprintf(text, sizeof text, "%s|%s", question, choices.text() ? choices.text() : "");
    openQuestion(text, &askOtherStyle_);
}

// The last question before anything is changed. Both modes end up here, and a yes runs compose
// through doIt_.
void AbilityShopMenu::askComposition() {
    char text[512] = {};
    yesNoText(text, sizeof text, getShopMode() == kModeLevelUp ? "$shop_mes_44" : "$shop_mes_45");
    openQuestion(text, &doIt_);
}

void AbilityShopMenu::compose() {
    const std::int32_t first = firstId();
    db::AbilityItem* item = util::findAbilityItem(first);
    if (item == nullptr) return;
    // The values before, copied through the record's own form.
    before_ = item->stored();
    // Has to be taken before composeAbility changes the item: showResultNotice later prints this
    // old name beside the new one.
    item->getDisplayName(beforeName_, sizeof beforeName_, 1);
    // With no second list the id is kNone, which is what a level-up passes when that list was
    // never made.
    const std::int32_t second = secondList_ != nullptr ? secondId() : db::AbilityId::kNone;
    bool raised = false;
    const bool levelUp = getShopMode() == kModeLevelUp;
    // On failure only the log is written and state_ is left alone, so no result is announced.
    if (!util::composeAbility(shop_, first, levelUp, second, &raised)) {
        Printer::GetInstance()->Print(0, "アビリティ合成に失敗しました。 %s", db::AbilityId(first).getName().c_str());
        return;
    }
    if (firstList_ != nullptr) firstList_->refreshCells();
    // A raised trait gets its own five-second notice first, under kTraitNotice. Without one the
    // state goes directly to kShowResult.
    if (raised) {
        GuiString text;
        text.set("$shop_86");
        noticeId_ = api::showNotice(kNoticeTrait, kTraitNoticeMs, text.text() ? text.text() : "$shop_86", 0, 4, true);
        state_ = kTraitNotice;
    } else {
        state_ = kShowResult;
    }
}

void AbilityShopMenu::showResultNotice() {
    const bool levelUp = getShopMode() == kModeLevelUp;
    resultText_[0] = 0;
    if (levelUp) {
        char now[128] = {};
        // The item is looked up again by id to get its name after the level-up. If it cannot be
        // found, the new name stays empty and the notice is still shown.
        if (const db::AbilityItem* item = util::findAbilityItem(firstId())) item->getDisplayName(now, sizeof now, 1);
        util::expandText2(resultText_, sizeof resultText_, "$shop_75", beforeName_, now);
    } else {
        GuiString text;
        text.set("$shop_88");
        std::snprintf(resultText_, sizeof resultText_, "%s", text.text() ? text.text() : "$shop_88");
    }
    noticeId_ = api::showNotice(levelUp ? kNoticeLevelUp : kNoticeSynthesis, -1, resultText_, 0, 4, true);
    GuiManager* manager = getGuiManager();
    GuiProduct* notice = manager != nullptr && noticeId_ >= 0 ? manager->findProduct(noticeId_, false) : nullptr;
    // From here on manager is known to be non-null, because notice could only come from it.
    if (notice == nullptr) return;
    notice->setFlags(kFlagKeepsRunning, true);
    notice->setDrawLayer(3);
    manager->setFocusProduct(notice);
}

// Undoes beginSecondChoice. A level-up never opened page 4, so it returns to the first list
// directly. Synthesis hides the page but leaves the first list and tabs hidden; restoreFirstList
// brings them back.
void AbilityShopMenu::leaveSecondChoice() {
    if (getShopMode() == kModeLevelUp) {
        state_ = kFirstList;
        refreshHelpText();
        return;
    }
    showPage(4, false);
    state_ = kAfterCancel;
}

void AbilityShopMenu::restoreFirstList() {
    if (firstList_ != nullptr) {
        // The cursor is remembered by key, not by row, because the rebuild can add, drop or move
        // rows. If the ability was on row 5 and is now on row 3, the cursor goes to 3; if it has
        // left the list, the cursor falls back to row 0. The key must be read before the rebuild.
        const FixedName remembered = firstList_->entryKey(firstList_->cursor());
        firstList_->setHidden(false);
        firstList_->rebuild(tabFilter());
        std::int32_t row = 0;
        for (std::int32_t i = 0; i < firstList_->count(); ++i)
            if (firstList_->entryKey(i) == remembered) row = i;
        firstList_->setCursor(row);
        firstList_->refreshCells();
    }
    if (tabs_ != nullptr) tabs_->setHidden(false);
    state_ = kFirstList;
    refreshHelpText();
}

// ---- the tutorials ----

void AbilityShopMenu::openTutorialMessage(const char* textId, std::int32_t v) {
    tutorialWindowId_ = util::openTutorialMessage(textId, 1, v, false);
}

// Polled by the waiting steps. It also reports done when no window was opened or there is no
// manager, so a message that failed to open cannot stall the tutorial.
bool AbilityShopMenu::tutorialMessageDone() {
    GuiManager* manager = getGuiManager();
    if (tutorialWindowId_ >= 0 && manager != nullptr && manager->findProduct(tutorialWindowId_, false) != nullptr)
        return false;
    tutorialWindowId_ = -1;
    return true;
}

void AbilityShopMenu::highlight(float x, float y, float w, float h) {
    // Drops the previous frame first, so this shop has one frame up at most. The coordinates are
    // then truncated to whole pixels.
    endHighlight();
    if (GuiManager* manager = getGuiManager())
        highlightId_ = manager->showTutorialFrame(std::int32_t(x), std::int32_t(y), std::int32_t(w), std::int32_t(h), 0, 6);
}

void AbilityShopMenu::endHighlight() {
    // closeBattleFrame takes no id, so this check keeps the shop from closing a frame it did not
    // put up.
    if (highlightId_ < 0) return;
    highlightId_ = -1;
    if (GuiManager* manager = getGuiManager()) manager->closeBattleFrame();
}

// Runs for a finished, declined or abandoned tutorial alike, and in each case records it in the
// menu state. The bits have to be written before the two flags are cleared, since the flags say
// which bit to set.
void AbilityShopMenu::endTutorial() {
    if (!hasTutorial()) return;
    if (synthesisTutorial_) db::setMenuStateBit(kSynthesisTutorialBit, true);
    if (levelUpTutorial_) db::setMenuStateBit(kLevelUpTutorialBit, true);
    synthesisTutorial_ = levelUpTutorial_ = false;
    // -1 matches no row, which takes away the row highlights that runTutorial set.
    util::highlightListText(commandList_, -1);
    util::highlightListText(sourceList_, -1);
    if (firstList_ != nullptr) {
        firstList_->options &= ~FirstList::Impl::kSpecialTest;
        firstList_->refreshCells();
    }
    refreshHelpText();
}

// Does one step per call. Most steps open something and move to a wait state that polls until it
// is dismissed. Between them the state returns to ordinary ones such as kCommands or kFirstList,
// where this function does nothing and the player acts. The flag a picks the texts: the command
// step shows "$wmtut_uni_00" for synthesis and "$wmtut_uni_10" for level-up.
void AbilityShopMenu::runTutorial() {
    GuiManager* manager = getGuiManager();
    const bool a = synthesisTutorial_;
    switch (state_) {
    case kTutorialTitle:
        if (manager != nullptr) {
            manager->showTutorialTitleDisplay(a ? 16 : 20, 1, 1000);
            if (GuiProduct* title = manager->findProduct(manager->getTitleDisplayId(), false)) {
                title->setDrawLayer(4);
                title->setFlags(kFlagKeepsRunning, true);
            }
        }
        state_ = kTutorialTitleWait;
        break;
    case kTutorialTitleWait:
        // With no manager there is no title to wait for, so the step goes straight on to the
        // question.
        if (manager != nullptr && manager->isTitleDisplayShown()) break;
        if (manager != nullptr) manager->closeTitleDisplay();
        state_ = kTutorialQuestion;
        break;
    case kTutorialQuestion:
        tutorialWindowId_ = util::openTutorialQuestion(a ? "$m_uni_wbt00_10" : "$m_uni_wbt00_30");
        state_ = kTutorialAnswer;
        break;
    case kTutorialAnswer: {
        const std::int32_t answer = util::takeTutorialAnswer(tutorialWindowId_);
        // Negative means not answered yet, so the step is polled again next call. 0 accepts; any
        // other answer ends the tutorial and still records it as done.
        if (answer < 0) break;
        if (answer == 0) {
            state_ = kTutorialCommands;
        } else {
            state_ = kCommands;
            endTutorial();
        }
        break;
    }
    case kTutorialCommands:
        if (manager != nullptr && manager->isTitleDisplayShown()) break;
        if (commandList_ != nullptr) {
            const std::int32_t row = commandList_->findIndexByValue(a ? kSynthesis : kLevelUp);
            // The row's rectangle is relative to the list, so the list's position is added. With
            // the list at (100, 200) and a row at (0, 56), the frame starts at (100, 256).
            const Vector r = commandList_->getItemRect(row);
            highlight(commandList_->position.x + r.x, commandList_->position.y + r.y, r.z, r.w);
            util::highlightListText(commandList_, row);
        }
        openTutorialMessage(a ? "$wmtut_uni_00" : "$wmtut_uni_10", 1);
        state_ = kTutorialGift;
        break;
    case kTutorialGift: {
        if (!tutorialMessageDone()) break;
        // Reached once, after the message is dismissed, because every path below leaves this
        // state. A second pass would grant the ability again.
        const FixedName key = util::grantTutorialAbility();
        db::AbilityItem* item = util::findAbilityItem(db::AbilityId::fromName(key).value());
        endHighlight();
        // Without the gifted ability the remaining steps have nothing to work on, so the tutorial
        // ends and the shop goes on as usual.
        if (item == nullptr) {
            state_ = kCommands;
            endTutorial();
            break;
        }
        if (levelUpTutorial_) item->setMaxPower();
        UpgradeRequirement cost;
        // The order counts: the requirement is read from the item after its power was raised, and
        // refund works from what fill stored.
        cost.fill(item, levelUpTutorial_);
        cost.refund(levelUpTutorial_);
        state_ = kCommands;
        refreshHelpText();
        break;
    }
    case kTutorialSource:
        if (sourceList_ != nullptr) {
            const Vector r = sourceList_->getItemRect(0);
            highlight(sourceList_->position.x + r.x, sourceList_->position.y + r.y, r.z, r.w);
            util::highlightListText(sourceList_, 0);
        }
        openTutorialMessage(a ? "$wmtut_uni_01" : "$wmtut_uni_11", 1);
        state_ = kTutorialSourceWait;
        break;
    case kTutorialSourceWait:
        if (!tutorialMessageDone()) break;
        endHighlight();
        state_ = kSource;
        refreshHelpText();
        break;
    case kTutorialFirst:
        if (firstList_ != nullptr) {
            // The frame covers only the rows on screen, at most kRows, with 28 pixels for each and
            // 12 extra. Three rows give 96 pixels. Its right edge stays 28 pixels short of the
            // 1280-pixel width.
            const float rows = float(firstList_->count() < FirstList::Impl::kRows ? firstList_->count() : FirstList::Impl::kRows);
            highlight(firstList_->position.x, firstList_->position.y, 1280.0f - 28.0f - firstList_->position.x,
                      28.0f * rows + 12.0f);
        }
        openTutorialMessage(a ? "$wmtut_uni_02" : "$wmtut_uni_12", 1);
        state_ = kTutorialFirstWait;
        break;
    case kTutorialFirstWait:
        if (!tutorialMessageDone()) break;
        endHighlight();
        state_ = kFirstList;
        refreshHelpText();
        break;
    case kTutorialSecond:
        if (secondList_ != nullptr) {
            const float rows =
                float(secondList_->count() < SecondList::Impl::kRows ? secondList_->count() : SecondList::Impl::kRows);
            highlight(secondList_->position.x, secondList_->position.y, 1280.0f - 28.0f - secondList_->position.x,
                      28.0f * rows + 12.0f);
        }
        openTutorialMessage(a ? "$wmtut_uni_03" : "$wmtut_uni_13", 3);
        state_ = kTutorialSecondWait;
        break;
    case kTutorialSecondWait:
        if (!tutorialMessageDone()) break;
        endHighlight();
        state_ = kSecondList;
        refreshHelpText();
        break;
    case kTutorialResult:
        // The result notice has to be gone first, so the closing message does not appear over it.
        if (api::isNoticeShown()) break;
        openTutorialMessage(a ? "$wmtut_uni_04" : "$wmtut_uni_14", 1);
        state_ = kTutorialEnd;
        break;
    case kTutorialEnd:
        if (!tutorialMessageDone()) break;
        // The tutorial is recorded only now, after its last message. Leaving the shop earlier does
        // not pass through this step.
        endTutorial();
        state_ = kResultShown;
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::field
