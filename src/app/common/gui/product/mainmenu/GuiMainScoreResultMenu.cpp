/*
 * Lists bosses that have a stored best score and opens the battle result screen on the chosen one;
 * in mode 1 that screen can send the player into the battle again. The list data is built once
 * from the score sheet, holding up to three difficulties per boss, and the difficulty shown only
 * selects among those records. Pad input reaches the menu through a shared listener, and its
 * handlers act only while state_ is kList. update() drives the rest: it waits for the main menu,
 * then watches the result screen by its id until that has closed.
 */
#include <app/common/gui/product/mainmenu/GuiMainScoreResultMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/sns/ScorePost.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using ScoreRows = db::DatasheetRef<ds::schema::kBtScoreRsltFields>;
// Resolves a sheet field by its name, so the code does not depend on the order of the fields.
#define SCORE(name) db::fieldIndex(ds::schema::kBtScoreRsltFields, name)

constexpr std::uint32_t kActionLoop = 2;
constexpr std::uint32_t kLoopRed = 41, kLoopGreen = 35, kLoopYellow = 43;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = 2.0f, kListY = 203.0f;
constexpr std::int32_t kBattleResultResource = 16;  // "gr_result"
constexpr std::int32_t kMainMenuResource = 26;      // "gr_mainmenu"
constexpr std::int32_t kDifficultyPanelPart = 2236, kDifficultyTitlePart = 2237;

// Needs static lifetime because entry() hands out a reference to it for indices out of range.
const BossListEntry kEmptyEntry{};

// Holds no state, so one instance can serve any number of menus: the menu is taken from the
// product passed in, and the kind is checked besides the type.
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

// The sheet stores the id in 18 bits, with bit 17 as the sign: 0x1FFFF stays 131071, 0x20000
// becomes -131072 and 0x3FFFF becomes -1.
std::int32_t signExtend18(std::uint32_t v) {
    v &= 0x3FFFFu;
    return (v & 0x20000u) ? std::int32_t(v) - 0x40000 : std::int32_t(v);
}

bool isEmpty(const FixedName& name) { return name.chars[0] == 0; }

}  // namespace

// Fills entries sorted by sortKey, keeping the smallest keys when there are more rows than places.
// resultCount tallies, per difficulty, the kept entries that have a result; stepDifficulty relies
// on it.
void BossListImpl::build() {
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
        // A boss never beaten on any of the three difficulties gets no row at all.
        if (!any) continue;
        e.name = sheet.text(row, SCORE("sTitleId"));
        e.sortKey = std::int32_t(ScoreRows::u(row, SCORE("u8SortId")));
        std::int32_t at = count;
        if (count == kCapacity) {
            // Full: the new row takes the last place only when its key is smaller.
            overflow = true;
            // An equal key loses against the one already there, so the earlier sheet row is kept.
            if (e.sortKey >= entries[kCapacity - 1].sortKey) continue;
            at = kCapacity - 1;
        } else {
            ++count;
        }
        for (std::int32_t d = 0; d < 3; ++d) {
            // The entry about to be overwritten leaves the tally first. overflow tells this case
            // from the row that just filled the last place, where nothing is pushed out.
            if (at == kCapacity - 1 && count == kCapacity && overflow && entries[at].has[d]) --resultCount[d];
        }
        entries[at] = e;
        for (std::int32_t d = 0; d < 3; ++d)
            if (e.has[d]) ++resultCount[d];
        // Moves the new entry up to its place. With keys 10, 20, 30 and a new 15, it passes 30 and
        // 20 and stops behind 10. The strict comparison leaves equal keys in sheet order.
        while (at > 0 && entries[at].sortKey < entries[at - 1].sortKey) {
            const BossListEntry t = entries[at];
            entries[at] = entries[at - 1];
            entries[at - 1] = t;
            --at;
        }
    }
    if (overflow) debugPrintf("[GUI] boss list: more than 128 results, the 128 first by sort id kept\n");
}

// Looks for the next difficulty worth showing, wrapping at both ends. It accepts one with results,
// or the game's current one even without any. Getting d back means there is nowhere to go, and
// callers test for that.
std::int32_t BossListImpl::stepDifficulty(std::int32_t d, bool forward) const {
    // The third difficulty takes part only when this flag is set.
    const std::int32_t max = api::isSysFinedFlagSet() ? 2 : 1;
    const std::int32_t current = db::getDifficulty();
    std::int32_t t = d;
    // max tries visit each other difficulty once. With max 2, going forward from 2 tries 0 and
    // then 1.
    for (std::int32_t tries = 0; tries < max; ++tries) {
        t += forward ? 1 : -1;
        if (t < 0) t = max;
        if (t > max) t = 0;
        if ((t >= 0 && t < 3 && resultCount[t] > 0) || t == current) return t;
    }
    return d;
}

// Accepts any index, negative ones included, so callers may pass a cursor or -1 unchecked.
const BossListEntry& BossListImpl::entry(std::int32_t index) const {
    return index >= 0 && index < kCapacity ? entries[index] : kEmptyEntry;
}

// Null when the boss has no result on the difficulty shown, even though its row exists. The
// pointer leads into entries, so build() invalidates what it points at.
const db::BattleScore* BossListImpl::record(std::int32_t index) const {
    const BossListEntry& e = entry(index);
    return difficulty >= 0 && difficulty < 3 && e.has[difficulty] ? &e.records[difficulty] : nullptr;
}

BossRank bossRankOf(const db::BattleScore* record) {
    BossRank r;
    if (!record) return r;
    // Read as a signed byte: a negative mark means no medal is shown.
    const std::int32_t rank = std::int8_t(record->mark);
    std::int32_t tier = 0, digit = 0;
    db::splitRank(&tier, &digit, rank);
    r.action = tier == 0 ? kLoopRed : tier == 1 ? kLoopGreen : kLoopYellow;
    r.medalShown = rank >= 0;
    std::snprintf(r.digit, sizeof r.digit, "%d", int(digit));
    return r;
}

// ---- a row ----

BossListCell::BossListCell() {
    GuiManager* manager = getGuiManager();
    const bool big = manager && manager->isLargeFont();
    GuiResourceProvider* provider = manager ? manager->getProvider(kMainMenuResource) : nullptr;
    root = provider ? provider->createParts(1855) : nullptr;
    if (root) {
        appendChild(root);
        // A part of another type counts as missing here, just like an absent one, and the label
        // made below takes over. Name and digit fall back independently of each other.
        nameLabel = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(root, 1862));
        medal = GuiActionObject::findById(root, 1865);
        digitFont = util::asFontLabel(GuiActionObject::findById(root, 2095));
    }
    // Without the row parts the row names the boss and shows the digit with labels of its own.
    if (!nameLabel) {
        nameLabel = new GuiTextLabel();
        nameLabel->fontSlot = 1;
        nameLabel->position = Vector{66.0f, 0.0f, 0.0f, 1.0f};
        nameLabel->boxWidth = 360;
        nameLabel->boxHeight = 28;
        appendChild(nameLabel);
    }
    if (big)
        nameLabel->textOptions |= 0x20u;
    else
        nameLabel->textOptions &= ~0x20u;
    // Either digitFont or digitText is set, never both; showRank tests each on its own.
    if (!digitFont) {
        digitText = makeTitleLabel("", 380.0f, 0.0f);
        appendChild(digitText);
    }
}

void BossListCell::setName(const FixedName& name, bool noRecord) {
    char text[FixedName::kSize + 1] = {};
    // Copies one byte less than the name's size into a zeroed buffer, so the text is terminated
    // whatever the name holds.
    std::memcpy(text, name.chars, FixedName::kSize - 1);
    // The label gets a pointer to this member's text, so it must live as long as the cell does.
    name_.set(text);
    nameLabel->textId = name_.text();
    // Half brightness marks a boss without a result on the difficulty shown.
    const std::uint8_t c = noRecord ? 128 : 255;
    for (auto& colour : nameLabel->colors) {
        colour[0] = colour[1] = colour[2] = c;
        colour[3] = 255;
    }
    nameLabel->flags |= kObjectDirty;
    grey = noRecord;
}

void BossListCell::showRank(const db::BattleScore* record) {
    rank = bossRankOf(record);
    if (medal) {
        static constexpr std::uint32_t kMedalActions[] = {1, 2, 32, kLoopRed, kLoopGreen, kLoopYellow};
        // A cell is refreshed for one row after another, so the colour loop of its previous row
        // has to end before the new one starts.
        util::stopActions(medal, kMedalActions, std::int32_t(sizeof kMedalActions / sizeof kMedalActions[0]));
        if (rank.action) medal->playAction(rank.action);
        medal->setHidden(!rank.medalShown);
    }
    if (digitFont) digitFont->setText(rank.digit);
    if (digitText) {
        // Without the medal part the digit carries the medal's colour.
        digitText->setText(rank.digit);
        const std::uint32_t rgb = rank.action == kLoopRed     ? 0xFF6060u
                                  : rank.action == kLoopGreen ? 0x60FF60u
                                                              : 0xFFE040u;
        for (auto& colour : digitText->colors) {
            colour[0] = std::uint8_t(rgb >> 16), colour[1] = std::uint8_t(rgb >> 8), colour[2] = std::uint8_t(rgb);
            colour[3] = 255;
        }
    }
}

GuiComponent* BossListImpl::createCell(std::uint32_t) { return new BossListCell(); }

// Rows past the end map to -1, for which the entry is the empty one and the record null: the cell
// goes blank instead of keeping an old boss.
void BossListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<BossListCell*>(component);
    const std::int32_t i = index < std::uint32_t(count) ? std::int32_t(index) : -1;
    const db::BattleScore* rec = i >= 0 ? record(i) : nullptr;
    cell->setName(entry(i).name, rec == nullptr);
    cell->showRank(rec);
}

// ---- the list box ----

bool BossList::moveCursorUp(bool noWrap) {
    // False from the base means the cursor stayed where it was, so there is no sound and no model
    // to reload. The other three moves follow the same pattern.
    if (!GuiVirtualPopupListBox::moveCursorUp(noWrap)) return false;
    getGuiManager()->playSE(kSoundCursor);
    updateModel();
    return true;
}

bool BossList::moveCursorDown(bool noWrap) {
    if (!GuiVirtualPopupListBox::moveCursorDown(noWrap)) return false;
    getGuiManager()->playSE(kSoundCursor);
    updateModel();
    return true;
}

bool BossList::pageUp() {
    if (!GuiVirtualPopupListBox::pageUp()) return false;
    getGuiManager()->playSE(kSoundPage);
    updateModel();
    return true;
}

bool BossList::pageDown() {
    if (!GuiVirtualPopupListBox::pageDown()) return false;
    getGuiManager()->playSE(kSoundPage);
    updateModel();
    return true;
}

// Takes over the main menu's shared model viewer for as long as the list exists; the destructor
// gives it back without input, model or changed camera.
BossList::BossList(std::int32_t mode) : mode(mode) {
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) {
        viewer->setCameraParam(GuiModelCameraControl::kRotateAndDistance);
        viewer->clearModel();
    }
}

BossList::~BossList() {
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) {
        viewer->setCameraParam(GuiModelCameraControl::kNoInput);
        viewer->clearModel();
        viewer->getCameraControl()->resetParams();
    }
}

// Takes the first difficulty whose battle scene loads and names an enemy, regardless of the
// difficulty shown. The model thus depends on the row alone, and a boss with a result only on
// difficulty 2 still gets one.
FixedName BossList::modelName() const {
    const BossListEntry& e = impl.entry(std::int32_t(cursor));
    // Reading the entry before testing the cursor is fine because entry() checks the range itself.
    if (cursor >= std::uint32_t(BossListImpl::kCapacity) || e.name.isEmpty()) return {};
    for (std::int32_t d = 0; d < 3; ++d) {
        if (!e.has[d]) continue;
        db::BattleSceneInfo scene;
        if (scene.load(e.records[d].key, 0) != 0) continue;
        const FixedName candidate = scene.getEnemySpec(0);
        if (!candidate.isEmpty()) return candidate;
    }
    return {};
}

void BossList::updateModel() {
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    if (!viewer) return;
    viewer->showCharaSpec(modelName());
    // The re-fight's battle loads ahead while its row is under the cursor.
    if (mode == 1 && cursor < std::uint32_t(BossListImpl::kCapacity))
        if (const db::BattleScore* rec = getCurrentRecord()) {
            // The battle loaded for the row before is let go first, so preloads do not pile up
            // while the cursor moves. cancel() releases the last one.
            db::releaseBattlePreload();
            db::preloadBattleScene(rec->key);
        }
}

// Depends on the cursor and on the difficulty shown, so the answer can change without the cursor
// moving.
const db::BattleScore* BossList::getCurrentRecord() const {
    return cursor < std::uint32_t(BossListImpl::kCapacity) ? impl.record(std::int32_t(cursor)) : nullptr;
}

std::int32_t GuiMainScoreResultMenu::secondsToMs(std::int32_t seconds) {
    // Multiplied in 64 bits and then clamped: 2147483 seconds still fit as 2147483000 ms, while
    // 2147484 seconds give INT_MAX instead of wrapping to a negative time.
    const std::int64_t ms = std::int64_t(seconds) * 1000;
    if (ms > INT_MAX) return INT_MAX;
    if (ms < INT_MIN) return INT_MIN;
    return std::int32_t(ms);
}

// Loads a stored record into the global battle results, where a battle just fought would leave its
// own. The reset has to come first, since the time is added rather than set.
void GuiMainScoreResultMenu::recordResult(const FixedName& name, const db::BattleScore& record) {
    db::resetBattleResults();
    db::setBattleResultScoreName(name);
    db::setBattleResultScore(record.value);
    // The record is itself the best score, so both values are the same.
    db::setBattleResultBestScore(record.value);
    db::setBattleResultGrade(record.mark);
    db::setBattleResultDifficulty(record.difficulty);
    db::addBattleResultTime(secondsToMs(record.value2));
    db::advanceBattleResult();
}

GuiMainScoreResultMenu::GuiMainScoreResultMenu(GuiMainMenu* mainMenu, std::int32_t mode)
    : GuiProduct("#MainScoreResult"), mainMenu_(mainMenu), mode_(mode) {
    // ScoreListener ignores products whose kind differs, so without this no button would arrive.
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    titleGroup_ = util::createCommonHeader("$f_menu_71", 0);
    titleGroup_->position = Vector{420.0f, 163.0f, 0.0f, 1.0f};
    root->appendChild(titleGroup_);
    util::createCommonFramedWindow(root, "$f_mtxt_19", Vector{98.0f, 189.0f, 0.0f, 1.0f},
                                   Vector{-848.0f, 187.0f, 0.0f, 1.0f}, 1);
    if (GuiActionObject* window = util::createCommonWindow("$f_mtxt_20", Vector{420.0f, 189.0f, 0.0f, 1.0f}, 0))
        root->appendChild(window);
    GuiResourceProvider* common = getGuiManager()->getProvider(kMainMenuResource);
    difficultyPanel_ = common ? common->createParts(kDifficultyPanelPart) : nullptr;
    if (difficultyPanel_) {
        difficultyPanel_->position = Vector{1030.0f, 82.0f, 0.0f, 1.0f};
        difficultyPanel_->flags |= kObjectDirty;
        root->appendChild(difficultyPanel_);
    }
    bossList_ = new BossList(mode);
    // The data must exist before the list is reset and its cells are refreshed, and the cursor
    // must be placed before updateModel reads the row under it.
    bossList_->impl.build();
    bossList_->resetToTop();
    bossList_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    bossList_->flags |= kObjectDirty;
    // 420 - 2 + 12 = 430: the right edge stays put when kListX changes.
    bossList_->listWidth = 420 - std::int32_t(kListX) + 12;
    bossList_->clipWidth = 516;
    bossList_->attachScrollBar();
    bossList_->refreshCells();
    bossList_->updateModel();
    root->appendChild(bossList_);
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
    // A result screen still open is a product of its own and would otherwise outlive the menu.
    // update() sets the id back to -1 once it has destroyed the screen, so it is not destroyed
    // twice.
    if (resultScreenId_ >= 0)
        if (GuiManager* manager = api::getGuiManager()) manager->destroyProduct(resultScreenId_, true);
}

// Any value other than 0 or 1 is titled as hard.
void GuiMainScoreResultMenu::showDifficultyTitle() {
    const std::int32_t d = bossList_->impl.difficulty;
    difficultyTitle_.set(d == 0 ? "$title_easy" : d == 1 ? "$title_normal" : "$title_hard");
    if (GuiFontLabel* label = util::asFontLabel(GuiActionObject::findById(difficultyPanel_, kDifficultyTitlePart)))
        label->setText(difficultyTitle_.text());
}

void GuiMainScoreResultMenu::setDpad(std::uint8_t on) {
    io::Hid* hid = io::getHid();
    if (getHidId() == kNoHidId || !hid) return;
    // Unsigned, so an id below the first pad's wraps to a huge value and fails the index < 2 test
    // as well.
    const std::uint32_t index = getHidId() - kFirstPadHidId;
    if (index < 2 && hid->pads[index]) hid->pads[index]->stickToDpad = on;
}

void GuiMainScoreResultMenu::update(float ms) {
    // The state seen by the last call; comparing it with the new one below finds the frame in
    // which the menu becomes active.
    const std::uint8_t previous = seenState_;
    // Leaving the active state: the emulation goes back on before the input source is let go.
    if (previous == kActive) setDpad(1);
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
        setDpad(0);
    } else if (stateByte() == kActive) {
        // Set again on each active frame, so the emulation follows state_ without the places that
        // change it having to care: on under the result screen, off in the list.
        setDpad(state_ == kResultShown ? 1 : 0);
    }
    GuiManager* manager = getGuiManager();
    if (state_ == kWaiting) {
        // Under a main menu the list waits for that menu to become active; on its own it waits for
        // itself. Until then state_ is not kList and the button handlers do nothing.
        if (mainMenu_ ? mainMenu_->stateByte() == kActive : stateByte() == kActive) {
            state_ = kList;
            util::refreshFocusDecorations();
        }
    } else if (state_ == kResultShown) {
        auto* result = dynamic_cast<GuiBattleResult*>(manager->findProduct(resultScreenId_, true));
        if (!result) return;
        // Only a result screen in mode 2 can ask for the battle again.
        const bool chosen = result->mode() == 2 && (result->resultFlags() & GuiBattleResult::kFlagRetry) != 0;
        // Hidden as soon as the retry is chosen, so the list does not reappear while the result
        // screen is still closing.
        getRoot()->setHidden(chosen);
        if (result->stateByte() != kClosed) return;
        if (chosen) {
            // The exit is set before leaving the main menu, so the battle to enter is known by the
            // time that menu closes.
            if (const db::BattleScore* rec = bossList_->getCurrentRecord())
                manager->setMainMenuExit(rec->key, rec->difficulty);
            state_ = kChosen;
            closeOrLeaveMainMenu(mainMenu_, true);
            manager->destroyProduct(resultScreenId_, true);
        } else {
            state_ = kList;
            manager->destroyProduct(resultScreenId_, false);
        }
        // Forgets the id in both cases; the destructor takes a value of 0 or more as a screen
        // still to be destroyed.
        resultScreenId_ = -1;
        util::refreshFocusDecorations();
    }
}

void GuiMainScoreResultMenu::updateOpening(float ms) {
    // Holds the opening back until the book request has reached its open step; until then no
    // opening time passes.
    if (book_.step() != GuiBookRequest::kOpen) return;
    GuiProduct::updateOpening(ms);
}

void GuiMainScoreResultMenu::updateClosing(float ms) {
    // The base runs first because it is what may bring the state to kClosed; the book is then
    // released in the same frame.
    GuiProduct::updateClosing(ms);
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
    const BossListImpl& impl = bossList_->impl;
    // A cursor past the end is cut to kCapacity, itself one past the last index, so entry()
    // answers with the empty entry and the help text becomes empty.
    const BossListEntry& e = impl.entry(std::int32_t(std::min<std::uint32_t>(bossList_->cursor, BossListImpl::kCapacity)));
    help_[0] = 0;
    if (!isEmpty(e.name)) {
        // One byte longer than the name and zeroed, so a name filling all its bytes is still
        // terminated.
        char name[FixedName::kSize + 1] = {};
        std::memcpy(name, e.name.chars, FixedName::kSize);
        util::expandText1(help_, sizeof help_, mode_ != 0 ? "$f_sr_01h" : "$f_sr_00h", name);
    }
    getGuiManager()->setHelpText(help_, nullptr, false);
}

void GuiMainScoreResultMenu::onRefreshKeyGuide() {
    const BossListImpl& impl = bossList_->impl;
    // The hint appears only if changeDifficulty would do something: in the list, outside mode 1,
    // and with another difficulty to step to.
    headerHint_ = state_ == kList && mode_ != 1 && impl.stepDifficulty(impl.difficulty, true) != impl.difficulty
                      ? "$result_but_04"
                      : "";
    if (mainMenu_) mainMenu_->setHeaderText(headerHint_);
}

void GuiMainScoreResultMenu::getCursorRect(Vector* out) {
    // Outside the list state the rectangle is all zeros.
    if (state_ == kList && bossList_)
        bossList_->getCursorPosition(*out);
    else
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void GuiMainScoreResultMenu::onButton1(bool repeated) {
    // A held button is passed on as noWrap: repeats stop at the end of the list, and only a fresh
    // press wraps around.
    if (state_ == kList) bossList_->moveCursorUp(repeated);
}

void GuiMainScoreResultMenu::onButton2(bool repeated) {
    if (state_ == kList) bossList_->moveCursorDown(repeated);
}

void GuiMainScoreResultMenu::onButton3(bool repeated) {
    // Repeats are dropped, so holding the button turns a single page.
    if (state_ == kList && !repeated) bossList_->pageUp();
}

void GuiMainScoreResultMenu::onButton4(bool repeated) {
    if (state_ == kList && !repeated) bossList_->pageDown();
}

void GuiMainScoreResultMenu::onButton5() {
    if (state_ == kList) decide();
}

void GuiMainScoreResultMenu::onButton6() {
    if (state_ == kList) cancel();
}

void GuiMainScoreResultMenu::decide() {
    GuiManager* manager = getGuiManager();
    const BossListImpl& impl = bossList_->impl;
    const BossListEntry& e = impl.entry(std::int32_t(std::min<std::uint32_t>(bossList_->cursor, BossListImpl::kCapacity)));
    const db::BattleScore* rec = bossList_->getCurrentRecord();
    // Covers an empty row and a boss without a result on the difficulty shown; the list stays
    // active.
    if (isEmpty(e.name) || !rec) {
        manager->playSE(kSoundBeep);
        return;
    }
    setDpad(1);
    // Must come before the result screen is built, which shows the values stored here.
    recordResult(e.name, *rec);
    sns::ScorePostSituationId = rec->key;
    sns::ScorePostDifficulty = impl.difficulty;
    // Mode 2 is the variant whose retry flag update() looks for; mode 1 only shows the result.
    auto* result = new GuiBattleResult(mode_ != 0 ? 2 : 1);
    // A negative id means the screen was not registered, so it is deleted here by hand. state_ is
    // still kList, and the next active frame switches the stick emulation off again.
    if (result->getId() < 0) {
        delete result;
        return;
    }
    result->setProvider(manager->getProvider(kBattleResultResource));
    result->build();
    result->open(false, true);
    // From here on the screen is reached by id only: update() looks it up afresh each frame, so no
    // pointer to it can go stale.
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
    // Only mode 1 preloads battles, in BossList::updateModel.
    if (mode_ == 1) db::releaseBattlePreload();
    getGuiManager()->playSE(kSoundCancel);
    // Leaving kList also shuts the button handlers while the menu closes.
    state_ = kCancelled;
}

void GuiMainScoreResultMenu::changeDifficulty(bool forward) {
    // Mode 1 keeps the difficulty the list was built with.
    if (!bossList_ || state_ != kList || mode_ == 1) return;
    BossListImpl& impl = bossList_->impl;
    const std::int32_t d = impl.stepDifficulty(impl.difficulty, forward);
    if (d == impl.difficulty) return;
    impl.difficulty = d;
    // The rows themselves do not change, only their ranks and greying, so the list is not built
    // again. The model can stay too, because modelName() does not look at the difficulty shown.
    bossList_->refreshCells();
    showDifficultyTitle();
    getGuiManager()->playSE(kSoundPage);
}

}  // namespace vireo::gui
