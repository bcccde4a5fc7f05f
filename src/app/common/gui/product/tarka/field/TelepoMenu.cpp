/*
 * Runs a list menu of teleport points that asks for confirmation and then sends the player off or
 * reports the choice to the field. Rows come from the unlocked records of a datasheet, sorted by
 * point number, and a small set of row widgets scrolls over them. The menu works in two ways: in
 * field use it builds its page at construction and moves the player itself, while under a calling
 * screen it waits for the main menu and hands the field a result. update() drives it frame by
 * frame: it builds a late page, polls the question window, detects state changes, steps the
 * background ring animation and finally lets input count. A confirmed choice therefore passes from
 * ask() through pollAnswer() to teleport(), with asking_ holding back cursor, cancel and pad input
 * meanwhile.
 */
#include <app/common/gui/product/tarka/field/TelepoMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr const char* kSource = "src/app/common/gui/product/tarka/field/TelepoMenu";
constexpr std::uint32_t kRoleProgrammer = 18;
// While this flag is set, onEvent() stops before the base handler and getCursorRect() gives an
// empty rectangle; teleport() sets it once a choice is final.
constexpr std::uint32_t kInputBlocked = 0x400;
// The row list shows eleven rows at a time and scrolls with the cursor.
constexpr std::int32_t kVisibleRows = 11, kNoneIcon = 16, kRowTextWidth = 280;
// The row without a point has no record to read its texts from, so its list name, help line and
// wording inside the question are fixed ids.
constexpr const char* kNoneName = "$telepo_name90";
constexpr const char* kNoneHelp = "$telepo_name90h";
constexpr const char* kNoneAsked = "$telepo_name91";
constexpr const char* kFallbackQuestion = "Confirm|Yes|No";
// In field use the list stands under the field ability menu's picked row (clear of the top
// page's entries at the left); under a calling screen it stands at the left.
constexpr float kRowPartX = GuiMainMenuFrameList::kRowPartX;
constexpr float kFieldListX = 250.0f, kFieldListY = 280.0f, kMenuListX = 80.0f, kMenuListY = 190.0f;
constexpr float kTitleInset = 16.0f, kTitleRise = 30.0f;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

IGuiFieldInterface* fieldAnswers() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

// One word packs two values: the low four bits are the point number and the next four the icon. A
// word of 0x35 gives point 5 and icon 3.
std::uint32_t pointWord(const std::uint8_t* record) { return ds::readRecordWord(record, TelepoListImpl::kPointWordByte / 4); }

// A record's text word (0 the name, 1 the help) through its sheet; empty without one.
const char* recordText(const std::uint8_t* record, std::uint32_t word) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->findNoLock(FixedName::fromText("r_telepopoint")) : nullptr;
    // Falls back to an empty string for a missing manager, sheet, record or text, so callers can
    // format the result without a null check.
    const char* text = sheet && record ? sheet->text(ds::readRecordWord(record, word)) : nullptr;
    return text ? text : "";
}

GuiProduct* mainTopMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->findProductByName("#MainTopMenu", false) : nullptr;
}

}  // namespace

// ---- the list's data ---------------------------------------------------------------------

std::int32_t TelepoListImpl::pointOf(const std::uint8_t* record) {
    // A real point is 0 to 15, so -1 for a null record cannot collide with one.
    return record ? std::int32_t(pointWord(record) & 0xfu) : -1;
}

std::int32_t TelepoListImpl::iconOf(const std::uint8_t* record) {
    // The shift binds tighter than the mask, so this takes bits 4 to 7. kNoneIcon is 16, just
    // outside the range a record can give.
    return record ? std::int32_t(pointWord(record) >> 4 & 0xfu) : kNoneIcon;
}

// Refills the three parallel arrays from scratch. Entry i of records, destinations and
// hasDestination describes the same row, so they must be moved together. A null sheet leaves
// either an empty list or the lone row without a point.
void TelepoListImpl::build(const ds::Datasheet* sheet, bool withNoneRow) {
    count = 0;
    std::fill(std::begin(records), std::end(records), nullptr);
    for (auto& d : destinations) std::fill(std::begin(d), std::end(d), 0.0f);
    std::fill(std::begin(hasDestination), std::end(hasDestination), false);
    // The row without a point takes index 0 simply by being counted; its record stays null from
    // the fill above, and that null is how the rest of the menu recognises it.
    std::uint32_t filled = withNoneRow ? 1 : 0;
    if (sheet) {
        // The points are the sheet's own rows; its first sub-sheet holds their destinations.
        std::int32_t total = sheet->getCount(false);
        if (total > kMaxRecords) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "テレポの行き先が多すぎですよ。");
            total = kMaxRecords;
        }
        // Sorting starts behind the row without a point, which keeps that row on top whatever
        // numbers follow.
        const std::uint32_t first = filled;
        for (std::int32_t id = 0; id < total; ++id) {
            const std::uint8_t* record = sheet->getRecordById(id, false);
            // Locked points are skipped here, so a row index is not a sheet id; later code must go
            // through records[] to learn the point.
            if (!record || !db::isTeleportUnlocked(pointOf(record))) continue;
            // In front of the first entry with a larger number; equal numbers keep their order.
            std::uint32_t at = first;
            while (at < filled && pointOf(records[at]) <= pointOf(record)) ++at;
            // Shifts from the back so that no entry is overwritten before it is copied. With first
            // = 1 and points arriving as 5, 2, 5, the first 5 lands at 1, the 2 pushes it to 2,
            // and the second 5 goes behind it at 3.
            for (std::uint32_t k = filled; k > at; --k) {
                records[k] = records[k - 1];
                hasDestination[k] = hasDestination[k - 1];
                std::memcpy(destinations[k], destinations[k - 1], sizeof destinations[k]);
            }
            records[at] = record;
            // The destination is the same id's record of the sheet's first sub-sheet; without
            // that sub-sheet the id would fall back on the point's own record.
            const ds::Datasheet* places = sheet->subSheet(0);
            const std::uint8_t* place = places != nullptr ? places->getRecordById(id, false) : nullptr;
            for (std::int32_t c = 0; c < 4; ++c) destinations[at][c] = place ? ds::readRecordFloat(place, c) : 0.0f;
            // Kept apart from the coordinates, since four zeros alone could not tell a missing
            // destination from a real one.
            hasDestination[at] = place != nullptr;
            ++filled;
        }
    }
    count = filled;
}

// ---- life --------------------------------------------------------------------------------

void TelepoMenu::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    // Pad buttons are passed on just for an active menu with no question open, so a press meant
    // for the question does not also act on the list.
    auto* menu = dynamic_cast<TelepoMenu*>(product);
    if (menu && menu->isActive() && !menu->isAsking()) dispatchPadButtons(menu, menu->kind, menu);
}

TelepoMenu::TelepoMenu(GuiProduct* caller) : GuiProduct("#TelepoMenu"), caller_(caller) {
    Printer::GetInstance()->Print(3, "TelepoMenu() 0x%016llx", addressOf(this));
    setDrawLayer(6);
    setFlags(0x180, true);
    setRoot(new GuiFrame());
    adoptRootTree();
    getRoot()->setOwnerProduct(this);
    // With a caller the page is not built yet: update() does that once the main menu exists. The
    // caller is flagged to be destroyed automatically.
    if (caller_)
        caller_->setFlags(kFlagAutoDestroy, true);
    else
        buildPage();
    setState(kCreatedClosed);
    // Starting closed also clears the cursor effect that buildPage() may have switched on; open()
    // works it out again in field use.
    close(true);
    // Calls the base version by name, which leaves out this class's own update() with its question
    // polling, ring step and ready_ switch.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
    // Puts -1 in place of any earlier result, so the field does not read an old choice while this
    // menu is still undecided.
    if (IGuiFieldInterface* field = fieldAnswers()) field->setTeleportResult(-1);
    // The top menu goes to layer 4 while this menu uses 6; the destructor gives it layer 6 back.
    if (GuiProduct* top = mainTopMenu()) top->setDrawLayer(4);
}

TelepoMenu::~TelepoMenu() {
    Printer::GetInstance()->Print(3, "~TelepoMenu() 0x%016llx", addressOf(this));
    closeQuestion();
    GuiManager* manager = getGuiManager();
    // The top menu's layer is shared by all menus of this type. If a second one is still
    // registered, restoring the layer here would undo what that one set, so the last to go does
    // it.
    bool another = false;
    if (manager)
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            another = another || (p != this && dynamic_cast<TelepoMenu*>(p) != nullptr);
    if (!another)
        if (GuiProduct* top = mainTopMenu()) top->setDrawLayer(6);
    // The ring scales live in the main menu background and outlast this object. If it dies before
    // the closing animation has run out, they are snapped back to 1.
    if (ringA_ != 1.0f) {
        ringA_ = ringB_ = 1.0f;
        applyRing();
    }
}

void TelepoMenu::closeQuestion() {
    std::int32_t none = -1;
    closeMenuWindows(&questionId_, &none);
}

// ---- page --------------------------------------------------------------------------------

void TelepoMenu::buildPage() {
    // Building twice would add a second title and row list to the root, hence the guard.
    if (built_) return;
    built_ = true;
    GuiComponent* root = getRoot();
    const float x = fieldUse() ? kFieldListX : kMenuListX;
    const float y = fieldUse() ? kFieldListY : kMenuListY;
    auto* title = new GuiTextLabel();
    title->fontSlot = 1;
    title->position = Vector{x + kTitleInset, y - kTitleRise, 0.0f, 1.0f};
    title->setText("$f_menu_62");
    argbToRgba(0xffffffffu, title->colors[0]);
    argbToRgba(0xff000000u, title->colors[1]);
    title->flags |= kObjectDirty;
    root->appendChild(title);
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    // The row without a point is offered just under a calling screen; in field use each row has a
    // record.
    list_.build(sheets ? sheets->findNoLock(FixedName::fromText("r_telepopoint")) : nullptr, !fieldUse());
    rows_ = new GuiMainMenuFrameList(1);
    rows_->setWidth(312.0f);
    // The row graphics begin kRowPartX inside the widget, so the widget is shifted left by that
    // much to bring them to x. getCursorRect() adds the same amount back.
    rows_->position = Vector{x - kRowPartX, y, 0.0f, 1.0f};
    // Creates no more widgets than fit the view. Longer lists reuse them, as refreshCells()
    // rewrites their texts when the view scrolls. The list must be built first because its count
    // limits the loop.
    for (std::uint32_t i = 0; i < list_.count && std::int32_t(i) < kVisibleRows; ++i) rows_->addItem("", std::int32_t(i));
    root->appendChild(rows_);
    refreshCells();
    if (!list_.count) rows_->hideCursorFrame();
    if (fieldUse()) refreshCursorEffect();
    if (GuiManager* manager = getGuiManager())
        if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->setHeaderText("$sys_ss_key_02");
    // Both rings start from their resting scale of 1 and then grow (A) or shrink (B) over
    // kRingUpMs.
    ringA_ = ringB_ = 1.0f;
    startRing(1.86f, 0.66f, kRingUpMs);
}

const char* TelepoMenu::rowTextId(std::int32_t row) const {
    if (row < 0 || std::uint32_t(row) >= list_.count) return "";
    const std::uint8_t* record = list_.records[row];
    // A null record inside the valid range is the row without a point, whereas a row outside the
    // range gives an empty string.
    return record ? recordText(record, 0) : kNoneName;
}

bool TelepoMenu::rowIsNew(std::int32_t row) const {
    if (row < 0 || std::uint32_t(row) >= list_.count || !list_.records[row]) return false;
    return !db::isTeleportVisited(TelepoListImpl::pointOf(list_.records[row]));
}

// Brings top_ in line with cursor_, then rewrites the visible labels. Call it after each change of
// cursor_, as the drawn cursor and getCursorRect() both depend on the difference between the two.
void TelepoMenu::refreshCells() {
    if (!rows_) return;
    const std::int32_t shown = rows_->count();
    if (cursor_ < top_) top_ = cursor_;
    // Scrolls just far enough to make the cursor the last visible row. With 11 rows shown and top_
    // at 0, moving to row 11 sets top_ to 1; wrapping from row 0 to row 14 sets it to 4.
    if (cursor_ >= top_ + shown) top_ = cursor_ - shown + 1;
    for (std::int32_t i = 0; i < shown; ++i) {
        GuiTextLabel* label = rows_->itemLabel(i);
        if (!label) continue;
        const std::int32_t row = top_ + i;
        GuiString name;
        name.set(rowTextId(row));
        // The "new" mark stands after the name of a point not visited yet.
        std::snprintf(rowTexts_[i], sizeof rowTexts_[i], "%s%s", name.text() ? name.text() : "", rowIsNew(row) ? " *" : "");
        label->setText(rowTexts_[i]);
        label->textId = label->value().text();
        util::fitLabelWidth(label, kRowTextWidth);
    }
    rows_->setCursor(cursor_ - top_);
}

void TelepoMenu::refreshCursorEffect() {
    const std::uint8_t* record = cursor_ >= 0 && std::uint32_t(cursor_) < list_.count ? list_.records[cursor_] : nullptr;
    // The effect is limited to points numbered below kMapIconPoints; a row without a record has
    // none.
    cursorEffectShown_ = record && TelepoListImpl::pointOf(record) < kMapIconPoints;
}

// ---- ring --------------------------------------------------------------------------------

void TelepoMenu::startRing(float toA, float toB, float durationMs) {
    ringFrom_[0] = ringA_;
    ringFrom_[1] = ringB_;
    ringTo_[0] = toA;
    ringTo_[1] = toB;
    ringTime_ = 0.0f;
    ringDuration_ = durationMs;
}

void TelepoMenu::advanceRing(float ms) {
    if (ringDuration_ <= 0.0f) return;
    // Clamping the time makes a long frame land on the target rather than beyond it. Halfway
    // through the opening move from 1 to 1.86 and 0.66, t is 0.5 and the scales are 1.43 and 0.83.
    ringTime_ = std::min(ringTime_ + ms, ringDuration_);
    const float t = ringTime_ / ringDuration_;
    ringA_ = ringFrom_[0] + (ringTo_[0] - ringFrom_[0]) * t;
    ringB_ = ringFrom_[1] + (ringTo_[1] - ringFrom_[1]) * t;
    // A duration of zero marks the animation as finished, so later frames return early; the final
    // scales are still applied below.
    if (ringTime_ >= ringDuration_) ringDuration_ = 0.0f;
    applyRing();
}

// The rings are the main menu background's "m_rest_ring01" (A) and "m_rest_ring02" (B).
void TelepoMenu::applyRing() const {
    GuiManager* manager = getGuiManager();
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    // The background is looked up on each call instead of being stored, so the step is simply
    // skipped when the main menu or its background does not exist.
    if (ShopBgProduct* background = menu ? menu->getShopBackground() : nullptr) background->setRingScales(ringA_, ringB_);
}

// ---- input -------------------------------------------------------------------------------

bool TelepoMenu::onEvent(const ButtonEvent& event) {
    if ((flags() & kInputBlocked) || asking_) return true;
    return IButtonEvent::onEvent(event);
}

void TelepoMenu::moveCursor(std::int32_t step, bool repeated) {
    if (asking_ || !list_.count) return;
    const std::int32_t n = std::int32_t(list_.count);
    std::int32_t next = cursor_ + step;
    if (next < 0 || next >= n) {
        // A held button stops at the ends of the list; wrapping round takes a fresh press.
        if (repeated) return;
        // Adding n first keeps the remainder from going negative: with 15 rows, a step of -1 from
        // row 0 gives (-1 + 15) % 15 = 14. This relies on a step no larger than the list.
        next = (next + n) % n;
    }
    // In a list of one row the wrap leads back to the same row, which should neither play the
    // sound nor refresh anything.
    if (next == cursor_) return;
    cursor_ = next;
    // Must come before the finger cursor update, because getCursorRect() works from the top_ set
    // here.
    refreshCells();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
    onActivate();
    refreshCursorEffect();
}

void TelepoMenu::questionText(bool fieldUse, const char* pointName, char* out, std::size_t size) {
    const char* id = fieldUse ? "$telepo_menu00" : "$telepo_menu01";
    GuiString text;
    text.set(id);
    const char* resolved = text.text();
    // A text that still begins with '$' is an id that found no translation. The fixed question
    // then takes its place, so the player can still answer, though without the point's name.
    if (!resolved || !*resolved || resolved[0] == '$') {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "製品版で翻訳必須なものが翻訳されてません。 %s", id);
        std::snprintf(out, size, "%s", kFallbackQuestion);
        return;
    }
    GuiString name;
    name.set(pointName);
    // The argument merely points into name, so name has to stay alive until the text codes have
    // been filled in.
    GuiTextArgument argument;
    argument.text = name.text() ? name.text() : "";
    util::localizeTextCodes(out, size, resolved, &argument, 1);
}

void TelepoMenu::ask() {
    // A non-empty list also guarantees that cursor_ can be used as an index below.
    if (!ready_ || asking_ || !rows_ || !list_.count) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    const std::uint8_t* record = list_.records[cursor_];
    char text[256] = {};
    questionText(fieldUse(), record ? recordText(record, 0) : kNoneAsked, text, sizeof text);
    // The player's pad (0) answers it; the text is resolved already.
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 1, 0, 0, false, 0);
    GuiMessageWindow* window = findMessageWindow(id);
    // asking_ is not set yet at this point, so if no window came up the list stays usable.
    if (!window) return;
    window->setPlacement(1, 1);
    window->setDrawLayer(4);
    window->setFlags(0x80, true);
    questionId_ = id;
    // A yes of an earlier question must not carry over to one closed without an answer.
    answerYes_ = false;
    answered_ = false;
    asking_ = true;
    window->open(true, true);
}

// Works in two stages across frames. The first finished answer is stored and the window told to
// close; the choice takes effect on a later call, when the window can no longer be found, so the
// teleport does not start under a question still closing.
void TelepoMenu::pollAnswer() {
    if (!asking_) return;
    GuiMessageWindow* window = findMessageWindow(questionId_);
    if (window) {
        // answered_ makes sure the answer is read once, as the window may still be found for
        // several frames while it closes.
        if (!answered_ && window->isFinished(true)) {
            answered_ = true;
            // Entry 0 is yes, which matches the order of choices in the fallback question.
            answerYes_ = window->cursorIndex() == 0;
            window->close(false);
            window->setFlags(kFlagAutoDestroy, true);
        }
        return;
    }
    questionId_ = -1;
    asking_ = false;
    // If the window vanished without an answer, answerYes_ is still false from ask() and control
    // just returns to the list.
    if (answerYes_) teleport();
}

// Carries out the confirmed choice for the row under the cursor. In field use it moves the player
// directly; under a calling screen it leaves the point number, or kResultNone for the row without
// a point, with the field. Both ways then leave the main menu and close this one.
void TelepoMenu::teleport() {
    IGuiFieldInterface* field = fieldAnswers();
    const std::uint8_t* record = list_.records[cursor_];
    const std::int32_t point = TelepoListImpl::pointOf(record);
    if (fieldUse()) {
        // This menu has no further use after the choice, so it is marked to be destroyed
        // automatically before close() is called at the end.
        setFlags(kFlagAutoDestroy, true);
        if (field && list_.hasDestination[cursor_]) {
            field->teleportPlayer(list_.destinations[cursor_]);
        } else {
            // Without its destination record the player stays where she is.
            static Varn::Kiva::Engine::SaidOnce said;
            if (said.First()) debugPrintf("[GUI] TelepoMenu: point %d has no destination: the player stays\n", point);
        }
    } else if (!record) {
        if (field) field->setTeleportResult(kResultNone);
    } else {
        if (field) {
            field->setTeleportResult(point);
            field->setFieldStateFlags(0x1000);
        }
    }
    // The visited mark removes the " *" behind the name the next time the rows are written. The
    // row without a point has no number to mark.
    if (record) db::setTeleportVisited(point, true);
    GuiManager* manager = getGuiManager();
    if (manager) {
        manager->showHideFieldMenu(false, false);
        if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->close(false);
        // Set before the finger cursor update, so getCursorRect() already answers with an empty
        // rectangle and further button events are dropped while the menu closes.
        setFlags(kInputBlocked, true);
        manager->updateFingerCursor();
        GuiManager::requestMainMenuLeave();
        manager->playSE(kSoundTeleport);
    }
    if (fieldUse()) {
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] TelepoMenu: the teleport scene ti810_00: absent\n");
        // The scene would give the field its screens back when it ends; without it they come
        // back with the field.
        if (manager) manager->showHideFieldMenu(true, false);
    }
    if (field) field->notifyTeleportDone();
    close(false);
}

// Leaves without a choice, unless a question is open or the menu is not ready yet. In field use
// the menu closes itself; otherwise it either requests leaving the main menu, when the zone state
// says so, or closes its caller.
void TelepoMenu::cancel() {
    if (!ready_ || asking_) return;
    IGuiFieldInterface* field = fieldAnswers();
    if (fieldUse()) {
        setFlags(kFlagAutoDestroy, true);
        close(false);
    } else if (GuiManager::readZoneState() == kZoneStateMainMenuEnd) {
        detachListener();
        GuiManager::requestMainMenuLeave();
    } else if (caller_) {
        caller_->close(false);
    }
    // Reported on each of the three ways out, replacing the -1 written at construction.
    if (field) field->setTeleportResult(kResultCancelled);
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
    // Returns the rings to scale 1 from wherever they are; if the menu is destroyed first, the
    // destructor finishes the job.
    startRing(1.0f, 1.0f, kRingDownMs);
}

// ---- frame -------------------------------------------------------------------------------

void TelepoMenu::update(float ms) {
    // Holds the state as seen at the end of the last frame, so changes made by open() or close()
    // between two updates are noticed as well.
    const std::uint8_t previous = seenState_;
    GuiProduct::update(ms);
    if (!fieldUse() && !built_) {
        GuiManager* manager = getGuiManager();
        // buildPage() sets the main menu's header text and its rings act on that menu's
        // background, so it waits here until the main menu exists.
        if (manager && manager->getMainMenu()) buildPage();
    }
    // Runs before the state is read, because a yes can close the menu and that change should be
    // noticed in this same frame.
    pollAnswer();
    seenState_ = stateByte();
    onStateChanged(&previous, &hidListener_);
    advanceRing(ms);
    GuiManager* manager = getGuiManager();
    GuiProduct* menu = manager ? manager->getMainMenu() : nullptr;
    // Once set, ready_ is not cleared here. Under a calling screen it holds back ask() and
    // cancel() until the main menu has become active; in field use the first update is enough.
    if (fieldUse() || (menu && menu->isActive())) ready_ = true;
}

void TelepoMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    // close() clears the effect, so it has to be worked out anew on opening.
    if (fieldUse()) refreshCursorEffect();
}

void TelepoMenu::close(bool immediate) {
    GuiProduct::close(immediate);
    cursorEffectShown_ = false;
}

void TelepoMenu::onActivate() {
    const std::uint8_t* record = cursor_ >= 0 && std::uint32_t(cursor_) < list_.count ? list_.records[cursor_] : nullptr;
    // Three cases: a point shows its own help, the row without a point shows the fixed help id,
    // and an empty list shows nothing.
    std::snprintf(help_, sizeof help_, "%s", record ? recordText(record, 1) : list_.count ? kNoneHelp : "");
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void TelepoMenu::deactivate() {
    help_[0] = '\0';
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("", nullptr, false);
    GuiProduct::deactivate();
}

// Gives an empty rectangle while input is blocked or before the rows exist, the selected row while
// the menu is active, and otherwise a fixed spot left of x = 0 whose height depends on the kind of
// use.
void TelepoMenu::getCursorRect(Vector* out) {
    if ((flags() & kInputBlocked) || !rows_) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    if (isActive() && list_.count) {
        // The rectangle follows the row's place in the view, not in the list: with cursor_ at 12
        // and top_ at 2 it lies ten row heights below the first row.
        const std::int32_t row = std::clamp(cursor_ - top_, 0, 15);
        *out = Vector{rows_->position.x + kRowPartX + GuiMainMenuFrameList::kCursorInset, rows_->position.y + GuiMainMenuFrameList::kRowPitch * float(row) + 10.0f,
                      rows_->width(), GuiMainMenuFrameList::kRowPitch};
        return;
    }
    *out = fieldUse() ? Vector{-130.0f, 212.0f, 0.0f, 0.0f} : Vector{-130.0f, 137.0f, 0.0f, 0.0f};
}

}  // namespace vireo::gui::tarka::field
