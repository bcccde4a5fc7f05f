/*
 * Fills a scrolling menu list with abilities, from the item bag or from a party member's learned
 * set, and lets the player use the one under the cursor. A collect method writes names to
 * entries_, sets count_ and sets or clears kItemKeys, which tells the other methods whether those
 * names are item keys or ability names. Cursor changes go through placeCursor, which moves the
 * visible window and has refreshCells refill the cells by fillCell. confirmUse opens a question
 * whose listener leads to onUseAnswer, where the ability is used and the waiting receiver told.
 * Collecting must come before placing the cursor, since the cursor is clamped to count_.
 */
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/util/GuiMessageUtil.h>

#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiAbilityComposition.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundDecide = 4;
constexpr std::int32_t kSoundCursor = 5;
constexpr std::int32_t kSoundPage = 29;
constexpr std::int32_t kSoundBeep = 73;
constexpr std::int32_t kLearnedMax = 192;
// The first slot that is not listed: 487 is still accepted, 488 is not.
constexpr std::int32_t kValidItemEnd = 488;
// The level value of a learned ability whose level is not positive. Being negative, it gets no
// "Lv" text in fillCell.
constexpr std::int32_t kNoLevel = -3;

// The ability item of an item key; null for a key that names none.
db::AbilityItem* abilityItem(const FixedName& key, std::int32_t* slot = nullptr) {
    // The slot is written even when the result is null, so a caller must test the item before
    // relying on it.
    const db::AbilityId id = db::AbilityId::fromName(key);
    if (slot != nullptr) *slot = id.slot();
    db::DatabaseAbilityItemManager* items = db::DatabaseAbilityItemManager::instance();
    db::AbilityItem* item = items != nullptr && !id.isNone() ? items->getItem(id) : nullptr;
    return item != nullptr && !item->isEmpty() ? item : nullptr;
}

bool isEquipped(const db::AbilityItem* item) { return item != nullptr && (item->getFlags() & db::AbilityItem::kEquipped) != 0; }

// The second character is read only after the first has matched, so an empty name stops at its
// terminator.
bool startsWithRank(const FixedName& name) { return name.c_str()[0] == 'r' && name.c_str()[1] == 'k'; }

// The label belongs to no parent yet; the caller has to append it to a row.
GuiTextLabel* makeLabel(float x) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, 0.0f, 0.0f, 1.0f);
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    label->flags |= kObjectDirty;
    return label;
}


}  // namespace

// ---- the rows ----

template <std::int32_t N>
std::int32_t GuiMainAbilityListImpl<N>::style() const {
    // One bit pattern of the style field is kept for "no style" and becomes -1, so callers can
    // compare the result with style numbers directly.
    const std::uint32_t s = options & kStyleBits;
    return s == kNoStyle ? -1 : std::int32_t(s);
}

// Lists the bag's ability items that pass the tests set in options. A filter of -1 takes every
// category. The entries kept are item keys, not ability names, so two copies of one ability remain
// separate rows.
template <std::int32_t N>
void GuiMainAbilityListImpl<N>::collectOwnedAbilities(std::int32_t filter) {
    std::int32_t rows = 0;
    if (options & kEmptyFirstRow) entries_[rows++] = FixedName{};
    // Starts at -1 so unused places match no listed item. For a style, the abilities on its three
    // other buttons are left out while the edited button's own stays: with button 2, those of 0, 1
    // and 3 go in.
    std::int32_t excluded[3] = {-1, -1, -1};
    const std::int32_t editStyle = style();
    if (editStyle != -1 && !(options & (kOnlyBoundHere | kOnlyCopies))) {
        std::int32_t n = 0;
        for (std::int32_t b = 0; b < 4; ++b)
            if (b != button()) excluded[n++] = db::getStyleAbilityId(editStyle, b);
    }
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = party != nullptr ? party->itemBags().bag(kItemBag) : nullptr;
    const db::AbilityItem* compare = nullptr;
    if (compareItem >= 0 && compareItem < kValidItemEnd && db::DatabaseAbilityItemManager::instance() != nullptr)
        compare = db::DatabaseAbilityItemManager::instance()->getItem(db::AbilityId::fromSlot(compareItem));
    const std::int32_t entries = bag != nullptr ? bag->getSizeWithOver() : 0;
    // Both the bag position and the row count are bounded by kMaxEntries. With the empty first row
    // one place is already taken, so rows can reach the limit before j does.
    for (std::int32_t j = 0; bag != nullptr && j < kMaxEntries && j < entries && rows < kMaxEntries; ++j) {
        const db::ItemBagEntry e = bag->getEntry(j);
        std::int32_t slot = -1;
        const db::AbilityItem* item = e.name.isEmpty() ? nullptr : abilityItem(e.name, &slot);
        if (item == nullptr || slot < 0 || slot >= kValidItemEnd) continue;
        const std::int32_t id = db::AbilityId::fromSlot(slot).value();
        if (std::find(std::begin(excluded), std::end(excluded), id) != std::end(excluded)) continue;
        if (filter != -1 && filter != std::int32_t(std::uint16_t(item->getCategory()))) continue;
        if (options & kOnlyBoundHere) {
            // Keeps only items that are equipped and whose holding style is the one being edited.
            if (!isEquipped(item) || db::findStyleWithAbility(id) != editStyle) continue;
        } else if ((options & kOnlyCopies) && compare != nullptr) {
            // A copy is another item with the same category and item name; the compared item
            // itself is left out. Without a compared item this test is not made and all pass.
            if (item == compare || item->getCategory() != compare->getCategory() ||
                !(item->getItemName() == compare->getItemName()))
                continue;
        }
        if ((options & kNoEquipped) && isEquipped(item)) continue;
        entries_[rows++] = e.name;
    }
    count_ = rows;
    // Must agree with what entries_ now holds: getEntry, getDisplayName and fillCell read the keys
    // by this bit.
    options |= kItemKeys;
}

// Lists what the member has learned, split by menu use: with kCharacterSet only abilities that
// have one, without it only those that have none, after an empty row. No party or no such member
// leaves n at 0, so at most the empty row remains.
template <std::int32_t N>
void GuiMainAbilityListImpl<N>::collectCharacterAbilities(std::int32_t member) {
    FixedName learned[kLearnedMax];
    std::int32_t n = 0;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (db::DatabasePartyMember* m = party != nullptr ? party->getMember(member) : nullptr)
        n = m->getLearnedAbilities(learned, kLearnedMax);
    std::int32_t rows = 0;
    if (!(options & kCharacterSet)) entries_[rows++] = FixedName{};
    // Sorting starts here, so the empty row takes no part in it.
    const std::int32_t first = rows;
    for (std::int32_t i = 0; i < n && rows < kMaxEntries; ++i) {
        db::BattleAbilityInfo info;
        if (!info.assign(learned[i])) continue;
        const bool menuUse = api::hasMenuUse(learned[i]);
        if (menuUse != ((options & kCharacterSet) != 0)) continue;
        entries_[rows++] = learned[i];
    }
    // By the ability's sort value; the empty row stays first.
    std::stable_sort(entries_ + first, entries_ + rows, [](const FixedName& a, const FixedName& b) {
        // Equal numbers compare false both ways, and the stable sort then keeps them in the order
        // they were learned.
        db::BattleAbilityInfo x, y;
        const std::int32_t sa = x.assign(a) ? x.getMenuSortNumber() : 0;
        const std::int32_t sb = y.assign(b) ? y.getMenuSortNumber() : 0;
        return sa < sb;
    });
    count_ = rows;
    // The names are now ability names. With the bit left over from a bag listing, getEntry would
    // look them up as items.
    options &= ~kItemKeys;
}

// Gives the ability's name for either kind of key. An item key whose item is no longer there gives
// an empty name, which canUseRow and confirmUse treat as nothing to use.
template <std::int32_t N>
FixedName GuiMainAbilityListImpl<N>::getEntry(std::int32_t row) const {
    const FixedName key = entryKey(row);
    if (key.isEmpty() || !(options & kItemKeys)) return key;
    const db::AbilityItem* item = abilityItem(key);
    return item != nullptr ? item->getName() : FixedName{};
}

// Writes the row's name to out and returns out's own text, so the pointer is good only as long as
// out is left unchanged. Rank rows are tested before the lookups, as their text comes from
// customLabel and not from a database.
template <std::int32_t N>
const char* GuiMainAbilityListImpl<N>::getDisplayName(std::int32_t row, GuiString* out) const {
    const FixedName key = entryKey(row);
    if (key.isEmpty()) {
        out->set(row == 0 && (options & kEmptyFirstRow) ? "$f_sty_01" : "", false);
    } else if (startsWithRank(key)) {
        out->copyFrom(customLabel.c_str());
    } else if (options & kItemKeys) {
        char name[64] = {};
        if (const db::AbilityItem* item = abilityItem(key)) item->getDisplayName(name, sizeof name, 1);
        out->copyFrom(name);
    } else {
        db::BattleAbilityInfo info;
        if (info.assign(key))
            out->set(info.getNameTextId().c_str(), false);
        else
            out->copyFrom(key.c_str());
    }
    return out->text();
}

// The output is emptied before anything else, so a row out of range or an ability without a record
// leaves an empty string, not the previous help text. Longer text is cut to size.
template <std::int32_t N>
void GuiMainAbilityListImpl<N>::getHelpText(std::int32_t row, char* out, std::size_t size) const {
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    if (row < 0 || row >= count_) return;
    const FixedName ability = getEntry(row);
    if (ability.isEmpty()) {
        if (row == 0 && (options & kEmptyFirstRow)) std::snprintf(out, size, "%s", "$f_sty_01h");
        return;
    }
    db::BattleAbilityInfo info;
    if (info.assign(ability)) std::snprintf(out, size, "%s", info.getInfoTextId().c_str());
}

// Empty rows and keys whose item is missing count as not usable, without asking the battle side.
template <std::int32_t N>
bool GuiMainAbilityListImpl<N>::canUseRow(std::int32_t row) const {
    const FixedName ability = getEntry(row);
    return !ability.isEmpty() && api::canUseAbility(ability);
}

// Refills a cell for whatever row now stands in it. Cells are reused as the list scrolls, so
// marks, colours and texts are all reset first; otherwise a price or level of the previous row
// would stay. The row kinds are tested in order: outside the list, rank, empty, ability.
template <std::int32_t N>
void GuiMainAbilityListImpl<N>::fillCell(GuiAbilityListCell& c, std::int32_t row) {
    c.equippedMark = c.highlight = c.equippedAnywhere = c.boundHere = false;
    c.textColour = c.outlineColour = 0xffffffffu;
    c.valueText.copyFrom("");
    c.levelText.copyFrom("");
    c.alternativeLevel = (options & kAlternativeLevel) != 0;
    const FixedName key = entryKey(row);
    if (row < 0 || row >= count_) {
        c.nameText.copyFrom("");
        c.levelValue = GuiAbilityListCell::kLevelHidden;
        c.icon = -1;
        c.enabled = false;
    } else if (startsWithRank(key)) {
        c.icon = kRankIcon;
        c.nameText.copyFrom(customLabel.c_str());
        c.levelValue = GuiAbilityListCell::kLevelHidden;
        c.enabled = true;
    } else if (key.isEmpty()) {
        c.icon = -1;
        c.nameText.set(row == 0 && (options & kEmptyFirstRow) ? "$f_sty_01" : "", false);
        c.levelValue = GuiAbilityListCell::kLevelHidden;
        c.enabled = true;
    } else {
        const bool isItem = (options & kItemKeys) != 0;
        db::AbilityItem* item = isItem ? abilityItem(key) : nullptr;
        const FixedName ability = getEntry(row);
        db::BattleAbilityInfo info;
        const bool hasRecord = info.assign(ability);
        bool usable = true;
        // This first answer is only provisional: the shop check below replaces it and the special
        // test may replace or narrow it.
        if (options & kGreyUnusable) usable = canUseRow(row);
        const std::uint32_t valueMode = (options & kValueModeBits) >> kValueModeShift;
        // The shops' price column: the composition's price; a refused composition is unusable.
        if (item != nullptr && (valueMode == kLevelUpValueMode || valueMode == kSynthesisValueMode)) {
            UpgradeRequirement cost;
            const std::int32_t check = util::checkAbilityComposition(item, valueMode == kLevelUpValueMode, &cost);
            usable = check == util::kCompositionOk;
            if (!(options & kNoValueText)) {
                // A negative price is shown as 0; converted to unsigned as it is, it would become
                // a huge amount.
                char price[64] = {};
                util::formatMoneyLine(price, sizeof price, std::uint32_t(cost.price < 0 ? 0 : cost.price), true,
                                      false);
                c.valueText.copyFrom(price);
            }
        }
        // In the character set this replaces the earlier answer, so only use class 2 counts.
        // Otherwise it only narrows: the row must already be usable, be that one ability and, if
        // it is an item, have a level of at most 1.
        if (options & kSpecialTest) {
            if (options & kCharacterSet)
                usable = hasRecord && info.getUseClass() == 2;
            else if (usable)
                usable = ability == FixedName::fromText("at010_00") && (item == nullptr || item->getLevel() <= 1);
        }
        if (!usable) c.textColour = c.outlineColour = kUnusableColour;
        const db::ItemRef ref(5, key);
        c.highlight = isItem && ref.hasAbility();
        c.enabled = usable;
        if (options & kCharacterSet) {
            const std::int32_t kind = hasRecord ? std::int32_t(info.getKind()) : 0;
            // Kinds are numbered from 1 here and their icons follow 24: kind 3 gives icon 27,
            // while kind 0 or a missing record gives none.
            c.icon = kind == 0 ? -1 : kind + 24;
        } else {
            c.icon = isItem ? ref.getIconKind() : -1;
        }
        GuiString name;
        getDisplayName(row, &name);
        c.nameText.copyFrom(name.text() ? name.text() : "");
        const bool equipped = isEquipped(item);
        const std::int32_t holder =
            equipped ? db::findStyleWithAbility(db::AbilityId::fromName(key).value()) : -1;
        c.equippedAnywhere = (options & kEquippedMark) && equipped;
        c.boundHere = equipped && holder == style();
        // In a value mode the second column belongs to the price, so the level is hidden and the
        // equipped mark is set instead.
        if (valueMode != 0) {
            c.levelValue = GuiAbilityListCell::kLevelHidden;
            c.equippedMark = equipped;
        } else if (item != nullptr) {
            c.levelValue = item->getLevel();
        } else {
            const std::int32_t level = hasRecord ? std::int32_t(info.getLevel()) : 0;
            c.levelValue = level > 0 ? level : kNoLevel;
        }
        // The highlight colours apply only to usable rows; an unusable one keeps kUnusableColour
        // although its highlight flag stays set.
        if (usable && c.highlight) {
            c.textColour = kExtraTextColour;
            c.outlineColour = kExtraOutlineColour;
        }
    }
    // Only a positive level gets text: 3 becomes "Lv3". For all others the second label below
    // falls back to valueText, which is empty unless a price was written.
    if (c.levelValue > 0) {
        char level[16];
        std::snprintf(level, sizeof level, "Lv%d", int(c.levelValue));
        c.levelText.copyFrom(level);
    }
    if (c.name != nullptr) {
        c.name->textId = c.nameText.text();
        argbToRgba(c.textColour, c.name->colors[0]);
        c.name->flags |= kObjectDirty;
    }
    if (c.level != nullptr) {
        c.level->textId = c.levelValue > 0 ? c.levelText.text() : c.valueText.text();
        c.level->flags |= kObjectDirty;
    }
}

// ---- the list ----

template <std::int32_t N>
std::int32_t GuiMainAbilityListDefault<N>::UseAbilityCommandListener::onDecide(GuiProduct* screen) {
    // A screen that is not a message window gives -1, which onUseAnswer takes as a refusal.
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    // Cleared before the answer is handled: the receiver called from there may ask a new question,
    // and clearing afterwards would lose the new window's id.
    list_->questionId_ = -1;
    list_->onUseAnswer(window != nullptr ? window->cursorIndex() : -1);
    return 0;
}

template <std::int32_t N>
std::int32_t GuiMainAbilityListDefault<N>::UseAbilityCommandListener::onCancel(GuiProduct*) {
    // Closed without an answer: only the marker goes.
    list_->questionId_ = -1;
    list_->markerShown_ = false;
    list_->receiver_ = nullptr;
    return 0;
}

// In mode 0 the filter argument goes into the style bits and button is cut to two bits, so 6
// counts as 2; the bag is then listed for all categories. In other modes filter and button are not
// used, and the party leader's menu abilities are listed.
template <std::int32_t N>
GuiMainAbilityListDefault<N>::GuiMainAbilityListDefault(std::int32_t mode, std::int32_t filter, std::int32_t button,
                                                        std::int32_t item)
    : mode_(mode) {
    Impl::compareItem = item;
    if (mode == 0) {
        this->options = (std::uint32_t(filter) & Impl::kStyleBits) | ((std::uint32_t(button) & 3u) << Impl::kButtonShift);
    } else {
        this->options = Impl::kNoStyle | Impl::kCharacterSet | Impl::kAlternativeLevel | Impl::kGreyUnusable;
    }
    const float column = (this->options & Impl::kWide) ? 16.0f : 120.0f;
    for (std::int32_t i = 0; i < Impl::kCells; ++i) {
        // Each row is a frame holding a name label and a level label, so moving or hiding the
        // frame takes both along. holders_ keeps the frames by cell index.
        auto* row = new GuiFrame();
        row->position = Vector(column, float(i * Impl::kRowPitch), 0.0f, 1.0f);
        row->flags |= kObjectDirty;
        cells_[i].name = makeLabel(0.0f);
        cells_[i].level = makeLabel(260.0f);
        row->appendChild(cells_[i].name);
        row->appendChild(cells_[i].level);
        appendChild(row);
        holders_[i] = row;
    }
    if (mode == 0)
        Impl::collectOwnedAbilities(-1);
    else
        Impl::collectCharacterAbilities(db::getPartyLeader());
    // Needs count_ from the collecting above. It also fills the cells for the first time, through
    // placeCursor.
    setCursor(0);
    previewCursorAbility();
}

template <std::int32_t N>
GuiMainAbilityListDefault<N>::~GuiMainAbilityListDefault() {
    // The question calls our listener: it must not outlive it.
    closeQuestion();
    previewAbility(FixedName{});
}

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::previewAbility(const FixedName& ability) {
    GuiManager* manager = getGuiManager();
    GuiBattleHpQvtWindow* window = manager != nullptr ? manager->getHpQvtWindow() : nullptr;
    if (window == nullptr) return;
    window->previewAbility(ability);
}

// Sends an empty name for a row that cannot be used or when previews are switched off, so the
// window does not go on showing the row left behind.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::previewCursorAbility() {
    const bool shown = !(this->options & Impl::kNoPreview) && Impl::canUseRow(cursor_);
    previewAbility(shown ? Impl::getEntry(cursor_) : FixedName{});
}

template <std::int32_t N>
std::int32_t GuiMainAbilityListDefault<N>::openWindowId() const { return standingMenuWindow(questionId_, noticeId_); }

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::closeQuestion() { closeMenuWindows(&questionId_, &noticeId_); }

// Does nothing for a character list. The new list may be shorter, so the cursor is set again to
// its own value to clamp it and refill the cells.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::rebuild(std::int32_t filter) {
    if (mode_ != 0) return;
    Impl::collectOwnedAbilities(filter);
    setCursor(cursor_);
}

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::refreshCells() {
    for (std::int32_t i = 0; i < Impl::kCells; ++i) {
        Impl::fillCell(cells_[i], top_ + i);
        // The label's parent is the row's frame, so hiding it removes the whole row past the end
        // of the list.
        if (GuiActionObject* holder = cells_[i].name->getParent()) holder->setHidden(top_ + i >= this->count_);
    }
    const std::int32_t rows = this->count_ > 1 ? this->count_ : 1;
    scrollBar_ = rows > N;
}

// Scrolls just far enough to show the cursor, then pulls the window back inside the list. With N
// 10, 25 rows and the cursor on 24, top becomes 15. If the list then shrinks to 12 and the cursor
// to 11, top goes to 11 and is cut to 2. A list of N rows or fewer starts at 0.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::placeCursor() {
    const std::int32_t rows = this->count_;
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + N) top_ = cursor_ - N + 1;
    if (top_ > rows - N) top_ = rows > N ? rows - N : 0;
    if (top_ < 0) top_ = 0;
    refreshCells();
}

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::setCursor(std::int32_t row) {
    const std::int32_t rows = this->count_;
    // An empty list puts the cursor at 0, a row that does not exist, so users of the cursor must
    // cope with an empty entry.
    cursor_ = row < 0 || rows == 0 ? 0 : (row >= rows ? rows - 1 : row);
    placeCursor();
}

template <std::int32_t N>
bool GuiMainAbilityListDefault<N>::moveBy(std::int32_t step, bool wrap) {
    const std::int32_t rows = this->count_;
    if (rows <= 0) return false;
    std::int32_t next = cursor_ + step;
    if (next < 0 || next >= rows) {
        if (!wrap) return false;
        // The remainder of a negative number is negative in C++, hence the added rows: with 5
        // rows, going up from 0 gives -1, then 4. With a single row this returns to the same row
        // and counts as no move.
        next = (next % rows + rows) % rows;
    }
    if (next == cursor_) return false;
    cursor_ = next;
    placeCursor();
    return true;
}

// Only a fresh press wraps round; a held key stops at the end of the list. The preview is sent
// again even when the cursor did not move.
template <std::int32_t N>
bool GuiMainAbilityListDefault<N>::previousRow(bool repeat) {
    const bool moved = moveBy(-1, !repeat);
    previewCursorAbility();
    if (moved) playMenuSE(kSoundCursor);
    return moved;
}

template <std::int32_t N>
bool GuiMainAbilityListDefault<N>::nextRow(bool repeat) {
    const bool moved = moveBy(1, !repeat);
    previewCursorAbility();
    if (moved) playMenuSE(kSoundCursor);
    return moved;
}

// Pages do not wrap: the cursor is clamped to the first row, and a page that moves nothing makes
// no sound and returns false.
template <std::int32_t N>
bool GuiMainAbilityListDefault<N>::pageUp() {
    const std::int32_t before = cursor_;
    setCursor(cursor_ - N < 0 ? 0 : cursor_ - N);
    previewCursorAbility();
    if (cursor_ == before) return false;
    playMenuSE(kSoundPage);
    return true;
}

template <std::int32_t N>
bool GuiMainAbilityListDefault<N>::pageDown() {
    const std::int32_t before = cursor_;
    setCursor(cursor_ + N);
    previewCursorAbility();
    if (cursor_ == before) return false;
    playMenuSE(kSoundPage);
    return true;
}

// Leaves the cursor alone and returns -1 when no row can be used. The preview is not updated here.
template <std::int32_t N>
std::int32_t GuiMainAbilityListDefault<N>::selectFirstUsable() {
    for (std::int32_t row = 0; row < this->count_; ++row) {
        if (Impl::canUseRow(row)) {
            setCursor(row);
            return row;
        }
    }
    return -1;
}

// Asks before using the ability under the cursor. An empty row only beeps and a refused ability
// opens a notice; in neither case is the receiver kept or called.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::confirmUse(IUseAbilityEvent* receiver) {
    const FixedName ability = Impl::getEntry(cursor_);
    if (ability.isEmpty()) {
        playMenuSE(kSoundBeep);
        return;
    }
    if (!api::canUseAbility(ability)) {
        noticeId_ = api::openRefusalMessage("$f_menu_mes_00");
        return;
    }
    // The stopped-time wording needs all four conditions together, including a difficulty above 0;
    // otherwise the ordinary question is asked.
    const bool stoppedTime = api::isBattlePauseMenuOpen() && api::isFirstUseClass2(ability) &&
                             api::isClockStopped() && db::getDifficulty() > 0;
    GuiString name;
    Impl::getDisplayName(cursor_, &name);
    char question[384] = {};
    util::expandText1(question, sizeof question, stoppedTime ? "$btl_msg_00" : "$f_ite_20",
                      name.text() ? name.text() : "");
    GuiString choices;
    choices.set("$restart_04", false);
    char text[512] = {};
    // Question and choices travel in one text with a bar between them.
    std::snprintf(text, sizeof text, "%s|%s", question, choices.text() ? choices.text() : "");
    // The standing windows are closed first, because questionId_ is about to be overwritten and
    // the old question could no longer be reached.
    closeQuestion();
    GuiMessageWindow* window = util::openSystemMessageWithListener(text, &listener_, this, 0);
    if (window == nullptr) return;
    window->open(false, true);
    questionId_ = window->getId();
    receiver_ = receiver;
    markerShown_ = true;
    playMenuSE(kSoundDecide);
}

// Only choice 0 uses the ability. The ability is read from the cursor row now, not stored when the
// question was asked, so the cursor and entries must not change while the question stands.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::onUseAnswer(std::int32_t choice) {
    markerShown_ = false;
    IUseAbilityEvent* receiver = receiver_;
    // Taken out of the member before the call below, so a receiver that starts another question
    // does not have its new registration wiped.
    receiver_ = nullptr;
    const FixedName ability = Impl::getEntry(cursor_);
    if (choice != 0) {
        debugPrintf("アビリティを使いません: %s\n", ability.c_str());
        return;
    }
    if (!api::useAbility(ability)) return;
    debugPrintf("アビリティを使いました: %s\n", ability.c_str());
    // Using an ability can change which rows are usable, so the visible cells are refilled before
    // the receiver hears of it.
    refreshCells();
    if (receiver != nullptr) receiver->onAbilityUsed(ability);
}

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::setWide(bool on) {
    this->options = on ? this->options | Impl::kWide : this->options & ~Impl::kWide;
    const float column = on ? 16.0f : 120.0f;
    for (GuiFrame* holder : holders_) {
        if (holder == nullptr) continue;
        holder->position.x = column;
        holder->flags |= kObjectDirty;
    }
}

// Gives the row's present height, which during an animation lies between its two ends; 0 when the
// cursor is on no cell.
template <std::int32_t N>
float GuiMainAbilityListDefault<N>::cursorCellY() const {
    const std::int32_t cell = cursor_ - top_;
    return cell >= 0 && cell < Impl::kCells && holders_[cell] != nullptr ? holders_[cell]->position.y : 0.0f;
}

// Moves the chosen row to the top of the list and hides the other filled rows. faded_ records
// which were hidden, so that the return brings back just those.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::startPickAnimation() {
    const std::int32_t cell = cursor_ - top_;
    if (cell < 0 || cell >= Impl::kCells || holders_[cell] == nullptr) return;
    // Row 0's cell when the list stands at its top, else the first visible row: both are the
    // first cell's place.
    moveCell_ = cell;
    moveFrom_ = holders_[cell]->position.y;
    moveTo_ = 0.0f;
    // Starting below zero makes the row wait first: update holds it in place for one kRowMoveMs,
    // then moves it during a second one.
    moveElapsed_ = -kRowMoveMs;
    moveDuration_ = kRowMoveMs;
    moveActive_ = true;
    for (std::int32_t i = 0; i < Impl::kCells; ++i) {
        if (i == cell || holders_[i] == nullptr || top_ + i >= this->count_) continue;
        holders_[i]->stopAction(1);
        holders_[i]->playAction(3);
        // The rows have no fade of their own: they go out of sight until the return.
        holders_[i]->setHidden(true);
        faded_[i] = true;
    }
}

// Brings the row back from wherever it now stands, without the wait of the pick. The cell is
// worked out anew from the cursor, so cursor and top must be as they were at the pick for the
// right row to go home.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::startReturnAnimation() {
    const std::int32_t cell = cursor_ - top_;
    if (cell < 0 || cell >= Impl::kCells || holders_[cell] == nullptr) return;
    moveCell_ = cell;
    moveFrom_ = holders_[cell]->position.y;
    moveTo_ = float(cell * Impl::kRowPitch);
    moveElapsed_ = 0.0f;
    moveDuration_ = kRowMoveMs;
    moveActive_ = true;
    for (std::int32_t i = 0; i < Impl::kCells; ++i) {
        if (i == cell || holders_[i] == nullptr || !faded_[i]) continue;
        holders_[i]->stopAction(3);
        holders_[i]->playAction(1);
        // Rows that now lie past the end of the list stay hidden.
        holders_[i]->setHidden(top_ + i >= this->count_);
        faded_[i] = false;
    }
}

template <std::int32_t N>
void GuiMainAbilityListDefault<N>::update(float ms) {
    if (moveActive_ && moveCell_ >= 0 && holders_[moveCell_] != nullptr) {
        GuiFrame* holder = holders_[moveCell_];
        moveElapsed_ += ms;
        if (moveElapsed_ < moveDuration_) {
            // Negative time counts as 0, which gives the pick its wait. The last step sets moveTo_
            // exactly, so a long frame cannot carry the row past its place.
            const float t = moveElapsed_ > 0.0f ? moveElapsed_ / moveDuration_ : 0.0f;
            holder->position.y = moveFrom_ + (moveTo_ - moveFrom_) * Gf::easeSineIn(t);
        } else {
            holder->position.y = moveTo_;
            moveActive_ = false;
        }
        holder->flags |= kObjectDirty;
    }
    GuiComponent::update(ms);
}

// The point lies 30 left of the row column and 14 below the row's top, relative to the list's
// world position: x is 90 in the normal layout and -14 in the wide one. It uses the row's resting
// place, not its animated height.
template <std::int32_t N>
void GuiMainAbilityListDefault<N>::getCursorPoint(Vector* out) {
    const float column = (this->options & Impl::kWide) ? 16.0f : 120.0f;
    std::int32_t viewRow = cursor_ - top_;
    viewRow = viewRow < 0 ? 0 : (viewRow > N - 1 ? N - 1 : viewRow);
    *out = Vector(worldMatrix.row[3].x + column - 30.0f,
                  worldMatrix.row[3].y + float(viewRow * Impl::kRowPitch) + 14.0f, 0.0f, 1.0f);
}

// The member bodies are in this source file, so a list with another number of visible rows needs
// its own pair of instantiations here to link.
template class GuiMainAbilityListImpl<10>;
template class GuiMainAbilityListImpl<11>;
template class GuiMainAbilityListImpl<15>;
template class GuiMainAbilityListImpl<17>;
template class GuiMainAbilityListDefault<10>;
template class GuiMainAbilityListDefault<11>;
template class GuiMainAbilityListDefault<15>;
template class GuiMainAbilityListDefault<17>;

}  // namespace vireo::gui
