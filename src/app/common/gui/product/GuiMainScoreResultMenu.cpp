/*
 * Lists the battles that have a best score and opens the result screen for the chosen one.
 * BossListImpl::build collects and sorts the entries once, rows_ holds cursor and scroll position,
 * and refreshCells paints the visible cells for the difficulty in impl_. state_ decides what input
 * does: the list reacts in kList only, and decide moves to kResultShown. From there update watches
 * the result screen by its id and, once it has closed, either returns to the list or leaves with
 * the chosen battle.
 */
#include <app/common/gui/product/GuiMainScoreResultMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/GuiBattleResult.h>
#include <app/common/gui/product/GuiMainArchiveRows.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/io/Hid.h>
#include <app/common/sns/ScorePost.h>
#include <util/lib_sys/DebugLog.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using ScoreRows = db::DatasheetRef<ds::schema::kBtScoreRsltFields>;
#define SCORE(name) db::fieldIndex(ds::schema::kBtScoreRsltFields, name)

constexpr std::uint32_t kActionLoop = 2;
constexpr std::uint32_t kLoopRed = 41, kLoopGreen = 35, kLoopYellow = 43;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = 2.0f, kListY = 203.0f;
constexpr std::int32_t kBattleResultResource = 16;  // "gr_result"

// entry returns a reference, so an index out of range needs an object that outlives the call.
const BossListEntry kEmptyEntry{};

// One instance without state of its own serves this type of menu. The product is therefore checked
// by cast and by kind before its buttons are dispatched.
class ScoreListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainScoreResultMenu*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!menu || !pad || menu->kind != GuiMainScoreResultMenu::kScreenKind) return;
        ButtonRecord table[kMenuButtonCount];
        util::buildButtonStates(table, pad, 0xFFFFFFFFu);
        util::dispatchButtons(table, menu);
    }
};
ScoreListener gListener;

// Reads the low 18 bits as a signed number: 0x3FFFF becomes 262143 - 262144 = -1, while 0x1FFFF
// has the sign bit clear and stays 131071.
std::int32_t signExtend18(std::uint32_t v) {
    v &= 0x3FFFFu;
    return (v & 0x20000u) ? std::int32_t(v) - 0x40000 : std::int32_t(v);
}

bool isEmpty(const FixedName& name) { return name.chars[0] == 0; }

}  // namespace

// Rebuilds the list from the sheet, ordered by sort key. resultCount[d] must stay equal to the
// number of kept entries with a result in difficulty d, because stepDifficulty skips difficulties
// by it.
void BossListImpl::build() {
    // The mask allows 0 to 7 but there are three record slots, so record tests the range before it
    // indexes.
    difficulty = db::getDifficulty() & 7;
    count = 0;
    resultCount[0] = resultCount[1] = resultCount[2] = 0;
    for (BossListEntry& e : entries) e = BossListEntry{};
    ScoreRows sheet("r_bt_score_rslt");
    bool overflow = false;
    for (std::int32_t i = 0; i < sheet.count(); ++i) {
        const std::uint8_t* row = sheet.row(i);
        if (!row) continue;
        const std::int32_t situation = signExtend18(ScoreRows::u(row, SCORE("i18BattleSituationId")));
        BossListEntry e;
        bool any = false;
        for (std::int32_t d = 0; d < 3; ++d) {
            if (const db::BattleScore* s = db::findBattleBestScore(situation, d)) {
                e.has[d] = true;
                e.records[d] = *s;
                any = true;
            }
        }
        // One result in any difficulty is enough to be listed. In the others the row is shown
        // grey.
        if (!any) continue;
        e.name = sheet.text(row, SCORE("sTitleId"));
        e.sortKey = std::int32_t(ScoreRows::u(row, SCORE("u8SortId")));
        std::int32_t at = count;
        if (count == kCapacity) {
            // Full: the new row takes the last place only when its key is smaller.
            overflow = true;
            if (e.sortKey >= entries[kCapacity - 1].sortKey) continue;
            at = kCapacity - 1;
        } else {
            ++count;
        }
        for (std::int32_t d = 0; d < 3; ++d) {
            // The entry pushed out of the last place takes its results out of the counts before it
            // is overwritten. overflow tells this from the row that fills the last free place,
            // where nothing is lost.
            if (at == kCapacity - 1 && count == kCapacity && overflow && entries[at].has[d]) --resultCount[d];
        }
        entries[at] = e;
        for (std::int32_t d = 0; d < 3; ++d)
            if (e.has[d]) ++resultCount[d];
        // The entries before it are sorted, so the new one moves up until its key fits: 15 after
        // 10, 20, 30 moves two places to index 1. The strict comparison keeps equal keys in sheet
        // order.
        while (at > 0 && entries[at].sortKey < entries[at - 1].sortKey) {
            const BossListEntry t = entries[at];
            entries[at] = entries[at - 1];
            entries[at - 1] = t;
            --at;
        }
    }
    if (overflow) debugPrintf("[GUI] boss list: more than 128 results, the 128 first by sort id kept\n");
}

// Finds the next difficulty worth showing, wrapping at both ends: one with results, or the game's
// current one even without any. The highest is 2 with the flag set, otherwise 1. With the flag
// set, 2 forward becomes 3, wraps to 0 and is returned if it qualifies. If nothing qualifies, d
// comes back, which callers read as no change.
std::int32_t BossListImpl::stepDifficulty(std::int32_t d, bool forward) const {
    const FixedName fined = FixedName::fromText("flg_sys_fined");
    const std::int32_t max = db::getEventFlag(&fined) ? 2 : 1;
    const std::int32_t current = db::getDifficulty();
    std::int32_t t = d;
    for (std::int32_t tries = 0; tries < max; ++tries) {
        t += forward ? 1 : -1;
        if (t < 0) t = max;
        if (t > max) t = 0;
        if ((t >= 0 && t < 3 && resultCount[t] > 0) || t == current) return t;
    }
    return d;
}

const BossListEntry& BossListImpl::entry(std::int32_t index) const {
    return index >= 0 && index < kCapacity ? entries[index] : kEmptyEntry;
}

// Null when the entry has no result in the shown difficulty. The pointer leads into entries, so it
// must not be kept across another build.
const db::BattleScore* BossListImpl::record(std::int32_t index) const {
    const BossListEntry& e = entry(index);
    return difficulty >= 0 && difficulty < 3 && e.has[difficulty] ? &e.records[difficulty] : nullptr;
}

BossRank bossRankOf(const db::BattleScore* record) {
    BossRank r;
    if (!record) return r;
    // The mark is read as a signed byte: a stored 255 becomes -1, and a negative rank shows no
    // medal.
    const std::int32_t rank = std::int8_t(record->mark);
    std::int32_t tier = 0, digit = 0;
    db::splitRank(&tier, &digit, rank);
    r.action = tier == 0 ? kLoopRed : tier == 1 ? kLoopGreen : kLoopYellow;
    r.medalShown = rank >= 0;
    std::snprintf(r.digit, sizeof r.digit, "%d", int(digit));
    return r;
}

std::int32_t GuiMainScoreResultMenu::secondsToMs(std::int32_t seconds) {
    // Multiplied in 64 bits and then clamped: 2147483 seconds still fit as 2147483000 ms, one more
    // second gives INT_MAX.
    const std::int64_t ms = std::int64_t(seconds) * 1000;
    if (ms > INT_MAX) return INT_MAX;
    if (ms < INT_MIN) return INT_MIN;
    return std::int32_t(ms);
}

// Fills the battle result store as if the battle had just ended, so the result screen can show an
// old record. The reset comes first because the time is added, not set. Score and best score are
// the same value, since the record is itself the best one.
void GuiMainScoreResultMenu::recordResult(const FixedName& name, const db::BattleScore& record) {
    db::resetBattleResults();
    db::setBattleResultScoreName(name);
    db::setBattleResultScore(record.value);
    db::setBattleResultBestScore(record.value);
    db::setBattleResultGrade(record.mark);
    db::setBattleResultDifficulty(record.difficulty);
    db::addBattleResultTime(secondsToMs(record.value2));
    db::advanceBattleResult();
}

GuiMainScoreResultMenu::GuiMainScoreResultMenu(GuiMainMenu* mainMenu, std::int32_t mode)
    : GuiProduct("#MainScoreResult"), mainMenu_(mainMenu), mode_(mode) {
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    auto* title = makeTitleLabel("$f_menu_71", 420.0f, 163.0f);
    root->appendChild(title);
    difficultyLabel_ = makeTitleLabel(nullptr, 1030.0f, 82.0f);
    root->appendChild(difficultyLabel_);
    // The list comes first: the row count, the scroll bar and the cells below are all taken from
    // it.
    impl_.build();
    rows_.count = impl_.count;
    rows_.visible = kVisible;
    rows_.resetToTop();
    listRoot_ = new GuiFrame();
    listRoot_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < kCells; ++i) {
        auto* label = new GuiTextLabel();
        label->fontSlot = 1;
        label->position = Vector{66.0f, kRowPitch * float(i), 0.0f, 1.0f};
        label->boxWidth = 360;
        label->boxHeight = 28;
        if (getGuiManager()->isLargeFont()) label->textOptions |= 0x20u;
        listRoot_->appendChild(label);
        names_[i] = label;
        digits_[i] = makeTitleLabel("", 380.0f, kRowPitch * float(i));
        listRoot_->appendChild(digits_[i]);
    }
    scrollBar_ = new GuiMainScrollBar(420, kVisible);
    scrollBar_->position = Vector{418.0f, 0.0f, 0.0f, 1.0f};
    // An empty list is given to the bar as one item.
    scrollBar_->setItemCount(impl_.count > 1 ? impl_.count : 1);
    scrollBar_->setPosition(0);
    listRoot_->appendChild(scrollBar_);
    root->appendChild(listRoot_);
    // Needs all labels and the scroll bar in place, as it writes to each of them.
    refreshCells();
    setRoot(root);
    showDifficultyTitle();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
}

GuiMainScoreResultMenu::~GuiMainScoreResultMenu() {
    book_.release();
    // A result screen still open goes with the menu; -1 means there is none.
    if (resultScreenId_ >= 0)
        if (GuiManager* manager = api::getGuiManager()) manager->destroyProduct(resultScreenId_, true);
}

// Repaints all cells from rows_.top and impl_.difficulty. Call it after either changes.
void GuiMainScoreResultMenu::refreshCells() {
    if (scrollBar_) scrollBar_->setPosition(rows_.top);
    for (std::int32_t i = 0; i < kCells; ++i) {
        const std::int32_t index = rows_.top + i;
        // Past the end, -1 selects the empty entry, so spare cells lose the text of an earlier
        // scroll position.
        const BossListEntry& e = impl_.entry(index < impl_.count ? index : -1);
        const db::BattleScore* rec = index < impl_.count ? impl_.record(index) : nullptr;
        // One byte longer than the name and zeroed, so a name that fills all of its characters
        // still ends with a terminator.
        char text[FixedName::kSize + 1] = {};
        std::memcpy(text, e.name.chars, FixedName::kSize);
        nameTexts_[i].set(text);
        names_[i]->textId = nameTexts_[i].text();
        ranks_[i] = bossRankOf(rec);
        // Until the medal parts are in the resource the digit carries the medal's colour.
        digits_[i]->setText(ranks_[i].digit);
        const std::uint32_t rgb = ranks_[i].action == kLoopRed     ? 0xFF6060u
                                  : ranks_[i].action == kLoopGreen ? 0x60FF60u
                                                                   : 0xFFE040u;
        for (auto& colour : digits_[i]->colors) {
            colour[0] = std::uint8_t(rgb >> 16), colour[1] = std::uint8_t(rgb >> 8), colour[2] = std::uint8_t(rgb);
            colour[3] = 255;
        }
        grey_[i] = rec == nullptr;
        const std::uint8_t c = rec ? 255 : 128;
        for (auto& colour : names_[i]->colors) {
            colour[0] = colour[1] = colour[2] = c;
            colour[3] = 255;
        }
        names_[i]->flags |= kObjectDirty;
    }
}

void GuiMainScoreResultMenu::showDifficultyTitle() {
    const std::int32_t d = impl_.difficulty;
    difficultyTitle_.set(d == 0 ? "$title_easy" : d == 1 ? "$title_normal" : "$title_hard");
    difficultyLabel_->setText(difficultyTitle_.text());
}

void GuiMainScoreResultMenu::setDpad(std::uint8_t on) {
    io::Hid* hid = io::getHid();
    if (getHidId() == kNoHidId || !hid) return;
    // The subtraction is unsigned: an id below the first pad wraps to a huge index and fails the
    // test.
    const std::uint32_t index = getHidId() - kFirstPadHidId;
    if (index < 2 && hid->pads[index]) hid->pads[index]->stickToDpad = on;
}

void GuiMainScoreResultMenu::update(float ms) {
    const std::uint8_t previous = seenState_;
    // Leaving the active state: the emulation goes back on before the input source is let go.
    if (previous == kActive) setDpad(1);
    GuiProduct::update(ms);
    // Gets seenState_ before the next line overwrites it, so it can still tell the old state from
    // the new.
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
        setDpad(0);
    } else if (stateByte() == kActive) {
        // The emulation is off while the list has the input and on while the result screen is up.
        setDpad(state_ == kResultShown ? 1 : 0);
    }
    GuiManager* manager = getGuiManager();
    if (state_ == kWaiting) {
        // Inside the main menu the list waits until that menu is active, standing alone until it
        // is active itself.
        if (mainMenu_ ? mainMenu_->stateByte() == kActive : stateByte() == kActive) {
            state_ = kList;
            util::refreshFocusDecorations();
        }
    } else if (state_ == kResultShown) {
        // Looked up by id in each update instead of keeping a pointer that could outlive the
        // screen.
        auto* result = dynamic_cast<GuiBattleResult*>(manager->findProduct(resultScreenId_, true));
        if (!result) return;
        const bool chosen = result->mode() == 2 && (result->resultFlags() & GuiBattleResult::kFlagRetry) != 0;
        // Hidden as soon as the choice is made, so the list does not show again behind the closing
        // result screen.
        getRoot()->setHidden(chosen);
        if (result->stateByte() != kClosed) return;
        if (chosen) {
            if (const db::BattleScore* rec = impl_.record(rows_.cursor))
                manager->setMainMenuExit(rec->key, rec->difficulty);
            state_ = kChosen;
            closeOrLeaveMainMenu(mainMenu_, true);
            manager->destroyProduct(resultScreenId_, true);
        } else {
            state_ = kList;
            manager->destroyProduct(resultScreenId_, false);
        }
        // Cleared so that the destructor does not destroy the same screen a second time.
        resultScreenId_ = -1;
        util::refreshFocusDecorations();
    }
}

void GuiMainScoreResultMenu::updateOpening(float ms) {
    // The opening does not advance until the requested book is open.
    if (book_.step() != GuiBookRequest::kOpen) return;
    GuiProduct::updateOpening(ms);
}

void GuiMainScoreResultMenu::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    // Checked after the base call, so the book stays held until the menu has fully closed.
    if (stateByte() == kClosed) book_.release();
}

void GuiMainScoreResultMenu::activate() {
    GuiProduct::activate();
    util::refreshFocusDecorations();
}

void GuiMainScoreResultMenu::deactivate() {
    getGuiManager()->setHelpText("", nullptr, false);
    GuiProduct::deactivate();
}

void GuiMainScoreResultMenu::updateHelp() {
    const BossListEntry& e = impl_.entry(rows_.cursor < impl_.count ? rows_.cursor : -1);
    help_[0] = 0;
    if (!isEmpty(e.name)) {
        char name[FixedName::kSize + 1] = {};
        std::memcpy(name, e.name.chars, FixedName::kSize);
        util::expandText1(help_, sizeof help_, mode_ != 0 ? "$f_sr_01h" : "$f_sr_00h", name);
    }
    getGuiManager()->setHelpText(help_, nullptr, false);
}

void GuiMainScoreResultMenu::onRefreshKeyGuide() {
    // The hint appears only when changeDifficulty would do something: same state, same mode, and
    // another difficulty to go to.
    headerHint_ = state_ == kList && mode_ != 1 && impl_.stepDifficulty(impl_.difficulty, true) != impl_.difficulty
                      ? "$result_but_04"
                      : "";
    if (mainMenu_) mainMenu_->setHeaderText(headerHint_);
}

// The row is counted from the top of the visible part: cursor 7 with top 5 points at the third
// line. Outside the list state the vector is all zero.
void GuiMainScoreResultMenu::getCursorRect(Vector* out) {
    if (state_ == kList)
        *out = Vector{kListX + 66.0f, kListY + 14.0f + kRowPitch * float(rows_.cursor - rows_.top), 0.0f, 1.0f};
    else
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void GuiMainScoreResultMenu::onButton1(bool repeated) {
    if (state_ != kList || !rows_.up(repeated)) return;
    refreshCells();
    getGuiManager()->playSE(kSoundCursor);
}

void GuiMainScoreResultMenu::onButton2(bool repeated) {
    if (state_ != kList || !rows_.down(repeated)) return;
    refreshCells();
    getGuiManager()->playSE(kSoundCursor);
}

void GuiMainScoreResultMenu::onButton3(bool repeated) {
    // Repeats are refused, so a held button turns one page only.
    if (state_ != kList || repeated || !rows_.pageUp()) return;
    refreshCells();
    getGuiManager()->playSE(kSoundPage);
}

void GuiMainScoreResultMenu::onButton4(bool repeated) {
    if (state_ != kList || repeated || !rows_.pageDown()) return;
    refreshCells();
    getGuiManager()->playSE(kSoundPage);
}

void GuiMainScoreResultMenu::onButton5() {
    if (state_ == kList) decide();
}

void GuiMainScoreResultMenu::onButton6() {
    if (state_ == kList) cancel();
}

void GuiMainScoreResultMenu::decide() {
    GuiManager* manager = getGuiManager();
    const std::int32_t cursor = rows_.cursor < impl_.count ? rows_.cursor : -1;
    const BossListEntry& e = impl_.entry(cursor);
    const db::BattleScore* rec = cursor >= 0 ? impl_.record(cursor) : nullptr;
    // A listed battle may lack a record in the shown difficulty; it beeps and the list stays.
    if (isEmpty(e.name) || !rec) {
        manager->playSE(kSoundBeep);
        return;
    }
    setDpad(1);
    // Done before the result screen is created and built, so the values are already in the store
    // by then.
    recordResult(e.name, *rec);
    sns::ScorePostSituationId = rec->key;
    sns::ScorePostDifficulty = impl_.difficulty;
    auto* result = new GuiBattleResult(mode_ != 0 ? 2 : 1);
    // Without a valid id update could not follow the screen, so it is dropped and state_ stays
    // kList.
    if (result->getId() < 0) {
        delete result;
        return;
    }
    result->setProvider(manager->getProvider(kBattleResultResource));
    result->build();
    result->open(false, true);
    resultScreenId_ = result->getId();
    state_ = kResultShown;
    manager->playSE(kSoundDecide);
    if (mainMenu_) mainMenu_->playDecideEffectAtCursor();
}

void GuiMainScoreResultMenu::cancel() {
    setFocusable(false);
    if (mainMenu_)
        closeOrLeaveMainMenu(mainMenu_, false);
    else
        close(false);
    getGuiManager()->playSE(kSoundCancel);
    // Leaves kList, so further buttons are ignored while the menu closes.
    state_ = kCancelled;
}

// Changes only which records are shown, not the game's own difficulty. The list holds the same
// rows for every difficulty, so cursor and scroll position stay valid; cells and title both read
// impl_.difficulty and follow after it is set.
void GuiMainScoreResultMenu::changeDifficulty(bool forward) {
    if (state_ != kList || mode_ == 1) return;
    const std::int32_t d = impl_.stepDifficulty(impl_.difficulty, forward);
    if (d == impl_.difficulty) return;
    impl_.difficulty = d;
    refreshCells();
    showDifficultyTitle();
    getGuiManager()->playSE(kSoundPage);
}

}  // namespace vireo::gui
