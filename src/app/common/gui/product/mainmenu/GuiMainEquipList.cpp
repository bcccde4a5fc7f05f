/*
 * Fills a scrolling list with the party's items for one equipment slot and reports the chosen row
 * to a SelectionListener. The kind picks a type, the type picks an item-bag category, and build
 * filters that bag into row arrays that refreshCell turns into cell text. Buttons move the cursor
 * or reach onDecide, which first asks in a message window when another style holds the piece. Type
 * 6 rows are known by name and the others by id, so code reading a row branches on the type. While
 * the screen is active, each update also keeps the model preview posed.
 */
#include <app/common/gui/product/mainmenu/GuiMainEquipList.h>

#include <app/common/gui/util/CommonParts.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemDetail.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kNoticeLevel = 3;
constexpr std::uint32_t kButtonSort = 0x10;
constexpr float kRowPitch = 28.0f;
constexpr std::int32_t kPreviewPose[3] = {1, 0, 2};  // garment, weapon, shield
constexpr std::int32_t kGarmentKind = 0, kDecorationKind = 5;
// Indexed by kind, as are the two tables below. Kind 5 becomes type 6 and kinds 6 to 9 share type
// 7, so a kind and a type must not be used in place of each other.
constexpr std::int32_t kTypes[10] = {0, 1, 2, 3, 4, 6, 7, 7, 7, 7};
constexpr std::int32_t kTitles[10] = {24, 4, 25, 6, 6, 26, 6, 6, 6, 6};
constexpr std::int32_t kWindows[10] = {45, 5, 48, 30, 30, 46, 30, 30, 30, 30};
// Functions here return it by reference for a row with no name, so it has to live as long as the
// program.
const FixedName kEmptyName{};

// For these types row 0 is the "none" row, and choosing it takes the piece off.
bool isAccessoryType(std::int32_t type) { return type >= 3 && type <= 5; }

void print(const char* format, const void* address) {
    // The cast gives the argument the width that %llx in the format expects.
    if (Printer* printer = Printer::GetInstance())
        printer->Print(kNoticeLevel, format, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

// The camera a kind previews with: a garment's stands back and looks at the front.
void resetPreviewCamera(GuiModelViewer* viewer, std::int32_t kind) {
    GuiModelCameraControl* camera = viewer->getCameraControl();
    if (camera == nullptr) return;
    camera->resetParams();
    if (kind != kGarmentKind) return;
    camera->distance = 4.0f;
    camera->yaw = camera->yawCentre = 3.145f;
    camera->pitch = camera->pitchCentre = 0.025f;
}

}  // namespace

// --- cells ---

GuiMainEquipListCell::GuiMainEquipListCell() {
    // The layout part may be absent or not a component. An unusable object is deleted and a plain
    // component takes its place, so root is never null and later methods use it without a test.
    // The labels and marks found under it may still be null.
    GuiActionObject* made = util::createCommonParts(1308);
    root = made && made->asComponent() ? made->asComponent() : nullptr;
    if (made && !root) delete made;
    if (!root) root = new GuiComponent();
    appendChild(root);
    iconLabel = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(root, 2065));
    nameLabel = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(root, 1324));
    styleMarks[0] = GuiActionObject::findById(root, 2491);
    styleMarks[1] = GuiActionObject::findById(root, 2492);
    for (GuiActionObject* mark : styleMarks) {
        if (!mark) continue;
        mark->playAction(58);
        mark->setHidden(true);
    }
    GuiManager* manager = getGuiManager();
    const bool big = manager && manager->isLargeFont();
    for (GuiTextLabel* label : {iconLabel, nameLabel}) {
        if (!label) continue;
        // Sets or clears the one option bit according to the manager's font size, leaving the
        // other bits as they are.
        label->textOptions = big ? label->textOptions | 0x20u : label->textOptions & ~0x20u;
    }
    if (iconLabel) {
        iconLabel->textOptions |= 0x8u | 0x10u;
        iconLabel->alignmentKind = 1;
        iconLabel->boxWidth = 198;
        iconLabel->boxHeight = 18;
        util::setLabelColours(iconLabel, 0xFFFFFFFFu, 0x909090FFu);
        iconLabel->textId = iconText_;
    }
    if (nameLabel) {
        nameLabel->textOptions &= ~0x10u;
        nameLabel->textId = nameText_;
    }
}

// Rebuilds the icon text from the index, the ability mark and the enabled state together, so a
// setter that changes one of them has to call it. A negative index gives an empty text.
void GuiMainEquipListCell::refreshIcon() {
    if (!iconLabel) return;
    if (iconIndex < 0)
        iconText_[0] = '\0';
    else
        util::makeAbilityIconText(iconText_, iconIndex, abilityMark, enabled);
    iconLabel->textId = iconText_;
    iconLabel->flags |= kObjectDirty;
}

// Returns early when nothing changes, so refilling a cell with the same icon neither rebuilds the
// text nor marks the label dirty.
void GuiMainEquipListCell::setIcon(std::int32_t index) {
    if (index == iconIndex) return;
    iconIndex = index;
    refreshIcon();
}

void GuiMainEquipListCell::setAbilityMark(bool on) {
    if (on == abilityMark) return;
    abilityMark = on;
    refreshIcon();
}

void GuiMainEquipListCell::setEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    util::setLabelColours(iconLabel, on ? 0xFFFFFFFFu : 0x808080FFu, on ? 0x909090FFu : 0x484848FFu);
    util::setLabelColours(nameLabel, on ? 0xFFFFFFFFu : 0x404040FFu, on ? 0xFFFFFFFFu : 0x404040FFu);
    // The icon text is built from the enabled state too, so changing the label colours alone would
    // leave it stale.
    refreshIcon();
}

void GuiMainEquipListCell::setName(const char* text) {
    // A "$" id is shown as its text.
    if (text && text[0] == '$') {
        noneText_.set(text);
        text = noneText_.text() ? noneText_.text() : "";
    }
    util::convertItemText(nameText_, sizeof nameText_, text);
    if (!nameLabel) return;
    nameLabel->textId = nameText_;
    nameLabel->flags |= kObjectDirty;
    // The new name has a different width, so the horizontal squeeze has to be worked out again at
    // the current scale.
    setRowScale(rowScale);
}

void GuiMainEquipListCell::setCount(std::int32_t n) { count = n; }

// The two arguments drive separate things: worn adds or removes the tag beside the icon, and here
// shows or hides the style marks. The tag exists only while the piece is worn.
void GuiMainEquipListCell::setEquipped(bool worn, bool here) {
    if (worn && !equippedTag) {
        auto* tag = new GuiTextLabel();
        // Shared by the tags of all cells and static, so the text a tag points at outlives the
        // cell that made it.
        static char glyph[8] = {};
        util::makeIconGlyph(glyph, 36);
        tag->textId = glyph;
        const Vector at = iconLabel ? iconLabel->position : Vector{0.0f, 0.0f, 0.0f, 1.0f};
        tag->position = Vector{at.x - 24.0f, at.y, 0.0f, 1.0f};
        equippedTag = tag;
        appendChild(tag);
    } else if (!worn && equippedTag) {
        // Detached before it is deleted, so the cell's tree keeps no pointer to freed memory.
        equippedTag->detach();
        delete equippedTag;
        equippedTag = nullptr;
    }
    for (GuiActionObject* mark : styleMarks)
        if (mark) mark->setHidden(!here);
}

void GuiMainEquipListCell::setScaleOrigin(std::int32_t kind) {
    // Picks the line the row stretches from: 0 is the top edge, 14 the middle and 28 the bottom
    // edge of a 28-pixel row.
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    root->scalePivotY = y;
    root->flags |= kObjectDirty;
    if (nameLabel) nameLabel->scalePivotY = y;
}

void GuiMainEquipListCell::setRowScale(float s) {
    rowScale = s;
    root->scaleY = s;
    root->flags |= kObjectDirty;
    if (!nameLabel) return;
    GuiManager* manager = getGuiManager();
    const float width = manager && nameText_[0]
                            ? float(GuiFont::textWidth(manager->getFont(nameLabel->fontSlot + 1), 0, nameText_, false, 0))
                            : 0.0f;
    // The name follows the row's scale until its scaled width would pass the limit; then the scale
    // becomes limit divided by width, which makes the text exactly as wide as the limit. An empty
    // name has width 0 and takes the first branch, so there is no division by zero.
    nameLabel->scaleX = width * s <= kNameLimit ? s : kNameLimit / width;
    nameLabel->flags |= kObjectDirty;
}

// --- the rows ---

GuiMainEquipListImpl::~GuiMainEquipListImpl() { release(); }

// Clearing the pointers lets build and the destructor both call this without freeing twice. It
// leaves count alone, so a caller that keeps the object must set count to 0 itself.
void GuiMainEquipListImpl::release() {
    GuiMemoryAllocator::free(ids);
    GuiMemoryAllocator::free(names);
    ids = nullptr;
    names = nullptr;
}

// Maps a list type to its item-bag category. Types 3, 4 and 5 have no case of their own and share
// category 2; build separates them by accessory slot.
std::int32_t GuiMainEquipListImpl::categoryOf(std::int32_t t) {
    switch (t) {
    case 0: return 8;
    case 1: return 1;
    case 2: return 9;
    case 6: return 6;
    case 7: return 5;
    default: return 2;
    }
}

// Gives the empty name for a row out of range and for any type other than 6, since names is
// allocated for type 6 alone.
const FixedName& GuiMainEquipListImpl::name(std::int32_t row) const {
    return names && row >= 0 && row < std::int32_t(count) ? names[row] : kEmptyName;
}

// Rebuilds the rows from the bag in bag order. Type 6 stores names and leaves every id at -1;
// other types store ids and have no names. Returns false with zero rows when memory runs out.
// equippedName is not touched, so it survives a rebuild.
bool GuiMainEquipListImpl::build(std::int32_t filter, std::int32_t t, std::int32_t currentId, std::int32_t s) {
    filterArgument = filter;
    type = t;
    style = s;
    // Set to 0 before the arrays are freed, so a failed allocation leaves an empty list and not a
    // count over null arrays.
    count = 0;
    release();
    const std::int32_t category = categoryOf(t);
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t n = party ? party->itemBags().getSize(category) : 0;
    // One slot more than the bag has entries, for the "none" row: 5 entries need up to 6 rows.
    ids = static_cast<std::int32_t*>(GuiMemoryAllocator::allocate(sizeof(std::int32_t) * std::size_t(n + 1)));
    if (t == 6) names = static_cast<FixedName*>(GuiMemoryAllocator::allocate(sizeof(FixedName) * std::size_t(n + 1)));
    // The GUI heap may be exhausted: an empty list then, never a write through null.
    if (!ids || (t == 6 && !names)) {
        release();
        debugPrintf("[GUI] GuiMainEquipList: no GUI memory for %d rows\n", n + 1);
        return false;
    }
    for (std::int32_t i = 0; i <= n; ++i) ids[i] = -1;
    if (names)
        for (std::int32_t i = 0; i <= n; ++i) names[i] = FixedName{};
    // Row 0 keeps its initial -1 or empty name and becomes the "none" row; items then start at row
    // 1.
    if (isAccessoryType(t) || t == 6) count = 1;
    for (std::int32_t j = 0; j < n; ++j) {
        const FixedName entry = party->itemBags().getEntry(category, j).name;
        if (entry.isEmpty()) continue;
        const std::int32_t id = db::EquipmentId::fromName(entry);
        const db::ItemRef ref(category, entry);
        if (t == 6) {
            names[count++] = entry;
            continue;
        }
        if (t != 7 && ref.isUnavailable()) continue;
        if (t == 0) {
            // A garment that is worn or locked is left out, except the one this slot holds now,
            // which must stay listed for the cursor to start on it.
            const bool inUse = (ref.isEquipped() || ref.isLocked()) && id != currentId;
            if (ref.getSubKind() != 2 || inUse) continue;
        } else if (isAccessoryType(t)) {
            if (ref.getSubKind() != 0) continue;
            const std::int32_t slot = ref.getAccessorySlot();
            // Slot 0 fits any accessory list. Otherwise the slot must match the type: type 3 takes
            // slot 1 and type 4 takes slot 2.
            if (slot != 0 && slot != t - 2) continue;
        }
        ids[count++] = id;
    }
    return true;
}

// Cells are reused for different rows, so each path sets every visible property; one left out
// would still show the previous row's value.
void GuiMainEquipListImpl::refreshCell(GuiMainEquipListCell* cell, std::int32_t row) const {
    if (!cell) return;
    cell->setCount(-1);
    cell->setEnabled(true);
    // Cells below the last item are blanked when the list is shorter than the window.
    if (row >= std::int32_t(count)) {
        cell->setIcon(-1);
        cell->setName("");
        cell->setEquipped(false, false);
        cell->setAbilityMark(false);
        return;
    }
    const std::int32_t id = ids[row];
    // An id of -1 means "none", except for type 6, where every row has that id and only row 0 is
    // the "none" row.
    if (id == -1 && (type != 6 || row == 0)) {
        cell->setIcon(-1);
        cell->setName("$f_eqp_txt_02");
        cell->setAbilityMark(false);
        cell->setEquipped(false, false);
        return;
    }
    const FixedName item = type == 6 && id == -1 ? names[row] : db::EquipmentId::getName(id);
    const db::ItemRef ref(categoryOf(type), item);
    cell->setIcon(ref.getIconKind());
    char display[64] = {};
    ref.getDisplayName(display, sizeof display);
    cell->setName(display);
    cell->setAbilityMark(ref.hasAbility());
    if (type == 6) {
        cell->setEquipped(item == equippedName, false);
    } else {
        const bool worn = ref.isEquipped() || ref.isLocked();
        const std::int32_t holder = db::findStyleWithEquipment(id);
        // The style marks need more than a worn piece: its holder must be the style this screen is
        // open for. A piece worn by another style gets the tag alone.
        cell->setEquipped(worn, worn && holder != -1 && holder == style);
    }
}

// Leaves out as an empty string when the row does not exist. The "none" row has no item to
// describe, so it is answered first with a text of its own.
void GuiMainEquipListImpl::getHelpText(std::int32_t row, char* out, std::int32_t size) const {
    if (!out || size <= 0) return;
    out[0] = '\0';
    const char* noneHelp = row == 0 && isAccessoryType(type) ? "$f_eqp_txt_02h" : row == 0 && type == 6 ? "$f_sty_06h" : nullptr;
    if (noneHelp) {
        GuiString text;
        text.set(noneHelp);
        std::snprintf(out, std::size_t(size), "%s", text.text() ? text.text() : "");
        return;
    }
    if (row < 0 || row >= std::int32_t(count)) return;
    const FixedName item = type == 6 ? names[row] : db::EquipmentId::getName(ids[row]);
    db::ItemRef(categoryOf(type), item).getDescription(out, size);
}

// Only accessories can be refused: apart from the "none" row, they need a database entry with
// equipRecord set. Other types accept any existing row.
bool GuiMainEquipListImpl::isSelectable(std::int32_t row) const {
    if (row < 0 || row >= std::int32_t(count)) return false;
    if (!isAccessoryType(type)) return true;
    if (row == 0) return true;
    const std::int32_t id = ids[row];
    if (id == -1) return false;
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const db::EquipmentEntry* entry = equipment ? equipment->getEntry(id) : nullptr;
    return entry && entry->equipRecord;
}

// --- the screen ---

std::int32_t GuiMainEquipList::listTypeOf(std::int32_t kind) { return kind >= 0 && kind < 10 ? kTypes[kind] : 3; }

void GuiMainEquipList::kindTexts(std::int32_t kind, char title[20], char window[20]) {
    // A kind outside 0 to 9 is treated as kind 3, the same fallback listTypeOf gives. Kind 3
    // yields "$f_equ_mtxt_06" as title and "$f_equ_mtxt_30" as window text.
    const std::int32_t k = kind >= 0 && kind < 10 ? kind : 3;
    std::snprintf(title, 20, "$f_equ_mtxt_%02d", kTitles[k]);
    std::snprintf(window, 20, "$f_equ_mtxt_%02d", kWindows[k]);
}

void GuiMainEquipList::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    auto* list = dynamic_cast<GuiMainEquipList*>(product);
    io::Hid* hid = io::getHid();
    GuiManager* manager = getGuiManager();
    // Ids below the first pad id belong to other devices and give no pad, so their input is
    // dropped here.
    const io::PadState* pad =
        hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId] : nullptr;
    if (!list || !pad || !manager) return;
    list->onButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->buttons), manager->maskInput(pad->repeated));
}

std::int32_t GuiMainEquipList::AskOtherStyleCommandListener::onDecide(GuiProduct* screen) {
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    if (auto* list = window ? static_cast<GuiMainEquipList*>(window->userData()) : nullptr) {
        // The question is over, so its id is forgotten before the answer is handled; the
        // destructor would otherwise pass on the id of a finished window.
        list->questionId_ = -1;
        list->onAskOtherStyleAnswer(window);
    }
    return 0;
}

std::int32_t GuiMainEquipList::AskOtherStyleCommandListener::onCancel(GuiProduct* screen) {
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    if (auto* list = window ? static_cast<GuiMainEquipList*>(window->userData()) : nullptr) {
        list->questionId_ = -1;
        // Null stands for a refusal: nothing is equipped and only the finger cursor is updated.
        list->onAskOtherStyleAnswer(nullptr);
    }
    return 0;
}

GuiMainEquipList::GuiMainEquipList(SelectionListener* listener, std::int32_t currentId, std::int32_t filterArgument,
                                   std::int32_t kind, std::int32_t reserved, std::int32_t style)
    : GuiProduct("#MainEquipList"), selectionListener_(listener), kind_(kind), sortMenuInfo_(this), style_(style),
      currentEquipmentId_(currentId) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning, true);
    print("GuiMainEquipList() 0x%08llx", this);
    auto* root = new GuiComponent();
    list_ = new ListType();
    GuiMainEquipListImpl& impl_ = list_->impl;
    impl_.reserved = reserved;
    // The rows must exist before the starting cursor is searched for further down.
    impl_.build(filterArgument, listTypeOf(kind), currentId, style);
    char windowId[20];
    kindTexts(kind, titleId_, windowId);
    if ((title_ = util::createCommonHeader(titleId_, 0))) {
        title_->position = Vector{420.0f, 251.0f, 0.0f, 1.0f};
        title_->flags |= kObjectDirty;
        root->appendChild(title_);
    }
    window_ = util::createCommonFramedWindow(root, windowId, Vector{114.0f, 277.0f, 0.0f, 1.0f},
                                             Vector{-848.0f, 275.0f, 0.0f, 1.0f}, 1);
    list_->position = Vector{-848.0f, 291.0f, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    list_->clipX = 851;
    list_->clipWidth = 445;
    GuiManager* big = getGuiManager();
    list_->popupEnabled = big && big->isLargeFont();
    // The scroll bar beside the rows: 12 of them over its 336-pixel track.
    list_->attachScrollBar();
    // The cursor starts on the slot's own piece (the style's decoration for that kind).
    std::int32_t start = 0;
    if (kind == 5) {
        // Type 6 rows all have id -1, so the style's decoration is matched by name. The name is
        // also kept in equippedName, which refreshCell compares with to place the worn tag.
        FixedName decoration{};
        db::getStyleDecorationName(style, &decoration);
        impl_.equippedName = decoration;
        for (std::int32_t r = 0; r < impl_.getCount(); ++r)
            if (!decoration.isEmpty() && impl_.name(r) == decoration) start = r;
    } else {
        for (std::int32_t r = 0; r < impl_.getCount(); ++r)
            if (impl_.id(r) == currentId && currentId != -1) start = r;
    }
    setCursor(start);
    root->appendChild(list_);
    setRoot(root);
    adoptRootTree();
    // Has to come before close, which skips ending the model preview in this state. No preview has
    // been started yet, so there is none to end.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
    // The GUI heap has no measuring scope: nothing to report but the figure.
    if (Printer* printer = Printer::GetInstance())
        printer->Print(kNoticeLevel, "GuiMainEquipList() memory size: %0.3f KB", 0.0);
}

GuiMainEquipList::~GuiMainEquipList() {
    print("~GuiMainEquipList() 0x%08llx", this);
    sortMenuInfo_.close();
    std::int32_t notice = -1;
    // An open question holds this screen as its user data and its listener too, so it must not
    // outlive the screen.
    closeMenuWindows(&questionId_, &notice);
}

void GuiMainEquipList::setCursor(std::int32_t row) {
    const std::int32_t v = kVisible;
    // Rows that fit in the first window leave the top at 0; a later row is placed on the last
    // visible line. With 12 visible rows, row 15 gives top 4, cursorRow 11 and a scroll position
    // of 112.
    const std::int32_t top = row < v ? 0 : row - v + 1;
    // Any running scroll is finished first, so it cannot go on from the old position after the
    // fields below are set.
    list_->finishScroll();
    list_->top = std::uint32_t(top);
    list_->cursor = std::uint32_t(std::max(row, 0));
    list_->cursorRow = std::uint32_t(std::max(row, 0) - top);
    list_->refreshCells();
    list_->setScrollPosition(float(top) * kRowPitch, std::uint32_t(top));
}

// One row (wrapping unless told not to) or one page (held at the ends).
bool GuiMainEquipList::moveCursor(std::int32_t step, bool wrap) {
    // Reports no movement for a list of one row or none, so the caller plays no sound and sends no
    // notice.
    if (impl().getCount() <= 1) return false;
    if (step == -1) return list_->moveCursorUp(!wrap);
    if (step == 1) return list_->moveCursorDown(!wrap);
    return step < 0 ? list_->pageUp() : list_->pageDown();
}

const FixedName& GuiMainEquipList::getSelectedName() const {
    // The result is one shared static that the next call overwrites, so a caller that needs the
    // name for longer has to copy it.
    static FixedName selected{};
    if (cursor() >= list_->impl.getCount()) return kEmptyName;
    selected = list_->impl.type == 6 ? list_->impl.name(cursor()) : db::EquipmentId::getName(list_->impl.id(cursor()));
    return selected;
}

void GuiMainEquipList::showDetail() {
    const std::int32_t id = list_->impl.id(cursor());
    // Details exist for kinds 0 to 4 only, and the "none" row has no item to open.
    if (kind_ < 0 || kind_ > 4 || id == -1) return;
    util::openItemDetail(category(), db::EquipmentId::getName(id));
}

void GuiMainEquipList::notifyCursor() {
    // For type 6 the id passed is always -1; the listener can tell those rows apart through
    // getSelectedName.
    if (selectionListener_) selectionListener_->onCursorMoved(this, list_->impl.id(cursor()));
}

void GuiMainEquipList::updateHelp() {
    char help[256] = {};
    list_->impl.getHelpText(cursor(), help, sizeof help);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help, nullptr, false);
}

void GuiMainEquipList::updateHeader() {
    GuiManager* manager = getGuiManager();
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    if (!menu) return;
    GuiTextBuffer buffer;
    char prefix[128] = {};
    // The listener's own text goes in front of the standard button guide, and is left out when it
    // supplies none.
    if (selectionListener_ && selectionListener_->getHeaderPrefix(this, prefix, sizeof prefix)) buffer.append(prefix);
    buffer.append("$f_ite_but_00");
    util::appendEquipButtonGuide(&buffer, category());
    menu->setHeaderText(buffer.text());
}

// At most one action is taken per call, in the order of the tests: confirm wins over cancel, and
// both win over movement. Held buttons count only when nothing was newly pressed.
void GuiMainEquipList::onButtons(std::uint32_t pressed, std::uint32_t held, std::uint32_t repeat) {
    GuiManager* manager = getGuiManager();
    // Brings everything that depends on the cursor up to date, and is called only after a real
    // move, so the ends of the list stay silent.
    auto moved = [&](std::int32_t sound) {
        notifyCursor();
        updateHelp();
        updateHeader();
        if (manager) {
            manager->updateFingerCursor();
            manager->playSE(sound);
        }
    };
    if (pressed & io::confirmButtonMask) {
        onDecide();
    } else if (pressed & io::cancelButtonMask) {
        onCancel();
    } else if (pressed & io::pad::kLeftButtonUp) {
        if (moveCursor(-1, true)) moved(kSoundCursor);
    } else if (pressed & io::pad::kLeftButtonDown) {
        if (moveCursor(1, true)) moved(kSoundCursor);
    } else if (pressed & io::pad::kLeftButtonLeft) {
        if (moveCursor(-kVisible, false)) moved(kSoundPage);
    } else if (pressed & io::pad::kLeftButtonRight) {
        if (moveCursor(kVisible, false)) moved(kSoundPage);
    } else if (pressed & kButtonSort) {
        const Vector anchor{420.0f, 418.0f, 0.0f, 1.0f};
        sortMenuInfo_.open(category(), -1, &anchor);
    } else if (pressed & (0x100u | 0x800u)) {
    } else if (pressed & 0x2000u) {
        if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) resetPreviewCamera(viewer, kind_);
    } else if (pressed) {
        if (selectionListener_) selectionListener_->onOtherInput(this, pressed);
    } else {
        // Repeats need exactly one direction held, so a diagonal moves nothing. They also do not
        // wrap, so a held button stops at the end of the list, while a fresh press goes round.
        const std::uint32_t nibble = held & 0xFu;
        if ((repeat & io::pad::kLeftButtonUp) && nibble == 1) {
            if (moveCursor(-1, false)) moved(kSoundCursor);
        } else if ((repeat & io::pad::kLeftButtonDown) && nibble == 2) {
            if (moveCursor(1, false)) moved(kSoundCursor);
        } else if ((repeat & io::pad::kLeftButtonLeft) && nibble == 4) {
            if (moveCursor(-kVisible, false)) moved(kSoundPage);
        } else if ((repeat & io::pad::kLeftButtonRight) && nibble == 8) {
            if (moveCursor(kVisible, false)) moved(kSoundPage);
        }
    }
}

void GuiMainEquipList::decided(std::int32_t id) {
    close(false);
    // Taken before the listener runs, since the listener may change what the list holds. Type 6
    // always passes id -1, so the name at the cursor is what tells the "none" row from a
    // decoration when the sound is chosen.
    const FixedName chosen = list_->impl.type == 6 ? list_->impl.name(cursor()) : db::EquipmentId::getName(id);
    if (selectionListener_) selectionListener_->onDecided(this, id);
    if (GuiManager* manager = getGuiManager()) manager->playSE(chosen.isEmpty() ? kSoundEquipOff : kSoundEquip);
}

void GuiMainEquipList::onDecide() {
    GuiManager* manager = getGuiManager();
    // The "none" row has id -1 and would end in the beep below, so it is handled first.
    if (isAccessoryType(list_->impl.type) && cursor() == 0) {
        if (selectionListener_) selectionListener_->onDecided(this, -1);
        close(false);
        if (manager) manager->playSE(kSoundEquipOff);
        return;
    }
    const std::int32_t id = list_->impl.id(cursor());
    // Must come before the test for id -1, which would refuse every decoration.
    if (kind_ == 5) {
        decided(id);
        return;
    }
    if (id == -1 || !list_->impl.isSelectable(cursor())) {
        if (manager) manager->playSE(kSoundBeep);
        return;
    }
    const std::int32_t holder = db::findStyleWithEquipment(id);
    // A piece held by another style is not taken at once. The method returns with the question
    // open, and the choice is completed in onAskOtherStyleAnswer.
    if (holder != -1 && holder != style_ && manager) {
        char quoted[66] = {};
        db::getStyleTextQuoted(holder, quoted, sizeof quoted);
        char text[256] = {};
        util::expandText1(text, sizeof text, "$f_sty_mes_12", quoted);
        util::appendYesNoChoices(text, sizeof text);
        const std::int32_t windowId = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
        GuiMessageWindow* window = findMessageWindow(windowId);
        // Without a window there is nobody to answer, so nothing is equipped and the list stays
        // open.
        if (!window) return;
        window->setDrawLayer(getDrawLayer());  // over the menu, not under its backdrop
        window->setCommandListener(&askOtherStyleListener_);
        window->setUserData(this);
        window->setFlags(kFlagAutoDestroy | kFlagKeepsRunning, true);
        window->setPlacement(1, 1);
        window->open(true, true);
        questionId_ = windowId;
        return;
    }
    decided(id);
}

void GuiMainEquipList::onAskOtherStyleAnswer(GuiMessageWindow* window) {
    // Only index 0 counts as agreement; the other choice and a null window both leave the
    // equipment as it is.
    if (window && window->cursorIndex() == 0) {
        const std::int32_t id = list_->impl.id(cursor());
        const std::int32_t holder = db::findStyleWithEquipment(id);
        // The piece is taken from its holder before decided reports it, so the listener does not
        // find it in two styles at once.
        if (holder != -1) db::setStyleEquipment(holder, kind_ <= 4 ? kind_ : 0, -1);
        decided(id);
    }
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void GuiMainEquipList::onCancel() {
    GuiManager* manager = getGuiManager();
    if (cancelLocked) {
        if (manager) manager->playSE(kSoundRefused);
        return;
    }
    close(false);
    if (manager) manager->playSE(kSoundCancel);
    if (selectionListener_) selectionListener_->onCancelled(this);
}

void GuiMainEquipList::onSortExecuted() {
    list_->finishScroll();
    // The bag order has changed, so the rows are read again from it. The current id is passed once
    // more so that a worn garment stays in the list, and the cursor goes back to the top because
    // old row numbers no longer fit.
    impl().build(1, impl().type, currentEquipmentId_, style_);
    list_->resetToTop();
}

void GuiMainEquipList::deactivate() {
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainEquipList::activate() {
    list_->highlight = true;
    GuiProduct::activate();
    // The listener, help and header are refreshed on each activation, because another screen may
    // have changed them in the meantime.
    notifyCursor();
    updateHelp();
    updateHeader();
}

void GuiMainEquipList::getCursorRect(Vector* out) {
    // An empty list has no cursor row to point at, so the rectangle is all zeros.
    if (list_->impl.getCount() == 0) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    list_->getCursorPosition(*out);
}

void GuiMainEquipList::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    setModelPreview(true);
}

void GuiMainEquipList::close(bool immediate) {
    if (stateByte() != kCreatedClosed) setModelPreview(false);
    GuiProduct::close(immediate);
}

void GuiMainEquipList::setModelPreview(bool on) { setModelPreview(util::getMainMenuModelViewer(), on); }

void GuiMainEquipList::setModelPreview(GuiModelViewer* viewer, bool on) {
    if (viewer == nullptr || viewer->getCameraControl() == nullptr) return;
    GuiModelViewerServices* services = viewer->services();
    // Only kinds 0 to 2 have a pose, which also keeps the index into the three-entry table in
    // range. A decoration has no pose to end, so only its camera is reset on closing.
    if (kind_ >= 0 && kind_ <= 2) {
        const std::int32_t model = viewer->getModelHandle();
        if (on) {
            services->startEquipPose(model, kPreviewPose[kind_]);
            resetPreviewCamera(viewer, kind_);
        } else {
            services->endEquipPose(model);
            viewer->getCameraControl()->resetParams();
        }
        // Command 18: the six accessory parts hide while a garment is shown and come back after.
        if (kind_ == kGarmentKind)
            for (std::int32_t part = 1; part <= 6; ++part) services->enableAttachPoint(model, part, !on);
    } else if (kind_ == kDecorationKind && !on) {
        viewer->getCameraControl()->resetParams();
    }
}

// Runs each frame but does nothing until the screen is active and the model ready, so the first
// pass may come several frames after opening.
void GuiMainEquipList::stepModelPreview(GuiModelViewer* viewer) {
    if (!isActive() || viewer == nullptr || !viewer->isModelReady()) return;
    GuiModelViewerServices* services = viewer->services();
    const std::int32_t model = viewer->getModelHandle();
    if (kind_ == kGarmentKind)
        for (std::int32_t part = 1; part <= 6; ++part) services->enableAttachPoint(model, part, false);
    // The notice sent by activate may have come before the model was ready, so a decoration is
    // announced once more on the first ready frame.
    if (kind_ == kDecorationKind && !previewStarted_) notifyCursor();
    // A model made again (another piece shown) has lost its pose: give it back.
    if (kind_ >= 0 && kind_ <= 2 && !services->isInEquipPose(model) && !services->isEquipPoseHeld(model))
        setModelPreview(viewer, true);
    previewStarted_ = true;
}

void GuiMainEquipList::update(float ms) {
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &hidListener_);
    // Recorded after the change has been handled, so that the next frame compares against this
    // one's state.
    seenState_ = stateByte();
    stepModelPreview(util::getMainMenuModelViewer());
}

}  // namespace vireo::gui
