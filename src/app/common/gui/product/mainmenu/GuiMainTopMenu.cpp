/*
 * Builds and runs the top page of the main menu: a column of text rows for the unlocked entries, a
 * cursor over them, and the screens that confirming a row opens. A shared pad listener turns input
 * into cursor moves, decide() and cancel(). update() runs once per tick and looks after the
 * messages the page has opened, notices when the page becomes active, and advances the style
 * tutorial by at most one step. Row colours and the enabled state come from the entry table, so
 * code that changes an entry or the cursor repaints the rows afterwards. The tutorial mode is read
 * from the menu flags when the rows are built and decides which rows can be chosen until
 * endTutorial() clears it.
 */
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/map/GuiMainUserDestPoint.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/io/Hid.h>

#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundWarning = 72, kSoundBeep = 73,
                       kSoundFrame = 21;
constexpr std::int32_t kDrawLayer = 6;
constexpr float kListX = 0.0f, kListY = 117.0f, kRowWidth = 224.0f;
constexpr std::int32_t kZoneField = 100;
// The layer the world map has no map of.
constexpr std::int32_t kMaplessLayer = 27;
constexpr std::int32_t kStyleEntry = 16;
constexpr std::int32_t kTutorialPicture = 17, kTutorialPictureStyle = 1, kTutorialPictureMs = 1000;
constexpr std::int32_t kTutorialStyle = 2;
constexpr std::int32_t kDebugRoleStart = 19, kDebugRoleEquip = 18;

// The style tutorial's automatic equipping: (item kind, slot of style 2) in this order.
struct TutorialPiece {
    std::int32_t kind, slot;
};
// The index into this table is also the number printed as the category when no free piece is
// found.
constexpr TutorialPiece kTutorialPieces[3] = {{8, 0}, {1, 1}, {9, 2}};

// Display order from top to bottom. The values are entry ids, which also index kLabels and kHelps,
// and are not row numbers: with 20 and 17 locked, id 16 lands in row 0. Array elements without an
// initialiser would become id 0, so this list and kMaxEntries have to change together.
constexpr std::int32_t kOrder[GuiMainTopMenu::kMaxEntries] = {20, 17, 16, 21, 6, 7, 8, 19, 15, 9};

// By id 0..21.
constexpr const char* kLabels[22] = {
    "$f_menu_00", "$f_menu_01", "$f_menu_02", "$f_menu_03", "$f_menu_04", "$f_menu_05", "$f_menu_65", "$f_menu_07",
    "$f_menu_08", "$f_menu_09", "$f_menu_52", "$f_menu_53", "$f_menu_54", "$f_menu_55", "$f_menu_56", "$f_menu_73",
    "$f_menu_66", "$f_menu_61", "$f_menu_62", "$f_menu_63", "$f_menu_64", "$f_menu_72",
};
// Parallel to kLabels and read with the same id: entry 6 shows "$f_menu_65" and its help is
// "$f_menu_65h".
constexpr const char* kHelps[22] = {
    "$f_menu_00h", "$f_menu_01h", "$f_menu_02h", "$f_menu_03h", "$f_menu_04h", "$f_menu_05h",
    "$f_menu_65h", "$f_menu_07h", "$f_menu_08h", "$f_menu_09h", "$f_menu_52h", "$f_menu_53h",
    "$f_menu_54h", "$f_menu_55h", "$f_menu_56h", "$f_menu_73h", "$f_menu_66h", "$f_menu_61h",
    "$f_menu_62h", "$f_menu_63h", "$f_menu_64h", "$f_menu_72h",
};

// Entries that carry a mark until they are first decided; decide() stores the bit that keeps the
// mark from coming back.
bool markedId(std::int32_t id) { return id == 8 || id == 15 || id == 21; }
// Entries that are greyed out while util::getMountTalkLeaderState() holds.
bool leaderRuled(std::int32_t id) { return id == 6 || id == 8 || id == 16 || id == 17 || id == 20; }
// Entries whose screen opens with this page still open beneath it. For the others decide() closes
// the page.
bool keepsTopMenu(std::int32_t id) { return id == 17 || id == 20; }

// A fully opened menu overrides the database, so no entry counts as locked then.
bool unlocked(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    return (manager && manager->isMenuFullOpen()) || db::isMenuUnlocked(id);
}

void setColour(GuiTextLabel* label, std::uint32_t argb) {
    if (!label) return;
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    label->flags |= kObjectDirty;
}

// Holds no state of its own, so one instance can serve any top page: the page arrives with each
// call and is checked by the cast.
class TopMenuListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* menu = dynamic_cast<GuiMainTopMenu*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        // While a step of the style tutorial runs, the page takes no pad input, so the cursor
        // cannot leave the row being explained.
        if (!menu || !pad || menu->tutorialStep() != 0) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        const std::uint32_t moves = manager->maskInput(pad->repeated);
        // One action at most per call, in this order: confirm wins over cancel, and both win over
        // a move. Button 0x40 has no action here but still keeps a move from being handled in the
        // same call.
        if (pressed & io::confirmButtonMask) {
            if (menu->isActive()) menu->decide();
        } else if (pressed & io::cancelButtonMask) {
            if (menu->isActive()) menu->cancel();
        } else if (pressed & 0x40) {
        } else if (moves & io::pad::kLeftButtonUp) {
            menu->moveCursor(false);
        } else if (moves & io::pad::kLeftButtonDown) {
            menu->moveCursor(true);
        }
        util::refreshFocusDecorations();
    }
};

TopMenuListener gListener;

// A system message centred over the menu (draw layer 4, in front of the menu's 6), running
// and drawn while the game is paused for the menu as the menu itself is. Mode 4 asks for a
// decided choice of the text's "|" choices.
std::int32_t openOverMenu(const char* text, std::int32_t mode = 0, std::int32_t layer = 4) {
    GuiManager* manager = getGuiManager();
    GuiString resolved;
    resolved.set(text);
    // The text id itself is shown when it resolves to no text.
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, resolved.text() ? resolved.text() : text, true,
                                                         0.0f, 0, 0, mode, 0, false, 0);
    // Callers get -1 when the product is not a message window, and they test the id for being
    // negative before using it.
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    if (!window) return -1;
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    window->open(false, true);
    window->setDrawLayer(layer);
    return id;
}

}  // namespace

// The comparison is inclusive, and without a party manager nothing counts as reached.
// isMapPointOpen() hands this function over as the progress test for the map layers.
bool isStoryProgressReached(std::int32_t flag) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party && party->getProgressValue() >= flag;
}

bool isMapPointOpen(std::int32_t level) {
    GuiManager* manager = getGuiManager();
    return wholemap::isLayerUnlocked(level, manager && manager->isMenuFullOpen(), isStoryProgressReached);
}

// Tries the field's named counter first, then the navigation map, and gives -1 when neither is
// there. As -1 differs from the mapless layer 27, mapBlocked() tests for a missing navigation map
// separately.
std::int32_t playerMapLayer() {
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    const std::int32_t counter = field ? field->worldMapPlayerLayerCounter() : -1;
    if (counter >= 0) return db::getPartyCounter(counter);
    // No counter named: the field's navigation map shows the layer she stands on.
    GuiManager* manager = getGuiManager();
    const GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr;
    return map ? map->getLayer() : -1;
}

// A null point is passed on as no name and kind -1, leaving the fallback text and the index to
// form the name. The name is built in 64 bytes and then cut to the caller's size, always
// terminated; a null or zero-sized buffer is left alone.
void getDestPointName(char* out, std::size_t size, std::int32_t index, const GuiDestPoint* point) {
    if (!out || size == 0) return;
    GuiString fallback;
    fallback.set("$m_res_fl_wmw33");
    char name[64];
    GuiMainUserDestPointListImpl::displayName(point ? point->name : nullptr, point ? point->kind : -1,
                                              fallback.text(), index, name);
    std::snprintf(out, size, "%s", name);
}

// Ids outside 0..21 give an empty string, never null, so the result can be passed on unchecked.
const char* GuiMainTopMenu::labelOf(std::int32_t id) { return id >= 0 && id < 22 ? kLabels[id] : ""; }
const char* GuiMainTopMenu::helpOf(std::int32_t id) { return id >= 0 && id < 22 ? kHelps[id] : ""; }

GuiMainTopMenu::GuiMainTopMenu(GuiMainMenu* owner, std::int32_t mode, std::int32_t value1, std::int32_t value2)
    : GuiProduct("#MainTopMenu"), owner_(owner), mode_(mode), values_{value1, value2} {
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    container_ = new GuiFrame();
    root->appendChild(container_);
    header_ = new GuiTextLabel();
    header_->position = Vector{420.0f, 88.0f, 0.0f, 1.0f};
    header_->fontSlot = 1;
    setColour(header_, kEnabledColour);
    container_->appendChild(header_);
    buildEntries();
    // The list slides in from the left and back out.
    container_->addAction(GuiAction::createQuickFadeIn(kActionIn));
    container_->addAction(GuiAction::createQuickFadeOut(kActionOut));
    setRoot(root);
    adoptRootTree();
    refreshHeader();
    // Brings the new page to its closed state before anyone opens it. The zero-length update means
    // that update() also runs on a page that has never been open, so it must not rely on an
    // earlier open().
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
}

// Messages outlive the page unless it destroys them, so both kept ids are released here. Step 6 is
// the state in which the frame shown by step 5 may still be up, hence the extra close.
GuiMainTopMenu::~GuiMainTopMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (messageId_ >= 0) manager->destroyProduct(messageId_, true);
    if (waitId_ >= 0) manager->destroyProduct(waitId_, true);
    if (step_ == 6) manager->closeBattleFrame();
}

GuiProduct* GuiMainTopMenu::getAccessor(std::int32_t) { return nullptr; }

// Packs the unlocked entries without gaps: count_ is both the next free row and the factor for its
// y position, so the third row stands at 117 + 2 * kRowHeight. Call it once per page, since a
// second call would append new labels without removing the old ones from the container.
void GuiMainTopMenu::buildEntries() {
    count_ = 0;
    for (const std::int32_t id : kOrder) {
        if (!unlocked(id)) continue;
        // Entry 19 needs the fully opened menu even when the database has it unlocked.
        if (id == 19 && !(getGuiManager() && getGuiManager()->isMenuFullOpen())) continue;
        Entry& e = entries_[count_];
        e.id = id;
        e.enabled = true;
        e.marked = markedId(id) && !db::isUnlockBitB(id);
        auto* row = new GuiTextLabel();
        row->fontSlot = 1;
        row->position = Vector{kListX + 64.0f, kListY + kRowHeight * float(count_), 0.0f, 1.0f};
        row->boxWidth = std::int32_t(kRowWidth);
        row->boxHeight = std::int32_t(kRowHeight);
        rows_[count_] = row;
        container_->appendChild(row);
        ++count_;
    }
    // The first flag set wins: with 6 and 8 both set the page runs mode 2, and flag 8 stays set
    // for a page built later.
    if (db::isMenuFlagSet(6))
        tutorial_ = 2;
    else if (db::isMenuFlagSet(7))
        tutorial_ = 3;
    else if (db::isMenuFlagSet(8))
        tutorial_ = 4;
    refreshEntries();
    // refreshEntries() has already painted the rows with the previous cursor value, so they are
    // painted again after the reset.
    cursor_ = 0;
    showRows();
}

// The whole map can be chosen only in zone 100, with menu flag 4 clear, on a layer other than 27
// and with a navigation map present; failing one of these blocks it.
bool GuiMainTopMenu::mapBlocked() const {
    return db::getCurrentZoneId() != kZoneField || db::isMenuFlagSet(4) || playerMapLayer() == kMaplessLayer ||
           api::getNaviMap() == nullptr;
}

// Each entry starts as enabled and is only ever switched off by the rules below, so calling this
// again after a condition has ended brings its rows back. Modes 2 and 3 switch off every row and
// mode 4 all but entry 16. With no tutorial, the leader state alone switches off 6, 8, 16, 17 and
// 20.
void GuiMainTopMenu::refreshEntries() {
    const bool special = util::getMountTalkLeaderState();
    const bool blocked = mapBlocked();
    for (std::int32_t i = 0; i < count_; ++i) {
        Entry& e = entries_[i];
        e.enabled = true;
        if (tutorial_ == 2 || tutorial_ == 3) e.enabled = false;
        if (tutorial_ == 4 && e.id != 16) e.enabled = false;
        if (special && leaderRuled(e.id)) e.enabled = false;
        if (e.id == 7 && blocked) e.enabled = false;
    }
    showRows();
}

// Rewrites text and colour of all rows from the entry table and the cursor, so the old cursor row
// needs no separate reset.
void GuiMainTopMenu::showRows() {
    for (std::int32_t i = 0; i < count_; ++i) {
        GuiTextLabel* row = rows_[i];
        if (!row) continue;
        rowTexts_[i].set(labelOf(entries_[i].id));
        row->textId = rowTexts_[i].text();
        // The cursor row stands out; grey rows stay grey under it.
        std::uint32_t colour = entries_[i].enabled ? kEnabledColour : kDisabledColour;
        if (i == cursor_ && entries_[i].enabled) colour = 0xFFFFE080;
        setColour(row, colour);
    }
}

// The header changes only while the screen of entry 17 or 20 lies over the page; it then shows the
// same text id as that entry's row.
void GuiMainTopMenu::refreshHeader() {
    headerId_ = "$f_mtxt_00";
    if (decidedLook_ && count_ > 0) {
        if (entries_[cursor_].id == 17) headerId_ = "$f_menu_61";
        if (entries_[cursor_].id == 20) headerId_ = "$f_menu_64";
    }
    headerText_.set(headerId_);
    header_->textId = headerText_.text();
    header_->flags |= kObjectDirty;
}

// Gives -1 for an entry that has no row, which is the case for locked ones.
std::int32_t GuiMainTopMenu::rowOf(std::int32_t id) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].id == id) return i;
    return -1;
}

// An id without a row leaves the cursor where it was, so a remembered entry that is no longer
// offered does no harm.
void GuiMainTopMenu::restoreCursor(std::int32_t id) {
    if (const std::int32_t row = rowOf(id); row >= 0) cursor_ = row;
    showRows();
    updateHelpText();
}

// Unlike restoreCursor() this takes a row number, ignores one out of range, and leaves the help
// text as it is.
void GuiMainTopMenu::setListCursor(std::int32_t row) {
    if (row >= 0 && row < count_) cursor_ = row;
    showRows();
}

std::int32_t GuiMainTopMenu::getCursorId() const { return count_ > 0 ? entries_[cursor_].id : 0; }

// The fade-in's clock is set to a negative time, so it has to run up to zero first: a delay of 200
// starts it at -200. This comes after open() so that it applies to the opening just begun.
void GuiMainTopMenu::openDelayed(float delayMs, bool withInput) {
    open(false, withInput);
    getRoot()->setActionTime(kActionIn, -delayMs);
}

void GuiMainTopMenu::updateHelpText() {
    if (count_ <= 0) return;
    // Entry 15's second help text follows two platform queries that answer no here.
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(helpOf(entries_[cursor_].id), nullptr, false);
}

void GuiMainTopMenu::onRefreshKeyGuide() {
    if (owner_) owner_->setHeaderText("");
}

// Wraps at both ends. count_ is added before subtracting so that the remainder never turns
// negative: with 5 rows, up from row 0 gives (0 + 5 - 1) % 5 = 4.
void GuiMainTopMenu::moveCursor(bool down) {
    if (count_ <= 0 || !isActive() || (tutorial_ != 0 && step_ != 0)) return;
    cursor_ = down ? (cursor_ + 1) % count_ : (cursor_ + count_ - 1) % count_;
    showRows();
    updateHelpText();
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainTopMenu::cancel() {
    GuiManager* manager = getGuiManager();
    // The option tutorial ends when its message is put away; mode 3 has nothing to wait for,
    // so cancel closes the main menu there as outside tutorials.
    if (tutorial_ == 2 || tutorial_ == 4) {
        manager->playSE(kSoundBeep);
        return;
    }
    closeOrLeaveMainMenu(owner_, false);
    manager->playSE(kSoundCancel);
}

// One message at a time: while one is kept, another refusal opens nothing. Kind 1 is a plain
// message, whose end only clears the id in update(); kind 2 would also end the option tutorial.
void GuiMainTopMenu::openRefusal() {
    if (messageId_ >= 0) return;
    messageId_ = openOverMenu("$f_menu_mes_00");
    messageKind_ = 1;
}

void GuiMainTopMenu::decide() {
    if (count_ <= 0) return;
    GuiManager* manager = getGuiManager();
    Entry& e = entries_[cursor_];
    // During a tutorial a grey row only beeps, since a refusal message would get in the way of the
    // tutorial's own; otherwise the refusal text is opened.
    if (!e.enabled) {
        if (tutorial_ != 0) {
            manager->playSE(kSoundBeep);
            return;
        }
        openRefusal();
        manager->playSE(kSoundWarning);
        return;
    }
    if (owner_) owner_->playDecideEffectAtCursor();
    e.marked = false;
    // Remembers that the entry has been visited: buildEntries() reads this bit, so the next page
    // shows no mark for it.
    db::setUnlockBitB(e.id, true);
    namespace tf = tarka::field;
    namespace tc = tarka::common;
    GuiProduct* screen = nullptr;
    switch (e.id) {
    case 20: screen = tc::createBattleItemMenu(nullptr, mode_); break;
    case 17: screen = tf::createAbilityMenu(this, mode_); break;
    case 16: screen = tf::createStyleMenu(tutorial_ == 4); break;
    case 21: screen = createQuestMenu(); break;
    case 6: screen = createItemMenu(nullptr, mode_, -1); break;
    // The enabled state dates from the last refreshEntries(), so the navigation map is checked
    // again at the moment it is needed.
    case 7: screen = api::getNaviMap() ? createWholeMapMenu(nullptr) : nullptr; break;
    case 8: screen = createAutoClipMenu(); break;
    case 19: screen = tc::createSnsMenu(mode_); break;
    case 15: screen = tf::createRewardShopMenu(nullptr); break;
    case 9: screen = createConfigMenu(nullptr); break;
    default: break;
    }
    // Without a screen the page stays open and active, with no decide sound; closing it would
    // leave the player with nothing in front.
    if (!screen) return;
    if (!keepsTopMenu(e.id))
        if (GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow()) hp->close(false);
    // The surrounding decorations are touched only if the owner is still the manager's current
    // main menu.
    if (owner_ && manager->getMainMenu() == owner_) {
        // The page takes the middle of the screen: the heroine goes until the top page is back.
        owner_->showModel(false);
        owner_->showInfoLabel(false);
        // The whole map keeps the clock beside it.
        if (e.id != 7)
            if (tarka::field::ClockMenu* clock = owner_->getClockMenu()) clock->close(false);
    }
    // The page keeps no pointer to the screen, so the screen has to destroy itself once it has
    // closed.
    screen->setFlags(kFlagAutoDestroy, true);
    screen->open(false, true);
    manager->playSE(kSoundDecide);
    if (!keepsTopMenu(e.id)) {
        close(false);
        return;
    }
    // Reached for entries 17 and 20 only. The page stays open under their screen, and activate()
    // takes the changed header back when the page regains the front.
    decidedLook_ = true;
    refreshHeader();
}

void GuiMainTopMenu::activate() {
    if (decidedLook_) {
        decidedLook_ = false;
        refreshHeader();
        if (owner_) owner_->applyModeDecorations();
    }
    GuiProduct::activate();
    onRefreshKeyGuide();
}

// Ends the tutorial for this page only and gives the rows back. The menu flags that start it are
// separate: callers clear 6 or 8 themselves, or the next page would begin the tutorial again.
void GuiMainTopMenu::endTutorial() {
    if (tutorial_ == 0) return;
    tutorial_ = 0;
    refreshEntries();
}

void GuiMainTopMenu::getCursorRect(Vector* out) {
    // The point the finger cursor stands left of: the row's text starts 64 in and is one line
    // of the menu font high at the row's top.
    const float y = kListY + kRowHeight * float(cursor_);
    *out = Vector{kListX + 60.0f, y + 10.0f, kRowWidth, kRowHeight};
    // While closed the list is off to the left, so the point follows it: x becomes 60 - 536 =
    // -476.
    if (stateByte() == kClosed) {
        out->x -= 536.0f;
        out->w += 1.0f;
    }
}

void GuiMainTopMenu::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (messageId_ >= 0 && messageKind_ == 2) {
        // The option tutorial's message: once it is put away the tutorial is over and the
        // menu closes (its flag cleared first, so that the next menu opens plain).
        GuiProduct* message = manager->findProduct(messageId_, false);
        // A message that is merely closing already counts as put away, so the player need not wait
        // for its fade. It then destroys itself, while one found already closed is destroyed here.
        if (!message || message->stateByte() == kClosing || message->stateByte() == kClosed) {
            if (message) message->setFlags(kFlagAutoDestroy, true);
            if (message && message->stateByte() == kClosed) manager->destroyProduct(messageId_, true);
            messageId_ = -1;
            messageKind_ = 0;
            db::setMenuFlag(6, false);
            endTutorial();
            closeOrLeaveMainMenu(owner_, false);
            manager->playSE(kSoundCancel);
        }
    } else if (messageId_ >= 0) {
        // Plain messages are only tidied up. The id is dropped as soon as the window starts
        // closing, which lets the next message open.
        GuiProduct* message = manager->findProduct(messageId_, false);
        if (!message) {
            messageId_ = -1;
        } else if (message->stateByte() == kClosing) {
            message->setFlags(kFlagAutoDestroy, true);
            messageId_ = -1;
        } else if (message->stateByte() == kClosed) {
            manager->destroyProduct(messageId_, true);
            messageId_ = -1;
        }
    }
    // A message it keeps takes the pad while it is up: it lets the focus go while it opens, and
    // the manager would hand it back to this menu, the older candidate, for good.
    for (const std::int32_t id : {messageId_, waitId_})
        if (GuiProduct* message = id >= 0 ? manager->findProduct(id, false) : nullptr)
            if ((message->stateByte() == kOpening || message->stateByte() == kActive) &&
                manager->getFocusProduct() != message)
                manager->setFocusProduct(message, false);
    GuiProduct::update(ms);
    // onStateChanged() receives the address of seenState_ and may write to it, so the previous
    // state is saved first for the comparison below.
    const std::uint8_t before = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    // True only in the tick in which the page becomes active, so the loop action and the notices
    // start once per activation and not on every tick.
    if (before != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        updateHelpText();
        if (owner_ && (owner_->menuFlags() & GuiMainMenu::kOptionNoticePending)) {
            owner_->setMenuFlags(GuiMainMenu::kOptionNoticePending, false);
            // The notice takes the single message slot, so whatever was kept there is destroyed
            // first; otherwise its id would be lost.
            if (messageId_ >= 0) manager->destroyProduct(messageId_, true);
            messageId_ = openOverMenu("$f_opt_mes_00");
            messageKind_ = messageId_ >= 0 ? 1 : 0;
        }
        // Once per page: a page that comes back to the front after the guide does not start
        // the picture and the question over.
        if (tutorial_ == 4 && !tutorialStarted_) {
            tutorialStarted_ = true;
            // Only a report: the tutorial starts even when no free piece of kind 8 exists.
            if (!api::hasFreeEquipment(8))
                reportDebugError(nullptr, "GuiMainTopMenu", 904, kDebugRoleStart,
                                 "空いている装備品が無いのにチュートリアルが始まりました。");
            // runTutorialStep() is called at the end of this same update, so the picture is
            // requested without waiting a tick.
            step_ = 1;
        }
    }
    // The option tutorial's text stands whenever the page is up and keeps no other message (the
    // option notice goes first): without it nothing would let the player leave.
    if (tutorial_ == 2 && messageId_ < 0 && stateByte() == kActive) {
        messageId_ = openOverMenu("$f_opt_tut_10");
        messageKind_ = messageId_ >= 0 ? 2 : 0;
        manager->playSE(kSoundFrame);
    }
    runTutorialStep();
}

// Each call handles one step. Steps 1 and 2 show the picture and wait for it, 3 asks the question
// and 4 waits for the answer. Choice 0 leads through 5 and 6, which frame the style row and show
// the guide; the other choice equips the pieces directly. Step 0 is idle and gives the pad back to
// the page.
void GuiMainTopMenu::runTutorialStep() {
    GuiManager* manager = getGuiManager();
    switch (step_) {
    case 1:
        if (GuiProduct* picture = manager->findProduct(
                manager->showTutorialTitleDisplay(kTutorialPicture, kTutorialPictureStyle, kTutorialPictureMs), false)) {
            picture->setDrawLayer(4);
            picture->setFlags(kFlagKeepsRunning, true);
        }
        step_ = 2;
        break;
    case 2:
        // The question must not open over the picture, so this step repeats until the title
        // display is gone.
        if (manager->isTitleDisplayShown()) break;
        manager->closeTitleDisplay();
        step_ = 3;
        break;
    case 3:
        waitId_ = openOverMenu("$m_sty_wbt00_10", GuiMessageWindow::kModeDecideOrCancel);
        step_ = 4;
        break;
    case 4: {
        // A cancelled question, or one closed or destroyed from outside, counts as the second
        // choice, as a cancelled quit question does: waiting on it would hold the player here.
        std::int32_t answer = 1;
        if (!util::isMessageGone(waitId_)) {
            GuiProduct* window = manager->findProduct(waitId_, true);
            answer = util::takeMessageChoice(waitId_);
            // -1 means no choice has been made. If the window is still open the step simply runs
            // again next tick; if it is closing without a choice, it is destroyed and answer ends
            // up as 1.
            if (answer == -1) {
                if (window->stateByte() != kClosing && window->stateByte() != kClosed) break;
                manager->destroyProduct(waitId_, true);
                waitId_ = -1;
            } else if (window->stateByte() != kClosing && window->stateByte() != kClosed) {
                // A decide-or-cancel question stays open once answered: it is its owner's to close
                // (it then destroys itself), or it would keep the focus over the menu.
                window->close(false);
            }
            if (answer != 0) answer = 1;
        }
        // The tutorial mode stays at 4 on this path, so entry 16 remains the only one the tutorial
        // rule leaves enabled, and decide() opens the style screen with its tutorial argument
        // true.
        if (answer == 0) {
            step_ = 5;
            break;
        }
        endTutorial();
        db::setMenuTutorialFlag(4, true);
        // Flag 8 is what makes buildEntries() choose mode 4, so clearing it keeps the next page
        // from asking again.
        db::setMenuFlag(8, false);
        equipStyleTutorial();
        step_ = 0;
        break;
    }
    case 5: {
        if (manager->isTitleDisplayShown()) break;
        // The row depends on which entries are unlocked, so it is looked up; without a style row
        // the frame falls back to row 0. For row 2 its top is 117 + 2 * kRowHeight, matching where
        // buildEntries() placed the label.
        const std::int32_t row = rowOf(kStyleEntry) >= 0 ? rowOf(kStyleEntry) : 0;
        api::showTutorialFrame(std::int32_t(kListX + 60.0f), std::int32_t(kListY + kRowHeight * float(row)),
                               std::int32_t(kRowWidth), std::int32_t(kRowHeight), 0, 6);
        waitId_ = openOverMenu("$wmtut_sty_00", 0, 3);
        if (GuiProduct* guide = waitId_ >= 0 ? manager->findProduct(waitId_, false) : nullptr)
            guide->setFlags(kFlagAutoDestroy, true);
        step_ = 6;
        break;
    }
    case 6:
        // The frame belongs to the guide text and stays up exactly until that message is gone.
        if (!util::isMessageGone(waitId_)) break;
        api::closeTutorialFrame();
        step_ = 0;
        break;
    default: break;
    }
}

// Fills only the empty slots of style 2, so pieces the player has already put on are kept. With
// slot 0 taken, only kinds 1 and 9 are looked for.
void GuiMainTopMenu::equipStyleTutorial() {
    for (std::int32_t row = 0; row < 3; ++row) {
        const TutorialPiece& piece = kTutorialPieces[row];
        if (db::getStyleEquipmentId(kTutorialStyle, piece.slot) != -1) continue;
        FixedName name{};
        if (!api::findFreeEquipment(piece.kind, &name)) {
            // A missing piece is reported and skipped, so the remaining slots are still filled.
            reportDebugError(nullptr, "GuiMainTopMenu", 1000, kDebugRoleEquip,
                             "空いている装備品が無いので装備させられません style:%d category:%d", int(kTutorialStyle),
                             int(row));
            continue;
        }
        db::setStyleEquipment(kTutorialStyle, piece.slot, db::EquipmentId::fromName(name));
    }
}

}  // namespace vireo::gui
