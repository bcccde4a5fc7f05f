/*
 * Shows a paged list of content names that is rebuilt from the database during each opening.
 * Opening runs as a small state machine: it requests a scan, polls until that has ended, copies
 * the names into a fixed table and only then lets the base product's opening go on. The list box
 * draws from that table by asking the row source to refresh its cells. Input moves the list, and
 * the per-frame update carries the new position to the scroll bar and the finger cursor. Leaving
 * the opening and active states rewinds the state machine, so the table is filled anew next time.
 */
#include <app/common/gui/product/title/GuiDownloadContentList.h>

#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29;
constexpr std::int32_t kFramePart = 927, kFontResource = 9;
constexpr float kListX = 460.0f, kListY = 190.0f;
using Vector = GuiActionObject::Vector;

// Falls back to language 0 until the region settings are ready, which also makes setName treat its
// text as one that may hold text ids.
std::int32_t language() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

GuiTextLabel* makeText(float x, float y, std::uint32_t argb) {
    auto* label = new GuiTextLabel();
    GuiManager* manager = getGuiManager();
    // The big-font setting takes the manager's second font.
    label->fontSlot = manager && manager->isLargeFont() ? 1 : 0;
    label->position = Vector{x, y, 0.0f, 1.0f};
    label->alignmentKind = 1;
    label->boxWidth = 320;
    label->boxHeight = 18;
    argbToRgba(argb, label->colors[0]);
    argbToRgba(argb, label->colors[1]);
    label->flags |= kObjectDirty;
    return label;
}

// Takes ownership of the made object and never returns null. An object that is no component is
// deleted here, and an empty component stands in for it, so callers can position it and append
// children without a check.
GuiComponent* takeComponent(GuiActionObject* made) {
    GuiComponent* c = made ? made->asComponent() : nullptr;
    if (made && !c) delete made;
    return c ? c : new GuiComponent();
}

void addInOut(GuiActionObject* o) {
    o->addAction(GuiAction::createDefaultIn(kActionIn));
    o->addAction(GuiAction::createDefaultOut(kActionOut));
}

}  // namespace

// ---- a row ----

GuiDownloadContentListCell::GuiDownloadContentListCell() {
    rowPart = takeComponent(util::createCommonParts(kRowPart));
    appendChild(rowPart);
    numberLabel = makeText(4.0f, 4.0f, 0xff909090u);
    nameLabel = makeText(24.0f, 4.0f, 0xffffffffu);
    // The part's own label hands its actions to the two texts and goes.
    if (GuiLabel* old = util::findLabel(rowPart)) {
        GuiActionObject::copyActions(numberLabel, old);
        GuiActionObject::copyActions(nameLabel, old);
        old->detach();
        delete old;
    }
    // The two texts join the part only after the search above, so that search sees just what the
    // part brought with it.
    rowPart->appendChild(numberLabel);
    rowPart->appendChild(nameLabel);
}

void GuiDownloadContentListCell::setNumber(std::int32_t n) {
    if (n == number) return;
    number = n;
    char text[16] = {};
    if (n >= 0) std::snprintf(text, sizeof text, "%d", n);
    // The label is pointed at the cell's own string, not at the local array, which is gone when
    // this returns. A negative number leaves the array empty, so the label is blanked.
    numberText_.copyFrom(text);
    numberLabel->textId = numberText_.text();
    numberLabel->flags |= kObjectDirty;
}

void GuiDownloadContentListCell::setName(const char* text) {
    const std::int32_t lang = language();
    if (lang == 0 || lang == 4) {
        nameText_.set(text ? text : "");
    } else {
        char cut[65] = {};
        std::snprintf(cut, sizeof cut, "%s", text ? text : "");
        nameText_.copyFrom(cut);
    }
    nameLabel->textId = nameText_.text();
    nameLabel->flags |= kObjectDirty;
}

// Names are scaled freely, but a number is squeezed horizontally once its scaled width passes 304.
// With a measured width of 400 and scale 1, the number gets 304 / 400 = 0.76. The division is
// reached only when the width is above zero, as a zero width can't exceed the limit.
void GuiDownloadContentListCell::setScale(float scale) {
    nameLabel->scaleX = scale;
    // The number keeps within its column.
    GuiManager* manager = getGuiManager();
    const float width = manager && numberLabel->textId ? float(manager->measureTextWidth(numberLabel->textId)) : 0.0f;
    numberLabel->scaleX = width * scale > kNumberWidthLimit ? kNumberWidthLimit / width : scale;
    rowPart->scaleY = scale;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(rowPart), static_cast<GuiActionObject*>(nameLabel),
                               static_cast<GuiActionObject*>(numberLabel)})
        o->flags |= kObjectDirty;
}

void GuiDownloadContentListCell::setPopOffset(float y) {
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(rowPart), static_cast<GuiActionObject*>(nameLabel),
                               static_cast<GuiActionObject*>(numberLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

// ---- the rows ----

GuiDownloadContentListImpl::GuiDownloadContentListImpl() { sheet = db::getResidentDatasheet(db::kSheetDlc); }

// Packs the names without gaps: if the second of three ids has no name, the first and third land
// in entries 0 and 1 and the count is 2. The unused tail is zeroed so that no name from an earlier
// fill stays behind.
void GuiDownloadContentListImpl::fillFromAvailable() {
    std::int32_t ids[kCapacity] = {};
    const std::int32_t n = db::copyAvailableDlcIds(ids, kCapacity);
    entryCount = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const FixedName name = db::getDlcRowName(ids[i]);
        if (name.isEmpty()) continue;
        std::memcpy(entries[entryCount++], name.chars, 16);
    }
    for (std::uint32_t i = entryCount; i < std::uint32_t(kCapacity); ++i) std::memset(entries[i], 0, 16);
}

// An index past the filled entries blanks the cell, so a reused cell doesn't keep its old name.
// The number is set to -1 for every row, so this list shows names only.
void GuiDownloadContentListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    auto* row = static_cast<GuiDownloadContentListCell*>(cell);
    row->setNumber(-1);
    if (index >= entryCount || index >= std::uint32_t(kCapacity) || entries[index][0] == 0) {
        row->setName("");
        return;
    }
    FixedName name{};
    std::memcpy(name.chars, entries[index], 16);
    const FixedName text = db::getDlcRowNameText(name);
    // One byte more than a name, and zeroed, so a name that fills all 16 characters still ends in
    // a terminator.
    char shown[17] = {};
    // A row the sheet lacks still shows its name.
    std::memcpy(shown, text.isEmpty() ? name.chars : text.chars, 16);
    row->setName(shown);
}

void GuiDownloadContentListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiDownloadContentListCell*>(cell)->setScale(scale);
}

// Picks the edge a row grows from: a negative kind pins the top (0), a positive one the bottom
// (28, the full row height), and zero the middle (14).
void GuiDownloadContentListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiDownloadContentListCell*>(cell)->setPopOffset(kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f);
}

// ---- the screen ----

void GuiDownloadContentList::Listener::onInput(std::uint32_t hidId, GuiProduct* product) {
    std::uint32_t pressed = 0, moves = 0;
    if (!readMenuPad(hidId, &pressed, &moves)) return;
    static_cast<GuiDownloadContentList*>(product)->handleInput(pressed, moves);
}

GuiDownloadContentList::GuiDownloadContentList() : GuiProduct("#DownContList") {
    debugPrintf("GuiDownloadContentList()%s\n", DebugAddress(this).c_str());
    GuiManager* manager = getGuiManager();
    setFlags(kFlagFocusable, true);
    setDrawLayer(6);
    auto* root = new GuiComponent();
    if (GuiActionObject* title = util::createCommonTextPart755("$f_dlc_txt_01")) {
        if (GuiLabel* label = util::findLabel(title)) label->boxWidth = 360;
        title->position = Vector{460.0f, 150.0f, 0.0f, 1.0f};
        title->flags |= kObjectDirty;
        root->appendChild(title);
    }
    GuiComponent* frame = takeComponent(util::createCommonParts(kFramePart));
    frame->position = Vector{460.0f, 174.0f, 0.0f, 1.0f};
    frame->flags |= kObjectDirty;
    addInOut(frame);
    auto* message = new GuiFontLabel(manager ? manager->getProvider(kFontResource) : nullptr, -2, nullptr);
    message->position = Vector{24.0f, 2.0f, 0.0f, 1.0f};
    message->setText("$f_dlc_mtxt_01");
    frame->appendChild(message);
    root->appendChild(frame);

    list_ = new ListBox();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    scrollBar_ = new GuiMainScrollBar(kScrollBarHeight, 12);
    scrollBar_->position = Vector{348.0f, 0.0f, 0.0f, 1.0f};
    scrollBar_->flags |= kObjectDirty;
    // The list is still empty here, so the bar starts with the minimum of 12 items, one per
    // visible row.
    scrollBar_->setItemCount(std::max<std::int32_t>(std::int32_t(list_->impl.entryCount), 12));
    scrollBar_->setPosition(0);
    list_->appendChild(scrollBar_);
    list_->scrollBar = scrollBar_;
    root->appendChild(list_);

    addInOut(root);
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // The base update and the position check use the list and the scroll bar, so both must exist
    // before this first call. It also brings the remembered state up to date.
    update(0.0f);
    root->setOwnerProduct(this);
}

// The first visible row as a fraction while a scroll runs: a scroll position of 42 pixels gives 42
// / 28 = 1.5. At rest it is the whole top row.
float GuiDownloadContentList::shownRow() const {
    return list_->scrolling ? list_->scrollPos / float(GuiDownloadContentListImpl::kRowHeight) : float(list_->top);
}

// Steps 0 to 2 each return without calling the base, which holds the opening back until the rows
// are ready. Each step takes at least one frame. A scan request that can't start is not waited
// for, as that wait might never end.
void GuiDownloadContentList::updateOpening(float ms) {
    switch (openingStep_) {
    case 0:
        api::requestDlcListRefresh();
        openingStep_ = 1;
        return;
    case 1:
        // The request is taken by the database's next frame step; until then it is pending too.
        if (!api::isDlcListIdle() || (db::isDlcScanRequested() && db::canDlcScanStart())) return;
        openingStep_ = 2;
        return;
    case 2:
        list_->impl.entryCount = 0;
        list_->impl.fillFromAvailable();
        debugPrintf("[GUI] downloaded-content list: %u rows\n", list_->impl.entryCount);
        // A scroll left running would still refer to the old rows, so it is ended before the list
        // goes back to the top.
        list_->finishScroll();
        list_->resetToTop();
        if (GuiManager* manager = getGuiManager()) manager->refreshFocusKeyGuide();
        openingStep_ = 3;
        return;
    default:
        GuiProduct::updateOpening(ms);
    }
}

void GuiDownloadContentList::update(float ms) {
    // Taken before the base update, so that any scrolling done in it shows up as a difference
    // below.
    const float before = shownRow();
    GuiProduct::update(ms);
    if (shownRow() != before) {
        scrollBar_->setPositionFloat(shownRow());
        getGuiManager()->updateFingerCursor();
    }
    // The state of the last call is kept because the state can change between updates as well as
    // inside the base one. The step is rewound only on a change into a state other than opening or
    // active, so a running opening is not restarted.
    const std::uint8_t previous = seenState_;
    seenState_ = stateByte();
    onStateChanged(&previous, &listener_);
    // Opened again, it scans again.
    if (previous != seenState_ && seenState_ != kActive && seenState_ != kOpening) openingStep_ = 0;
}

void GuiDownloadContentList::activate() {
    list_->highlight = true;
    GuiProduct::activate();
    list_->refreshCells();
    if (GuiManager* manager = getGuiManager()) manager->refreshFocusKeyGuide();
}

void GuiDownloadContentList::deactivate() {
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiDownloadContentList::onActivate() {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_.text() ? help_.text() : "", nullptr, false);
}

void GuiDownloadContentList::getCursorRect(Vector* out) { list_->getCursorPosition(*out); }

void GuiDownloadContentList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    // Confirm is tested first and swallows the whole input: pressed together with cancel or a
    // direction, it makes both do nothing.
    if (pressed & io::confirmButtonMask) return;
    if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
        return;
    }
    std::int32_t sound = 0;
    if (!moveListByPad(*list_, pressed, moves, kSoundCursor, kSoundPage, &sound)) return;
    // Only a single-row move sends the help text again; a page move just updates the finger cursor
    // and plays its sound.
    if (sound == kSoundCursor) onActivate();
    manager->updateFingerCursor();
    manager->playSE(sound);
}

}  // namespace vireo::gui
