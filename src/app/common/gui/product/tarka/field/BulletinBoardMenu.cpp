/*
 * Runs the quest board page, either as the list of one board or, when the board number is
 * negative, as the sheet of a single quest. The button handlers mostly just set the state, and
 * update() carries out the step that belongs to it. A step that opens a child window keeps its id
 * in childId_ and the state to resume in nextState_, and the page waits for the window to close
 * before it goes on. Quest data is looked up again by questId_ at each step, so each step has to
 * cope with a quest that cannot be found.
 */
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiScriptCalls.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/product/tarka/field/QuestRewardInfo.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18, kListRole = 12, kMissingRole = 23;
// Room for one entry of the item list with its separator, name and counts. An entry that does not
// fit ends the list.
constexpr std::size_t kEntryBytes = 384;
constexpr const char* kScriptClass = "#BulletinMenu";
constexpr const char* kScriptItem = "scm_qst_item";

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundAccept = 138, kSoundNews = 146;
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kNameWidth = 330, kProgressWidth = 770, kProgressLimit = 2000, kWideClient = 950;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

// A text id localised with one count.
std::string withCount(const char* id, std::int32_t count) {
    // The id is first resolved to its pattern, and the count is then filled in as the only
    // argument. The argument's text half is left empty because only the number is used.
    std::string pattern;
    resolvedText(&pattern, id);
    const GuiTextArgument argument{GuiString::emptyText(), count};
    char out[256] = {};
    util::localizeTextCodes(out, sizeof out, pattern.c_str(), &argument, 1);
    return out;
}

// Appends piece when it fits whole with the terminator.
bool appendWhole(char* out, std::size_t size, std::size_t* used, const char* piece, std::size_t length) {
    // The 1 stands for the terminator. With size 10 and 5 bytes used, a piece of 4 fits exactly
    // and a piece of 5 is refused, leaving both the buffer and the used count unchanged.
    if (*used + length + 1 > size) return false;
    std::memcpy(out + *used, piece, length);
    *used += length;
    out[*used] = 0;
    return true;
}

FixedName nameOf16(const char name16[16]) {
    FixedName name{};
    std::memcpy(name.chars, name16, FixedName::kSize);
    return name;
}

// In: actions 3 and 2 stop, 1 plays; out: 1 and 2 stop, 3 plays; at once the played action
// jumps to its end. The part is made visible either way, so that its out action shows.
void showPart(GuiActionObject* part, bool in, bool atOnce) {
    // Null is accepted so that callers can pass the result of setPart directly, as well as the
    // list pieces that exist only in board mode.
    if (part == nullptr) return;
    part->setHidden(false);
    const std::uint32_t played = in ? kActionIn : kActionOut;
    part->stopAction(in ? kActionOut : kActionIn);
    part->stopAction(kActionLoop);
    part->playAction(played);
    if (atOnce) part->finishAction(played);
}

void playMarker(GuiActionObject* part, bool on) {
    if (part == nullptr) return;
    if (on)
        part->playAction(kActionLoop);
    else
        part->stopAction(kActionLoop);
}

// The piece placed and appended; an empty component in place of a missing one.
GuiActionObject* orEmpty(GuiActionObject* part, GuiActionObject* parent, float x, float y) {
    if (part == nullptr) part = new GuiComponent();
    part->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    part->flags |= kObjectDirty;
    parent->appendChild(part);
    return part;
}

}  // namespace

// ---- the list ----

QuestListCell::QuestListCell() {
    if (GuiActionObject* part = util::createCommonParts(kCellPart)) appendChild(part);
    // The labels are searched for under this cell, so the common part has to be appended first.
    nameLabel = util::findLabel(GuiActionObject::findById(this, kNamePart));
    rankLabel = util::findLabel(GuiActionObject::findById(this, kRankPart));
    markLabel = util::findLabel(GuiActionObject::findById(this, kMarkPart));
}

void QuestListImpl::clear() {
    // Clearing the ids matters as much as the count: at() checks only the capacity, and a row past
    // the count must answer 0, which stands for no quest.
    std::memset(ids_, 0, sizeof ids_);
    count_ = 0;
}

bool QuestListImpl::append(std::int32_t id) {
    // The false result tells rebuildList to stop. The quests already added stay in the list, and
    // the report is made once per rebuild.
    if (count_ >= kCapacity) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "掲示板クエスト数が最大値<%d>を超えています！？",
                         int(kCapacity));
        return false;
    }
    ids_[count_++] = id;
    return true;
}

std::int32_t QuestListImpl::at(std::uint32_t index) const {
    // The bound is the capacity and not the count. An index between the two is no error and gives
    // 0 from the cleared table.
    if (index >= kCapacity) {
        reportDebugError(nullptr, __FILE__, __LINE__, kListRole, "選択しているIndex<%d>は最大値を超えた！", int(index));
        return 0;
    }
    return ids_[index];
}

GuiComponent* QuestListImpl::createCell(std::uint32_t) { return new QuestListCell(); }

void QuestListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = dynamic_cast<QuestListCell*>(component);
    if (cell == nullptr) return;
    IGuiFieldInterface::BoardQuest quest;
    // A row past the count, a list without a quest source and an id that the field does not know
    // all end as a blank row. The three labels must be written even then, since a cell may still
    // show the quest it held before.
    const std::int32_t id = index < kCapacity && index < count_ ? ids_[index] : 0;
    const bool found = id != 0 && quests_ != nullptr && quests_->findBoardQuest(id, &quest);
    if (!found) {
        showLabelText(cell->markLabel, &cell->texts[0], "");
        showLabelText(cell->nameLabel, &cell->texts[1], "");
        showLabelText(cell->rankLabel, &cell->texts[2], "");
        return;
    }
    // A new quest shows its own mark even if its condition is already met; the mark for a met
    // condition appears once the quest is no longer new.
    const char* mark = quests_->isQuestNew(id)                  ? "$f_bltn_icn02"
                       : quests_->isQuestClearConditionMet(id) ? "$f_bltn_icn01"
                                                                : "";
    showLabelText(cell->markLabel, &cell->texts[0], mark);
    showLabelText(cell->nameLabel, &cell->texts[1], quest.nameText);
    // The fitting depends on the text in the label, so it has to follow the line that sets the
    // name.
    util::fitLabelWidth(cell->nameLabel, kNameWidth);
    showLabelText(cell->rankLabel, &cell->texts[2], BulletinBoardMenu::rankText(id, quest.rank));
}

void QuestListImpl::setRowScale(GuiComponent* cell, float scale) {
    if (cell == nullptr) return;
    cell->scaleX = cell->scaleY = scale;
    cell->flags |= kObjectDirty;
}

// ---- the board's rules ----

std::int32_t BulletinBoardMenu::detailState(bool singleQuest, std::int32_t id, bool accepted, bool conditionMet) {
    // On a board, a met condition wins over acceptance, so a quest that was never accepted can be
    // reported straight away; complete() makes up for that. With the condition unmet, or for a
    // single quest, only the accepted flag decides.
    if (!singleQuest && isBoardQuest(id) && conditionMet) return kReport;
    return accepted ? kAccepted : kAccept;
}

const char* BulletinBoardMenu::rankText(std::int32_t questId, std::int32_t rank) {
    static const char* const kRanks[4] = {"", "$f_bltn_icn03", "$f_bltn_icn04", "$f_bltn_icn05"};
    // Rank 0 is valid and shows nothing, and 1 to 3 each have an icon. Any other value is reported
    // with the quest's number and shown as no rank.
    if (rank >= 0 && rank <= 3) return kRanks[rank];
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                     "クエスト<%d>のランク設定が<%d>になっています！１～３に指定してください！", int(questId), int(rank));
    return "";
}

// Writes up to three items into the buffer and returns the bytes used without the terminator. The
// result ends at the last entry that fitted whole, so a small buffer gives a shorter list and
// never half an entry.
std::size_t BulletinBoardMenu::formatItemList(const ClearItem items[3], char* out, std::size_t size,
                                              const char* separator, std::size_t separatorLength,
                                              std::int32_t iconMode, bool ownedCounts) {
    if (out == nullptr || size == 0) return 0;
    // The buffer is terminated before anything else, so it is a valid empty string even when all
    // three items are empty.
    out[0] = 0;
    if (separator == nullptr) separatorLength = 0;
    std::size_t used = 0;
    bool first = true;
    for (std::int32_t i = 0; i < 3; ++i) {
        const ClearItem& item = items[i];
        if (item.name.isEmpty()) continue;
        // One entry at a time in its own buffer, every piece bounded; then the whole entry or
        // nothing goes into out.
        char entry[kEntryBytes] = {};
        std::size_t n = 0;
        // The separator goes in front of an entry, and only once an earlier one has been written.
        // Items 1 and 3 with an empty item 2 therefore get one separator between them and none at
        // the start.
        if (!first) {
            if (separatorLength + 1 > sizeof entry) break;
            std::memcpy(entry, separator, separatorLength);
            n = separatorLength;
        }
        const db::ItemRef ref(item.name);
        std::string name;
        // A name with an item record is shown by its localised name and icon. Without a record the
        // raw name itself is printed, so the entry is still there.
        if (ref.itemRecord() != nullptr) {
            FixedName textId{};
            db::getStyleItemName(&textId, &item.name);
            resolvedText(&name, textId.c_str());
            // Only the low 8 bits of the icon kind are used as the icon number.
            const std::int32_t icon = ref.getIconKind() & 0xFF;
            char named[kEntryBytes] = {};
            if (iconMode == 1) {
                util::formatNameWithIcon(named, sizeof named, name.c_str(), icon);
            } else {
                char glyph[8] = {};
                util::makeIconGlyph(glyph, icon);
                std::snprintf(named, sizeof named, "%s%s", glyph, name.c_str());
            }
            name = named;
        } else {
            name = item.name.c_str();
        }
        std::string tail = withCount("$f_bltn_info13", item.count);
        if (ownedCounts) tail += withCount("$f_bltn_info10", ref.getBagCount());
        const int written = std::snprintf(entry + n, sizeof entry - n, "%s%s", name.c_str(), tail.c_str());
        // The entry was cut, so the list ends here instead of showing part of a name or count. n
        // already includes the separator, which is why the limit is the space left after it.
        if (written < 0 || std::size_t(written) >= sizeof entry - n) break;
        n += std::size_t(written);
        if (!appendWhole(out, size, &used, entry, n)) break;
        first = false;
    }
    return used;
}

// ---- the page ----

BulletinBoardMenu::BulletinBoardMenu(GuiProduct* owner, std::int32_t boardNumber, std::int32_t questId,
                                     IGuiFieldInterface* quests)
    : GuiProduct("#BulletinMenu"),
      owner_(owner),
      mainMenu_(dynamic_cast<GuiMainMenu*>(owner)),
      quests_(quests),
      boardNumber_(boardNumber),
      questId_(boardNumber < 0 ? questId : 0),
      state_(boardNumber < 0 ? kAwaitBackground : kRebuild),
      nextState_(boardNumber < 0 ? kFillDetail : kListEntered) {
    Printer::GetInstance()->Print(3, "BulletinBoardMenu() 0x%08llx", addressOf(this));
    // The test uses the constructor's argument together with the negative board number, so a board
    // never gets this flag. With it, onButton6 ignores the cancel button on the quest's sheet.
    if (boardNumber < 0 && questId == kNoCancelQuest) flags_ |= kNoCancelFlag;
    // The constructor's parameter has the same name as the method and hides it, so this-> is
    // needed to reach the lookup that falls back to the field.
    if (IGuiFieldInterface* field = this->quests()) field->beginQuestBoardSession();
    build();
}

BulletinBoardMenu::~BulletinBoardMenu() {
    Printer::GetInstance()->Print(3, "~BulletinBoardMenu() 0x%08llx", addressOf(this));
}

IGuiFieldInterface* BulletinBoardMenu::quests() {
    // An interface given to the constructor takes priority. Otherwise the field is looked up on
    // each call, so the page picks it up when it appears and gets null when it is gone.
    if (quests_ != nullptr) return quests_;
    GuiInterface* frame = getGuiInterface();
    if (frame != nullptr && frame->fieldInterfaceB != nullptr) return frame->fieldInterfaceB;
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no field quests: the quest board lists none\n");
    return nullptr;
}

void BulletinBoardMenu::build() {
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kPictureSet);
    // The title, frame, headers and list are created only in board mode. The states that a single
    // quest passes through must therefore not rely on them.
    if (singleQuest()) {
        if (mainMenu_) mainMenu_->setTopBarVisible(false);
    } else {
        // Each piece is an empty component without the common resource.
        title_ = orEmpty(util::createCommonTextPart740("$f_bltn_fix01"), root, 530.0f, 86.0f);
        frame_ = orEmpty(util::createCommonFrame(Vector(-738.0f, 114.0f, 0.0f, 1.0f)), root, -738.0f, 114.0f);
        headerLeft_ = orEmpty(util::createCommonWindow("$f_bltn_fix10", Vector(116.0f, 116.0f, 0.0f, 1.0f), 1), root,
                              116.0f, 116.0f);
        headerRight_ = orEmpty(util::createCommonWindow("$f_bltn_fix11", Vector(527.0f, 116.0f, 0.0f, 1.0f), 0), root,
                               527.0f, 116.0f);
        list_ = new QuestList(quests());
        list_->position = Vector(0.0f, 130.0f, 0.0f, 1.0f);
        list_->clipX = -40;
        list_->clipWidth = 1360;
        list_->clipHeight = std::int32_t(QuestListImpl::kVisibleRows) * QuestListImpl::kRowHeight;
        list_->flags |= kObjectDirty;
        list_->addAction(GuiAction::createDefaultIn(kActionIn));
        list_->addAction(GuiAction::createDefaultOut(kActionOut));
        root->appendChild(list_);
        // The bar stands at (530, 131) of the screen, 360 high for 13 rows.
        list_->attachScrollBar();
        // The position is relative to the list, which itself stands at (0, 130); this gives the
        // screen point (530, 131).
        list_->scrollBar->position = Vector(530.0f, 1.0f, 0.0f, 1.0f);
        list_->scrollBar->flags |= kObjectDirty;
        list_->resetToTop();
        list_->highlight = true;
        list_->popupEnabled = true;
    }
    setState(kCreatedClosed);
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    updateHelpText();
    root->setOwnerProduct(this);
    // The manager learns of the page only after it has been built, put into its closed state and
    // linked to its root.
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiActionObject* BulletinBoardMenu::setPart(std::int32_t partsId) const {
    return background_ ? background_->findPart(partsId) : nullptr;
}

const std::string& BulletinBoardMenu::detailText(std::int32_t partsId) const {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::string kNone;
    for (const KeptText& k : kept_)
        if (k.partsId == partsId) return k.text;
    return kNone;
}

void BulletinBoardMenu::setDetailText(std::int32_t partsId, const char* idOrText, bool literal) {
    KeptText* slot = nullptr;
    // A part that already has a slot reuses it; otherwise the first free slot, marked by id 0, is
    // taken. The loop continues past a free slot because the part's own slot may come later. When
    // no slot is left, the text is dropped.
    for (KeptText& k : kept_)
        if (k.partsId == partsId || (slot == nullptr && k.partsId == 0)) {
            slot = &k;
            if (k.partsId == partsId) break;
        }
    if (slot == nullptr) return;
    slot->partsId = partsId;
    // The detail group is searched first and the whole background set only afterwards, so a part
    // inside the group is preferred over one with the same id elsewhere.
    GuiActionObject* under = detail_ ? GuiActionObject::findById(detail_, partsId) : nullptr;
    if (under == nullptr) under = setPart(partsId);
    GuiLabel* label = util::findLabel(under);
    if (literal)
        showLabelLiteral(label, &slot->text, idOrText);
    else
        showLabelText(label, &slot->text, idOrText);
}

void BulletinBoardMenu::updateHelpText() {
    // Only the list states have a help text of their own. In the others, including the ones a
    // single quest starts with, the current help is left alone.
    if (state_ != kRebuild && state_ != kListEntered && state_ != kBrowsing) return;
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    GuiString help;
    help.set("$f_bltn_hlp01");
    manager->setHelpText(help.text(), nullptr, false);
}

void BulletinBoardMenu::updateKeyGuide() {
    GuiTextBuffer guide;
    switch (state_) {
    case kAccepted: guide.append("$f_bltn_but01"); break;
    case kReport:
        guide.append("$f_bltn_but02");
        guide.append("$f_bltn_but06");
        break;
    case kAccept:
        guide.append("$f_bltn_but03");
        // A quest that must not be cancelled leaves out the second entry, in line with onButton6,
        // which ignores the button in that case.
        if (!noCancel()) guide.append("$f_bltn_but06");
        break;
    case kRewardShown:
        if (auto* reward = dynamic_cast<QuestRewardInfo*>(rewardInfo_)) guide.append(reward->getKeyGuideText());
        break;
    default: break;
    }
    // This runs on every update, so the header is set only when the composed text differs from the
    // last one.
    if (keyGuide_ == guide.text()) return;
    keyGuide_ = guide.text();
    if (mainMenu_) mainMenu_->setHeaderText(keyGuide_.c_str());
}

void BulletinBoardMenu::getCursorRect(Vector* out) {
    if ((state_ != kListEntered && state_ != kBrowsing) || list_ == nullptr) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    Vector at;
    list_->getCursorPosition(at);
    *out = Vector(at.x, at.y, 50.0f, 6.0f);
}

// Collects the posted quests of this board from the field's chain, keeping their order, and then
// corrects the scroll position and cursor for the new length. It runs before the list first
// appears and again on each return from a quest's sheet, as accepting or completing one may change
// the list.
void BulletinBoardMenu::rebuildList() {
    IGuiFieldInterface* field = quests();
    if (field == nullptr || list_ == nullptr) return;
    QuestListImpl& impl = list_->impl;
    impl.clear();
    std::int32_t chain[kLastBoardQuest + 1];
    const std::int32_t count = field->questChain(chain, std::int32_t(sizeof chain / sizeof chain[0]));
    bool news = false;
    for (std::int32_t i = 0; i < count; ++i) {
        IGuiFieldInterface::BoardQuest quest;
        if (!field->findBoardQuest(chain[i], &quest)) continue;
        if (!listsOnBoard(quest.board, boardNumber_)) continue;
        if (!field->isQuestPosted(chain[i])) continue;
        if (!impl.append(chain[i])) break;
        // One quest with a met condition is enough; the sound is played once at the end, however
        // many there are.
        if (field->isQuestClearConditionMet(chain[i])) news = true;
    }
    // The page stays full: the top row moves up when the list has become shorter.
    const std::uint32_t n = impl.count() > 0 ? impl.count() : 1;
    std::uint32_t top = list_->top, cursor = list_->cursor;
    // Suppose 13 rows are visible, the top is 10, the cursor 15 and 20 quests remain. Then c = 10
    // + 13 - 20 = 3, giving top 7 and cursor 12, still the sixth row on screen. With 5 quests, top
    // 0 and cursor 7, c = 3 moves the cursor to 4, the last quest. The comparisons with c keep the
    // unsigned values from wrapping below 0.
    if (n < top + QuestListImpl::kVisibleRows) {
        std::uint32_t c = 0;
        if (n > QuestListImpl::kVisibleRows - 1)
            c = top + QuestListImpl::kVisibleRows - n;
        else if (cursor >= n)
            c = cursor - n + 1;
        top = top > c ? top - c : 0;
        cursor = cursor > c ? cursor - c : 0;
    }
    // A scroll still in progress is ended first, so that it cannot carry on from the old position
    // after top and cursor are replaced.
    list_->finishScroll();
    list_->top = top;
    list_->cursor = cursor;
    list_->setScrollPosition(float(std::int64_t(top) * QuestListImpl::kRowHeight), top);
    list_->refreshCells();
    // Recording the new top here keeps the browsing state from taking the correction for a scroll
    // by the user.
    shownTop_ = top;
    if (news) playSound(kSoundNews);
}

void BulletinBoardMenu::setupSetTexts() {
    // The parts belong to the background picture set, so this may run only once the background is
    // ready; kAwaitBackground sees to that.
    detail_ = setPart(kDetailPart);
    setDetailText(403, "$f_bltn_fix02");
    setDetailText(438, "$f_bltn_fix09");
    setDetailText(365, "$f_bltn_fix03");
    setDetailText(368, "$f_bltn_fix04");
    setDetailText(430, "$f_bltn_fix06");
    modeTitle_[0] = setPart(kBoardTitlePart);
    modeTitle_[1] = setPart(kSingleTitlePart);
    // The title of the current mode plays its entry, while the other one jumps to the end of its
    // exit and so does not appear to leave.
    showPart(modeTitle_[singleQuest() ? 1 : 0], true, false);
    showPart(modeTitle_[singleQuest() ? 0 : 1], false, true);
    showPart(setPart(kConditionMarkPart), false, true);
    showPart(setPart(kDetailFramePart), false, true);
    if (!singleQuest()) {
        showPart(detail_, false, true);
        if (GuiActionObject* marker = setPart(kMarkerPart)) marker->setHidden(true);
    }
}

void BulletinBoardMenu::showListParts(bool in) {
    for (GuiActionObject* part : {title_, static_cast<GuiActionObject*>(list_), modeTitle_[0], frame_, headerLeft_,
                                  headerRight_})
        showPart(part, in, false);
    if (list_ && list_->scrollBar) showPart(list_->scrollBar, in, false);
    // showPart has just made the bar visible, so it is hidden again when the list's current count
    // fits on one page.
    if (in && list_ && list_->scrollBar)
        list_->scrollBar->setHidden(list_->impl.count() < QuestListImpl::kVisibleRows + 1);
}

void BulletinBoardMenu::update(float ms) {
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &listener_);
    seenState_ = stateByte();
    IGuiFieldInterface* field = quests();
    switch (state_) {
    case kRebuild:
        // While the field is still busy the state stays as it is, and the question is asked again
        // on the next update.
        if (field && field->questBoardBusy()) break;
        rebuildList();
        state_ = kAwaitBackground;
        break;
    case kAwaitBackground:
        if (!background_->isReady()) break;
        setupSetTexts();
        state_ = kAwaitMainMenu;
        break;
    case kAwaitMainMenu:
        // Inside the main menu, the menu has to be active; a page on its own waits for itself.
        // After that, nextState_ from the constructor leads to the list or to the quest's sheet.
        if (mainMenu_ != nullptr ? mainMenu_->stateByte() == kActive : isActive()) state_ = nextState_;
        break;
    case kToDetail: {
        showListParts(false);
        // The mark is sent out only if it was shown, and its flag is cleared with it. Without
        // that, the comparison in kBrowsing would think the mark still visible after the return.
        if (conditionMarkShown()) {
            showPart(setPart(kConditionMarkPart), false, false);
            flags_ &= ~kConditionMarkFlag;
        }
        if (mainMenu_) mainMenu_->setTopBarVisible(false);
        showPart(detail_, true, false);
        showPart(setPart(kDetailFramePart), false, true);
        showPart(modeTitle_[1], true, false);
        if (GuiActionObject* marker = setPart(kMarkerPart)) {
            marker->setHidden(false);
            playMarker(marker, true);
        }
        state_ = kFillDetail;
        break;
    }
    case kDetailCancelled:
        showPart(detail_, false, false);
        showPart(setPart(kDetailFramePart), false, true);
        // Tells the shared code below that the frame has already been put away at once. Coming
        // from the reward window, the flag is false and the frame plays its exit there.
        fromCancel_ = true;
        [[fallthrough]];
    case kToList: {
        if (!fromCancel_) showPart(setPart(kDetailFramePart), false, false);
        fromCancel_ = false;
        showPart(modeTitle_[1], false, false);
        if (GuiActionObject* marker = setPart(kMarkerPart)) {
            marker->setHidden(false);
            playMarker(marker, false);
        }
        if (mainMenu_) mainMenu_->setTopBarVisible(true);
        showListParts(true);
        rebuildList();
        state_ = kListEntered;
        break;
    }
    case kListEntered:
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
        state_ = kBrowsing;
        updateHelpText();
        if (list_ != nullptr) debugPrintf("[BulletinBoardMenu] browsing %u quests\n", unsigned(list_->impl.count()));
        break;
    case kBrowsing: {
        if (list_ == nullptr) break;
        // The quest under the cursor is read on every update, so the condition mark follows the
        // cursor without any help from the button handlers.
        questId_ = list_->impl.at(list_->cursor);
        const bool met = questId_ != 0 && field != nullptr && field->isQuestClearConditionMet(questId_);
        // The mark's action starts only when the answer changes. Starting it on every update would
        // keep it at its beginning.
        if (met != conditionMarkShown()) {
            showPart(setPart(kConditionMarkPart), met, false);
            flags_ = met ? flags_ | kConditionMarkFlag : flags_ & ~kConditionMarkFlag;
        }
        // The bar follows while the list is scrolling or when its top row has changed. The pixel
        // position is divided by the row height because the bar counts in rows.
        if (list_->top != shownTop_ || list_->scrolling) {
            shownTop_ = list_->top;
            if (list_->scrollBar) list_->scrollBar->setPositionFloat(list_->scrollPos / float(QuestListImpl::kRowHeight));
        }
        break;
    }
    case kFillDetail: {
        IGuiFieldInterface::BoardQuest quest;
        if (field == nullptr || !field->findBoardQuest(questId_, &quest)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kMissingRole, "クエスト<%d>が取れてませんよ！", int(questId_));
            // With no quest data the page settles in a state that offers neither accepting nor
            // reporting, so no later step acts on the missing quest.
            state_ = kAccepted;
            break;
        }
        fillDetail();
        const bool accepted = field->isQuestAccepted(questId_);
        if (singleQuest())
            state_ = accepted ? kAccepted : kAccept;
        else
            state_ = detailState(false, questId_, accepted, field->isQuestClearConditionMet(questId_));
        debugPrintf("[BulletinBoardMenu] quest %d shown in state %d\n", int(questId_), int(state_));
        break;
    }
    case kAsking: {
        // A negative value means that no choice has been made yet. Choice 0 goes on to the
        // completion, while any other choice, or a window closed without an answer, returns to the
        // report state. Both ways pass through kChildShown, which waits for the window to finish
        // closing and destroys it.
        const std::int32_t choice = api::getSelectedItemIndexById(childId_);
        if (choice >= 0) {
            api::closeProduct(childId_, false);
            debugPrintf("[BulletinBoardMenu] report answered %d\n", int(choice));
        }
        if (choice == 0) {
            nextState_ = kCompletionStamp;
            state_ = kChildShown;
        } else if (choice >= 1 || api::isProductClosed(childId_)) {
            nextState_ = kReport;
            state_ = kChildShown;
        }
        break;
    }
    case kCompletionStamp:
        childId_ = api::openQuestStatusEmblem(1, true, 0);
        // The reward step has to wait until the emblem has closed, so it is stored as the state to
        // resume.
        nextState_ = kCompleting;
        state_ = kChildShown;
        break;
    case kCompleting: complete(); break;
    case kRewardShown:
        if (api::isProductClosed(childId_)) {
            api::destroyProduct(childId_, false);
            childId_ = -1;
            // The pointer refers to the window destroyed just above, and updateKeyGuide would
            // otherwise still be able to reach it.
            rewardInfo_ = nullptr;
            state_ = nextState_;
        }
        break;
    case kChildShown:
        if (api::isProductClosed(childId_)) {
            api::destroyProduct(childId_, false);
            childId_ = -1;
            state_ = nextState_;
        }
        break;
    case kLeaving: leaveBoard(); break;
    default: break;
    }
    // The guide is composed after the switch, so it already matches the state that this update has
    // moved to.
    updateKeyGuide();
}

void BulletinBoardMenu::fillDetail() {
    IGuiFieldInterface* field = quests();
    IGuiFieldInterface::BoardQuest quest;
    if (field == nullptr || !field->findBoardQuest(questId_, &quest)) return;
    // Opening the sheet counts as having seen the quest, so its mark for new quests is gone when
    // the list is filled again.
    field->setQuestNew(questId_, false);
    setDetailText(kNamePart, quest.nameText);
    setDetailText(kRankPart, rankText(questId_, quest.rank));
    setDetailText(kClientPart, quest.clientText);
    if (GuiLabel* client = util::findLabel(detail_ ? GuiActionObject::findById(detail_, kClientPart) : nullptr)) {
        const std::int32_t language = main::getLanguageIndex();
        if (language == 0 || language >= 8) client->boxWidth = kWideClient;
        client->labelOptions |= 0x20u;
        client->flags |= kObjectDirty;
    }
    enum { kNone, kScripted, kItems } condition = kItems;
    // The first item name decides the kind of condition: empty means none, the special script name
    // means that a script does the counting, and anything else is a list of items to collect.
    if (quest.items16[0][0] == 0)
        condition = kNone;
    else if (std::strncmp(quest.items16[0], kScriptItem, 16) == 0)
        condition = kScripted;
    if (GuiActionObject* group = setPart(kProgressGroupPart)) group->setHidden(condition == kNone);
    setDetailText(condition == kNone ? kConditionPart : kItemConditionPart, quest.conditionText);
    char progress[kItemListBytes] = {};
    if (condition == kScripted) {
        const std::int32_t done = callScriptWithValue(kScriptClass, "scm_qst_count", questId_);
        const std::int32_t max = callScriptWithValue(kScriptClass, "scm_qst_max", questId_);
        // The stored name may fill all 16 bytes without a terminator; the extra zero byte ends it
        // for the script call.
        char name[17] = {};
        std::memcpy(name, quest.name16, 16);
        const FixedName textId = callScriptForName(kScriptClass, kScriptItem, name);
        std::string pattern;
        resolvedText(&pattern, textId.c_str());
        // The order matters to the pattern: the first number is the progress so far and the second
        // is the goal.
        const GuiTextArgument numbers[2] = {{GuiString::emptyText(), done}, {GuiString::emptyText(), max}};
        util::localizeTextCodes(progress, sizeof progress, pattern.c_str(), numbers, 2);
        setDetailText(kProgressPart, progress, true);
        debugPrintf("[BulletinBoardMenu] quest %d counted by script: %d of %d (%s)\n", int(questId_), int(done), int(max),
                    textId.c_str());
    } else if (condition == kItems) {
        ClearItem items[3];
        for (int i = 0; i < 3; ++i) items[i] = ClearItem{nameOf16(quest.items16[i]), quest.counts[i]};
        // The items go on one line, separated by two spaces, and the owned count follows each
        // required one so that the player can compare them.
        formatItemList(items, progress, sizeof progress, "  ", 2, 0, true);
        setDetailText(kProgressPart, progress, true);
    } else {
        setDetailText(kProgressPart, quest.conditionText);
    }
    if (GuiLabel* line = util::findLabel(detail_ ? GuiActionObject::findById(detail_, kProgressPart) : nullptr)) {
        // The box is opened to 2000 before the fitting brings the line to 770, so the fitting does
        // not start from the width left by an earlier quest.
        line->boxWidth = kProgressLimit;
        util::fitLabelWidth(line, kProgressWidth);
    }
    setDetailText(kConditionPart, condition == kNone       ? "$f_bltn_fix04"
                                  : condition == kItems ? "$f_bltn_fix07"
                                                         : "$f_bltn_fix08");
    if (GuiActionObject* note = setPart(kOwnedNotePart)) {
        note->setHidden(condition != kItems);
        if (condition == kItems) setDetailText(kOwnedNotePart, "$f_bltn_info11");
    }
    // A reward text whose first 15 characters are empty is none.
    setDetailText(kRewardPart, quest.rewardText[0] != 0 ? quest.rewardText : "$f_bltn_info12");
}

// Opens the yes/no window listing the items to hand over, and leaves the answer to the kAsking
// state. The sound comes before the lookup, so the button is heard even when the quest cannot be
// found and no window opens.
void BulletinBoardMenu::askReport() {
    IGuiFieldInterface* field = quests();
    IGuiFieldInterface::BoardQuest quest;
    playSound(kSoundDecide);
    if (field == nullptr || !field->findBoardQuest(questId_, &quest)) return;
    ClearItem items[3];
    for (int i = 0; i < 3; ++i) items[i] = ClearItem{nameOf16(quest.items16[i]), quest.counts[i]};
    char list[kItemListBytes] = {};
    // Here each item is followed by "@r" instead of spaces, and the owned counts are left out
    // because the condition has already been met.
    formatItemList(items, list, sizeof list, "@r", 2, 1, false);
    std::string question;
    resolvedText(&question, "$f_bltn_info09");
    char text[kItemListBytes] = {};
    const int written = std::snprintf(text, sizeof text, "%s%s", list, question.c_str());
    // A question too long for the window keeps its item list whole.
    if (written < 0 || std::size_t(written) >= sizeof text) std::snprintf(text, sizeof text, "%s", list);
    util::appendYesNoChoices(text, sizeof text);
    // Mode 4: the window tells an answer from a close; it stays open until the page closes it.
    childId_ = api::openSystemWindowPlaced(FixedName::fromText("bulletinYesNo"), 0, 0, 20, 2, text, false, 0, 0.0f, 4,
                                           0, 1, 1);
    if (GuiManager* manager = getGuiManager())
        if (GuiProduct* window = manager->findProduct(childId_, false)) {
            window->setDrawLayer(2);
            // The page must be able to read the answer after the choice, so the window may not
            // destroy itself; kChildShown destroys it once it has closed.
            window->setFlags(kFlagAutoDestroy, false);
            window->setFlags(kFlagKeepsRunning, true);
            // Opened before it kept running, it was refused the pad while the menu pauses
            // the game: it asks for it again now.
            manager->setFocusProduct(window, false);
        }
    debugPrintf("[BulletinBoardMenu] asks to report quest %d\n", int(questId_));
    state_ = kAsking;
}

void BulletinBoardMenu::accept() {
    playSound(kSoundAccept);
    if (IGuiFieldInterface* field = quests()) {
        field->acceptQuest(questId_);
        field->noteQuestAccepted(questId_);
    }
    // A single quest closes the page right after it is accepted. On a board, the emblem is shown
    // first and the sheet then stays open as accepted.
    if (singleQuest()) {
        state_ = kLeaving;
        return;
    }
    childId_ = api::openQuestStatusEmblem(0, true, 0);
    nextState_ = kAccepted;
    state_ = kChildShown;
}

void BulletinBoardMenu::complete() {
    IGuiFieldInterface* field = quests();
    IGuiFieldInterface::BoardQuest quest;
    if (field == nullptr || !field->findBoardQuest(questId_, &quest)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kMissingRole, "クエスト<%d>が取れてませんよ！", int(questId_));
        state_ = kChildShown;
        return;
    }
    // A board quest can be reported as soon as its condition is met, even if it was never
    // accepted, so the acceptance is made up for here before it is cleared.
    if (!field->isQuestAccepted(questId_)) field->acceptQuest(questId_);
    // This has to be read before noteQuestCleared, which records the clear; asked afterwards, the
    // first completion would look like a repeat.
    const bool firstTime = !field->isQuestClearedBefore(questId_);
    field->noteQuestCleared(questId_);
    // Without a name there is no reward window to show. The quest is completed at once and the
    // page returns to the list along the same path as a cancel.
    if (quest.name16[0] == 0) {
        field->completeQuest(questId_, firstTime);
        state_ = kDetailCancelled;
        return;
    }
    showPart(detail_, false, false);
    showPart(setPart(kDetailFramePart), true, false);
    char name[17] = {};
    std::memcpy(name, quest.name16, 16);
    childId_ = api::showQuestRewardInfo(name, firstTime ? 1 : 0, true, 1);
    GuiManager* manager = getGuiManager();
    // The window is kept only for its key guide text. It stays null when the window did not open,
    // and updateKeyGuide then adds nothing.
    rewardInfo_ = manager && childId_ >= 0 ? manager->findProduct(childId_, true) : nullptr;
    nextState_ = kToList;
    field->completeQuest(questId_, firstTime);
    state_ = kRewardShown;
}

void BulletinBoardMenu::leaveBoard() {
    // showPart leaves a part unhidden even after its exit, so the pieces that are not on view are
    // hidden outright before the page goes. The pieces still on view are left to leave with it.
    if (GuiActionObject* other = modeTitle_[singleQuest() ? 0 : 1]) other->setHidden(true);
    if (singleQuest()) {
        if (GuiActionObject* frame = setPart(kDetailFramePart)) frame->setHidden(true);
    } else if (detail_) {
        detail_->setHidden(true);
    }
    if (!conditionMarkShown())
        if (GuiActionObject* mark = setPart(kConditionMarkPart)) mark->setHidden(true);
    if (owner_ != nullptr)
        closeOrLeaveMainMenu(owner_, false);
    else
        close(false);
    // update() does nothing in this state, so the closing request is made only once.
    state_ = kLeft;
}

// ---- buttons ----

void BulletinBoardMenu::onButton1(bool repeated) {
    if (state_ != kBrowsing || list_ == nullptr) return;
    // The sound depends on the list's answer, so pressing against the end of the list stays silent
    // if the cursor did not move.
    if (list_->moveCursorUp(repeated)) playSound(kSoundCursor);
}

void BulletinBoardMenu::onButton2(bool repeated) {
    if (state_ != kBrowsing || list_ == nullptr) return;
    if (list_->moveCursorDown(repeated)) playSound(kSoundCursor);
}

void BulletinBoardMenu::onButton5() {
    if (state_ != kBrowsing || list_ == nullptr) return;
    // The id is read again here because the cursor may have moved since the last update. An empty
    // row or an unknown quest plays the sound but stays in the list.
    questId_ = list_->impl.at(list_->cursor);
    IGuiFieldInterface* field = quests();
    IGuiFieldInterface::BoardQuest quest;
    if (questId_ != 0 && field != nullptr && field->findBoardQuest(questId_, &quest)) state_ = kToDetail;
    playSound(kSoundDecide);
}

void BulletinBoardMenu::onButton6() {
    switch (state_) {
    case kBrowsing: state_ = kLeaving; break;
    case kAccepted:
    case kReport:
    case kAccept:
        if (singleQuest()) {
            // The return skips the cancel sound too, so the press has no effect at all on a quest
            // that must be answered.
            if (noCancel()) return;
            state_ = kLeaving;
        } else {
            state_ = kDetailCancelled;
        }
        break;
    default: return;
    }
    playSound(kSoundCancel);
}

void BulletinBoardMenu::onButton7() {
    // This button acts only on a quest's sheet: it reports when the condition is met and accepts
    // when the quest is still open. In the other states, an accepted quest included, it does
    // nothing.
    if (state_ == kReport)
        askReport();
    else if (state_ == kAccept)
        accept();
}

}  // namespace vireo::gui::tarka::field
