// The style screen's equipment frame: its cursor, the register row below it, and the item
// lists that choose a slot's piece (chained garb, weapon, shield while a new style is built).
#include <app/common/gui/product/tarka/field/StyleMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyStyle.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/AbilityStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GuiMainEquipFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/util/GuiTextCompose.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kItemRows = 6;  // rows 0-5 choose from an item list
// Passed unchanged to each item list that openItemList makes.
constexpr std::int32_t kListFilter = 1, kListValue = 100;
constexpr std::int32_t kDecorationRow = 5;
// "r_decoration": the type in the low four bits of word 8. "r_colorcustom": the camera fields
// in words 40-42 (the colour set in the low byte of word 40).
constexpr std::uint32_t kDecorationTypeWord = 8, kCameraWords = 40;
// Pad bits that the item list passes on through onOtherInput.
constexpr std::uint32_t kR2 = 0x1000;
constexpr std::uint32_t kSelect = 0x4000;
constexpr std::int32_t kWeaponRow = 1, kShieldRow = 2;
constexpr std::int32_t kSoundPage = 29;
constexpr std::int32_t kFirstAbilityRow = 6;
constexpr std::int32_t kAbilityBag = 5;  // the sort menu's kind for abilities
// The ability list's category tabs stand over it.
constexpr float kAbilityTabX = 440.0f, kAbilityTabY = 92.0f;

// The ability button of a frame row 6-9 (triangle, square, circle, cross).
std::int32_t buttonOfRow(std::int32_t row) {
    // Row 6 takes the default, so rows 6, 7, 8 and 9 give buttons 2, 3, 0 and 1. Code that reads
    // or writes a style's ability goes through this, because the row order differs from the button
    // order.
    switch (row) {
    case 7: return 3;
    case 8: return 0;
    case 9: return 1;
    default: return 2;
    }
}

// Null when there is no manager or when its main menu is of another type; callers then skip the
// notice about changed equipment.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// Where each decoration type's camera field lies in the colour-custom record: word, first bit.
struct CameraField {
    std::uint8_t word, shift;
};
// Each field is seven bits wide and the table is indexed by decoration type. Word 0 begins at bit
// 8 because its low byte holds the colour set.
constexpr CameraField kCameraFields[10] = {{0, 8},  {0, 15}, {0, 22}, {1, 0}, {1, 7},
                                           {1, 14}, {1, 21}, {2, 0},  {2, 7}, {2, 14}};

}  // namespace

std::int32_t StyleMenu::decorationCameraField(std::int32_t type, const std::uint32_t words[3]) {
    // The size is taken from the table, so a row added there is accepted here without another
    // change.
    if (type < 0 || type >= std::int32_t(sizeof kCameraFields / sizeof kCameraFields[0]) || !words) {
        // The type is four bits but the table has rows for ten: the viewer keeps its camera.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) Printer::GetInstance()->Print(3, "[GUI] StyleMenu: decoration type %d has no camera", type);
        return -1;
    }
    const CameraField f = kCameraFields[type];
    // Gives 0 to 127. For type 4 the field is word 1 from bit 7, so a word of 0x280 shifted right
    // by 7 gives 5.
    return std::int32_t((words[f.word] >> f.shift) & 0x7Fu);
}

void StyleMenu::EquipSelectionListener::onCursorMoved(GuiMainEquipList* list, std::int32_t id) {
    owner_->previewItem(list, id);
}

std::int32_t StyleMenu::decorationColour(const FixedName& decoration) {
    // Returns the decoration's type, 0 to 15, or -1 when the name is empty or the table or its
    // record is not there. previewItem uses the type as a motion number as well.
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* table = sheets && !decoration.isEmpty() ? sheets->find(FixedName::fromText("r_decoration")) : nullptr;
    // Word 8 ends at byte 36, so shorter records are refused before the word is read.
    const std::uint8_t* row = table && table->body().recordSize() >= 4 * (kDecorationTypeWord + 1)
                                  ? table->findRecord(decoration, false)
                                  : nullptr;
    return row ? std::int32_t(ds::readRecordWord(row, kDecorationTypeWord) & 0xFu) : -1;
}

bool StyleMenu::decorationCameraPoints(const FixedName& garb, const FixedName& decoration, Vector* eye, Vector* at) {
    // Follows a chain from the garb's colour record and the decoration's type to a camera name,
    // and from that to a row of six floats. If a link is missing the result is false and eye and
    // at are not written, so callers must test it before using them.
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    if (!sheets || garb.isEmpty() || !eye || !at) return false;
    const ds::Datasheet* custom = sheets->find(FixedName::fromText("r_colorcustom"));
    // The three camera words end at byte 172, so a shorter record counts as no record.
    const std::uint8_t* wearer = custom && custom->body().recordSize() >= 4 * (kCameraWords + 3)
                                     ? custom->findRecord(garb, false)
                                     : nullptr;
    const std::int32_t type = decorationColour(decoration);
    if (!wearer || type < 0) return false;
    const std::uint32_t words[3] = {ds::readRecordWord(wearer, kCameraWords), ds::readRecordWord(wearer, kCameraWords + 1),
                                    ds::readRecordWord(wearer, kCameraWords + 2)};
    const std::int32_t value = decorationCameraField(type, words);
    if (value < 0) return false;
    // The type's field is the record's string-array column of that number; its text names the
    // camera row.
    const char* name = sheets->getString(wearer, type, value);
    // An empty name leaves the camera table unsearched, and the function ends with false below.
    const ds::Datasheet* cameras = name && *name ? sheets->find(FixedName::fromText("r_decocamera")) : nullptr;
    // Six floats of four bytes: the first three are the eye, the next three the point looked at.
    const std::uint8_t* row = cameras && cameras->body().recordSize() >= 24
                                  ? cameras->findRecord(FixedName::fromText(name), false)
                                  : nullptr;
    if (!row) return false;
    *eye = Vector{ds::readRecordFloat(row, 0), ds::readRecordFloat(row, 1), ds::readRecordFloat(row, 2), 1.0f};
    *at = Vector{ds::readRecordFloat(row, 3), ds::readRecordFloat(row, 4), ds::readRecordFloat(row, 5), 1.0f};
    return true;
}

void StyleMenu::previewItem(GuiMainEquipList* list, std::int32_t id) {
    // While a list stands its own row counts. listRow_ is set only after the list has been made,
    // so until then frameRow_ stands in for it.
    const std::int32_t row = listRow_ >= 0 ? listRow_ : frameRow_;
    // Rows 0 to 5 are chosen from item lists; the ability rows have no piece to preview.
    if (row < 0 || row > kDecorationRow) return;
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    if (row == kDecorationRow) {
        // A decoration is taken by its name, while the other rows use the piece's id.
        const FixedName decoration = list ? list->getSelectedName() : FixedName{};
        if (viewer) {
            // As the style's own decoration shows: an item decoration takes its motion with no
            // held piece; no item shows none.
            const bool item = viewer->services() && viewer->services()->isItemValid(decoration);
            viewer->setHeldMotion(item ? decorationColour(decoration) : -1, FixedName{});
            // Left unset here; they are filled when decorationCameraPoints succeeds and are used
            // in that case alone.
            Vector eye, at;
            // The camera depends on the garb the style wears, as the same decoration type can have
            // a different view on each garb.
            FixedName garb{};
            db::getStyleEquipmentName(styleIndex_, 0, &garb);
            if (decorationCameraPoints(garb, decoration, &eye, &at) && viewer->getCameraControl())
                viewer->getCameraControl()->lookFrom(eye, at);
        }
        refreshStatusFrames();
        return;
    }
    // The piece's item name (its model), as the viewer shows a style's pieces.
    db::DatabaseEquipmentManager* pieces = db::DatabaseEquipmentManager::instance();
    // An id of -1 or an unknown piece ends as an empty name, which leaves the garb as it is but is
    // passed on for a weapon or shield.
    const db::EquipmentEntry* entry = pieces && id != -1 ? pieces->getEntry(id) : nullptr;
    const FixedName name = entry ? entry->name : FixedName{};
    if (viewer) {
        // A new garb replaces the whole model, so its colours are set after the model, and both
        // held parts and the motion are cleared for the view of the garb.
        if (row == 0 && !name.isEmpty()) {
            viewer->setLeaderModel(name);
            viewer->takeGarbColours(name);
            viewer->setPartName(0, FixedName{});
            viewer->setPartName(1, FixedName{});
            viewer->setHeldMotion(-1, FixedName{});
        } else if (row == kWeaponRow || row == kShieldRow) {
            // The weapon row 1 is part 0 and the shield row 2 is part 1.
            viewer->setPartName(row - 1, name);
        }
    }
    // refreshRowFrames prefers previewId_ while previewSlot_ equals its row. The slot is set just
    // for the refresh and then taken back, while listPieceId_ keeps the piece for later refreshes
    // as long as the list stands.
    previewSlot_ = row;
    previewId_ = id;
    listPieceId_ = id;
    refreshStatusFrames();
    previewSlot_ = -1;
}

namespace {
// A piece as its status frame reads it: its upgrade record by id where it has one, else its
// item's own values; none for -1.
FixedName statusName(std::int32_t id) {
    db::DatabaseEquipmentManager* pieces = db::DatabaseEquipmentManager::instance();
    // The empty name means no piece to the frames, for an empty slot as well as for a missing
    // manager.
    if (pieces == nullptr || id == -1) return FixedName{};
    if (pieces->getUpgrade(id) != nullptr) return db::EquipmentId::getName(id);
    const db::EquipmentEntry* entry = pieces->getEntry(id);
    return entry ? entry->name : FixedName{};
}
// Where the weapon frame stands: its rows right of the frame's rows, its title right of them.
constexpr float kWeaponFrameX = 900.0f, kWeaponFrameY = 140.0f;
// The garb's button abilities stand below its own frame.
constexpr float kLowerFrameY = 190.0f;
}  // namespace

void StyleMenu::adoptRowFrame(BaseStatusFrame* frame, float x, float y) {
    // Cleared before build(), so that the frame is built without it.
    frame->statusFlags &= ~BaseStatusFrame::kFlagLarge;
    frame->build();
    frame->position = Vector{x, y, 0.0f, 1.0f};
    frame->flags |= kObjectDirty;
    // Beside page 2, not on it: the frame cursor waits while anything on the page plays,
    // and the frames' change arrows blink for as long as they show.
    getRoot()->appendChild(frame);
    // The frame hangs on the root, so this product is named as its owner explicitly.
    frame->setOwnerProduct(this);
    frame->playAction(1);
}

// Creates the frame on first use and afterwards just unhides it. The position therefore counts
// only on the first call for a given pointer. The pointer is passed by reference so that the new
// frame is kept in the member.
template <typename T>
T* StyleMenu::rowFrame(T*& frame, float x, float y) {
    if (frame == nullptr) adoptRowFrame(frame = new T(), x, y);
    frame->setHidden(false);
    return frame;
}

// Each frame row shows its piece's frame: the piece under the list's cursor against the
// style's own while a list stands, else the style's own (rows 1 and 2 the weapon or shield,
// 0 the garb with its button abilities, 3 and 4 the accessory, 6-9 the button's ability).
// The decoration row, the register row and the other pages show none.
void StyleMenu::refreshRowFrames() {
    const std::int32_t row = listRow_ >= 0 ? listRow_ : frameRow_;
    // Page 2 has to exist, its bit in pageMask_ (value 4) has to be set, and the cursor must not
    // be on the register row.
    const bool onPage = pages_[2] != nullptr && (pageMask_ & (1u << 2)) && mode_ != kModeRegisterRow;
    const bool weaponRow = onPage && (row == kWeaponRow || row == kShieldRow);
    const bool garbRow = onPage && row == 0;
    const bool accessoryRow = onPage && (row == 3 || row == 4);
    const bool abilityRow = onPage && row >= kFirstAbilityRow && row < kFrameRows;
    // Frames of other rows are hidden before the early returns below, so leaving the page or
    // reaching a row without a frame also clears the last one.
    if (!weaponRow && weaponFrame_) weaponFrame_->setHidden(true);
    if (!garbRow && wearFrame_) wearFrame_->setHidden(true);
    if (!garbRow && wearAbilityFrame_) wearAbilityFrame_->setHidden(true);
    if (!accessoryRow && accessoryFrame_) accessoryFrame_->setHidden(true);
    if (!abilityRow && abilityFrame_) abilityFrame_->setHidden(true);
    if (!onPage || row < 0) return;
    const std::int32_t own = row < kItemRows ? db::getStyleEquipmentId(styleIndex_, row) : -1;
    // Three sources in order: the piece being previewed, the piece last under the open list's
    // cursor, and the one the style wears. A refresh from elsewhere, such as toggleWeaponDetail,
    // thus keeps the list's piece while the list is open.
    const std::int32_t piece = previewSlot_ == row ? previewId_ : listRow_ == row ? listPieceId_ : own;
    if (garbRow) {
        rowFrame(wearFrame_, kWeaponFrameX, kWeaponFrameY)->showItem(statusName(piece));
        // Both garb frames show the same piece, the second one 190 units below the first, at y
        // 330.
        rowFrame(wearAbilityFrame_, kWeaponFrameX, kWeaponFrameY + kLowerFrameY)->showItem(statusName(piece));
        return;
    }
    if (accessoryRow) {
        rowFrame(accessoryFrame_, kWeaponFrameX, kWeaponFrameY)->showItem(statusName(piece));
        return;
    }
    if (abilityRow) {
        rowFrame(abilityFrame_, kWeaponFrameX, kWeaponFrameY)
            ->showAbilityId(db::getStyleAbilityId(styleIndex_, buttonOfRow(row)));
        return;
    }
    if (!weaponRow) return;
    // The kind is given to the frame's constructor, so moving between the weapon row and the
    // shield row needs a new frame.
    const std::int32_t kind = row == kWeaponRow ? 1 : 9;
    if (weaponFrame_ && weaponFrame_->kind() != kind) {
        // Taken out of its parent before it is deleted, so the root keeps no pointer to it. The
        // member is cleared so that the test below makes the new frame.
        weaponFrame_->detach();
        delete weaponFrame_;
        weaponFrame_ = nullptr;
    }
    if (!weaponFrame_) adoptRowFrame(weaponFrame_ = new WeaponStatusFrame(kind), kWeaponFrameX, kWeaponFrameY);
    weaponFrame_->setHidden(false);
    // Set again on each refresh, because a frame that was just rebuilt does not have the detail
    // state yet.
    if (weaponDetail_)
        weaponFrame_->statusFlags |= WeaponStatusFrame::kFlagUpgradeView;
    else
        weaponFrame_->statusFlags &= ~WeaponStatusFrame::kFlagUpgradeView;
    // The style's own piece is given for comparison only when another one is shown; an empty name
    // avoids comparing a piece with itself.
    weaponFrame_->showComparedTo(statusName(piece), piece == own ? FixedName{} : statusName(own));
}

void StyleMenu::EquipSelectionListener::onDecided(GuiMainEquipList* list, std::int32_t id) {
    owner_->onItemDecided(list, id);
}

void StyleMenu::EquipSelectionListener::onCancelled(GuiMainEquipList*) { owner_->onItemCancelled(); }

std::int32_t StyleMenu::EquipSelectionListener::onOtherInput(GuiMainEquipList* list, std::uint32_t pad) {
    // Select switches the detail view but does not count in the result; the function returns 1 for
    // R2 alone.
    if (pad & kSelect) owner_->toggleWeaponDetail(list);
    if (pad & kR2) list->showDetail();  // the piece's detail text
    return (pad & kR2) ? 1 : 0;
}

bool StyleMenu::EquipSelectionListener::getHeaderPrefix(GuiMainEquipList*, char* out, std::int32_t size) {
    return owner_->weaponDetailGuide(out, size);
}

bool StyleMenu::weaponDetailGuide(char* out, std::int32_t size) const {
    // These are the conditions under which toggleWeaponDetail acts, so the guide appears just
    // where the button works. On false the buffer is left as it was.
    if ((listRow_ != kWeaponRow && listRow_ != kShieldRow) || !api::isSysFinedFlagSet() || size <= 0) return false;
    std::snprintf(out, std::size_t(size), "%s", weaponDetail_ ? "$f_sty_but_14" : "$f_sty_but_10");
    return true;
}

void StyleMenu::toggleWeaponDetail(GuiMainEquipList* list) {
    if (listRow_ != kWeaponRow && listRow_ != kShieldRow) return;
    if (!api::isSysFinedFlagSet()) return;
    weaponDetail_ = !weaponDetail_;
    // The frame and the header both depend on weaponDetail_, so both are refreshed after it has
    // changed.
    refreshRowFrames();
    if (list) list->updateHeader();
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundPage);
}

GuiMainEquipList* StyleMenu::equipList() const {
    // The list is looked up by its id each time instead of being held by pointer, so a list that
    // the manager no longer has simply gives null.
    GuiManager* manager = getGuiManager();
    GuiProduct* product = manager && equipListId_ >= 0 ? manager->findProduct(equipListId_, false) : nullptr;
    return dynamic_cast<GuiMainEquipList*>(product);
}

void StyleMenu::frameDecide() {
    GuiMainEquipList* open = equipList();
    // A list that is neither closed nor closing blocks a second one. The new-style chain is
    // exempt, because there the list that has just been decided may still stand when the next one
    // opens.
    if (open && open->stateByte() != kClosed && open->stateByte() != kClosing && !(flags_ & kNewStyleChain)) return;
    if (frameRow_ < kItemRows) {
        openItemList();
        return;
    }
    // A button that is not available beeps and opens nothing. Without the frame there is nothing
    // to ask, and the code goes on.
    if (equipFrame_ && !equipFrame_->buttonAvailable[buttonOfRow(frameRow_)]) {
        playSE(kSoundBeep);
        return;
    }
    // The tutorial tells of the ability list before it opens.
    if ((flags_ & kTutorial) && !(flags_ & kProgressAbilityList)) {
        // Only the mode changes here. Once kProgressAbilityList is set, a later decide passes this
        // test and opens the list.
        mode_ = 32;
        return;
    }
    openAbilityList();
}

void StyleMenu::openItemList() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // A list still standing (the one that just chose) goes at the next update.
    if (equipListId_ >= 0 && equipList()) manager->destroyProduct(equipListId_, false);
    // Reset before the new list is made, so a failure below leaves no old id behind.
    equipListId_ = -1;
    const std::int32_t slot = frameRow_ == kDecorationRow ? 0 : frameRow_;
    // A decoration is not a piece with an id, so its list starts with -1.
    const std::int32_t current = frameRow_ == kDecorationRow ? -1 : db::getStyleEquipmentId(styleIndex_, slot);
    auto* list = new GuiMainEquipList(&equipListener_, current, kListFilter, frameRow_, kListValue, styleIndex_);
    // A negative id means the list did not get a place as a product, so it is deleted here.
    // Otherwise the menu keeps just the id and reaches the list through equipList().
    if (list->getId() < 0) {
        delete list;
        return;
    }
    equipListId_ = list->getId();
    // Set before open(), so that cursor and decide callbacks from the list find the row they
    // belong to.
    listRow_ = frameRow_;
    listPieceId_ = current;
    weaponDetail_ = false;
    // The tutorial hands the list the pad once its message is read.
    if ((flags_ & kTutorial) && (flags_ & kNewStyleChain)) list->setFocusable(false);
    // Marks frameRow_ and slides its group to the top; closeListView undoes both.
    markFrameRow(true, true);
    list->open(true, true);
    refreshDecorations();
}

void StyleMenu::closeListView() {
    // Tested before listRow_ is reset, so the marker is removed only if a list had set it.
    if (listRow_ >= 0) markFrameRow(false, true);
    // Has to be -1 before refreshRowFrames, which would otherwise go on showing the list's last
    // piece instead of the style's own. The list product itself is not closed here.
    listRow_ = -1;
    weaponDetail_ = false;
    refreshFrameRows();
    refreshRows();
    refreshDecorations();
    refreshRowFrames();
}

void StyleMenu::chainTo(std::int32_t row) {
    setFrameRow(row);
    // The decide sound flag is off just while frameDecide runs, because this opening follows from
    // the previous choice and not from a press. It is on afterwards, whatever it was before.
    flags_ &= ~kDecideSound;
    frameDecide();
    flags_ |= kDecideSound;
}

void StyleMenu::onItemDecided(GuiMainEquipList* list, std::int32_t id) {
    // Kept in a local because closeListView resets listRow_, and the chain below still has to know
    // which row was decided.
    const std::int32_t row = listRow_ >= 0 ? listRow_ : frameRow_;
    const std::int32_t style = styleIndex_;
    if (row == kDecorationRow) {
        const FixedName decoration = list ? list->getSelectedName() : FixedName{};
        db::setStyleId(style, &decoration);
        // The decoration's parameter is the motion the viewer shows it with.
        GuiModelViewer* viewer = util::getMainMenuModelViewer();
        // The motion already shown in the viewer is preferred; without a viewer the type is read
        // from the table. A negative result, meaning none, is stored as 0.
        const std::int32_t shown = viewer ? viewer->heldMotion() : decorationColour(decoration);
        db::setStyleByte(style, shown < 0 ? 0 : shown);
    } else if (row >= 0 && row < kDecorationRow) {
        // Tells whether the style's text equals the display name of the garb it wears. This must
        // be found out before setStyleEquipment replaces that garb.
        bool nameWasGarbs = false;
        if (row == 0) {
            char name[db::kStyleDisplayTextSize] = {}, garb[db::kStyleDisplayTextSize] = {};
            db::getStyleText(style, name, sizeof name);
            const FixedName old = db::EquipmentId::getName(db::getStyleEquipmentId(style, 0));
            if (!old.isEmpty()) db::ItemRef(8, old).getDisplayName(garb, sizeof garb);
            // An empty garb name never counts as equal, so a style without a garb keeps its name.
            nameWasGarbs = garb[0] != '\0' && std::strcmp(name, garb) == 0;
        }
        db::setStyleEquipment(style, row, id);
        if (GuiMainMenu* menu = mainMenu()) menu->setMenuFlags(GuiMainMenu::kEquipmentChanged, true);
        // The name is emptied so that the old garb's name does not stay on the style. A text that
        // differed from the garb's name is left alone.
        if (nameWasGarbs) db::setStyleName(style, "");
    }
    flags_ |= kViewerDirty;
    closeListView();
    // A new style is filled in the order garb, weapon, shield: deciding row 0 opens row 1, row 1
    // opens row 2, and row 2 ends the chain. In the tutorial each step also moves to a mode of its
    // own.
    if (flags_ & kNewStyleChain) {
        const bool tutorial = (flags_ & kTutorial) != 0;
        if (row == 0) {
            db::setStyleName(style, "");
            chainTo(1);
            if (tutorial) mode_ = 26;
        } else if (row == 1) {
            chainTo(2);
            if (tutorial) mode_ = 28;
        } else if (row == 2) {
            // Cleared once the shield is chosen, which lets frameMove work again and makes a later
            // cancel just close its list.
            flags_ &= ~kNewStyleChain;
            if (tutorial) {
                setFrameRow(6);
                mode_ = 30;
            } else {
                // The new style is complete, so the cursor goes to the register row; the tutorial
                // goes to the first ability row instead.
                mode_ = kModeRegisterRow;
                if (registerList_) registerList_->showCursorFrame();
            }
        }
    }
    // closeListView has refreshed these before, but the chain may since have moved the row, opened
    // a list or emptied the name.
    refreshFrameRows();
    refreshRows();
    refreshDecorations();
    refreshRowFrames();
}

void StyleMenu::onItemCancelled() {
    // Read before closeListView resets it, as in onItemDecided.
    const std::int32_t row = listRow_ >= 0 ? listRow_ : frameRow_;
    flags_ |= kViewerDirty;
    closeListView();
    if (flags_ & kNewStyleChain) {
        // During the chain cancel goes one step back, so cancelling the shield list opens the
        // weapon list again. From the garb there is no earlier step, and the player is asked about
        // leaving the new style.
        if (row == 0)
            askQuitNewStyle();
        else
            chainTo(row - 1);
    }
    refreshFrameRows();
}

void StyleMenu::setFrameRow(std::int32_t row) {
    // The row is held here and in the frame. Changing it through this function keeps the two
    // equal.
    frameRow_ = row;
    if (equipFrame_) equipFrame_->cursorRow = row;
}

// The chosen row's marker, and the slide that brings its group to the top (11: all rows back).
void StyleMenu::markFrameRow(bool on, bool scroll) {
    if (!equipFrame_) return;
    if (on)
        equipFrame_->showMarker();
    else
        equipFrame_->hideMarker();
    // When the marker goes, the overview group brings the rows back to their places.
    if (scroll) equipFrame_->selectGroup(on ? frameRow_ : GuiMainEquipFrame::kOverview, 0.0f, 200.0f);
}

void StyleMenu::frameMove(std::int32_t step, bool grouped) {
    // During the new-style chain the rows are led by chainTo, so free movement is off. It also
    // waits while page 2 plays an action.
    if (!equipFrame_ || (flags_ & kNewStyleChain) || (pages_[2] && pages_[2]->isAnyActionPlaying(0))) return;
    const std::int32_t sound = grouped ? kSoundPage : kSoundCursor;
    // The frame moves its own cursorRow, so it is first set to the menu's row.
    equipFrame_->cursorRow = frameRow_;
    // False means that the step went past an edge; outside an ability exchange that leads to the
    // register row.
    const bool stayed = step < 0 ? equipFrame_->moveCursorUp(grouped) : equipFrame_->moveCursorDown(grouped);
    std::int32_t next = equipFrame_->cursorRow;
    if (mode_ == kModeAbilityExchange) {
        // An exchange stays on the ability rows.
        if (next == 0) next = kFirstAbilityRow;
        // A step up from row 6 reaches row 5 and is sent to the last row, 9.
        if (next == kDecorationRow) next = kFrameRows - 1;
    } else if (!stayed && registerList_) {
        // The register row lies past either edge of the frame.
        mode_ = kModeRegisterRow;
        // The move has already changed cursorRow, so it is put back to the row that frameRow_
        // still holds. registerRowMove later sets both and makes the frame active again.
        equipFrame_->cursorRow = frameRow_;
        equipFrame_->active = false;
        registerList_->showCursorFrame();
        playSE(sound);
        return;
    }
    setFrameRow(next);
    refreshRowFrames();
    playSE(sound);
}

void StyleMenu::frameTriangle() {
    if ((flags_ & kTutorial) || equipList()) return;
    // Only the ability rows start an exchange. The source row is remembered and marked without a
    // slide, so that the target rows stay in view.
    if (frameRow_ >= kFirstAbilityRow) {
        abilityMoveSource_ = frameRow_;
        markFrameRow(true, false);
        mode_ = kModeAbilityExchange;
    }
    playSE(kSoundDecide);
}

void StyleMenu::abilityExchangeDecide() {
    // An ability cannot be exchanged with its own row; the mode stays, so another row can be
    // picked.
    if (frameRow_ == abilityMoveSource_) {
        playSE(kSoundBeep);
        return;
    }
    db::DatabasePartyManager* manager = db::DatabasePartyManager::instance();
    if (db::DatabaseParty* party = manager ? manager->currentParty() : nullptr)
        party->swapStyleAbilities(styleIndex_, buttonOfRow(abilityMoveSource_), buttonOfRow(frameRow_));
    // Ends the mode and clears the marker for a finished exchange as well. It has to follow the
    // swap, because it resets abilityMoveSource_.
    abilityExchangeCancel();
    refreshFrameRows();
    playSE(kSoundEquip);
}

void StyleMenu::abilityExchangeCancel() {
    // Removes the marker only if a source row was set, so a call without an exchange leaves the
    // frame's marker alone.
    if (abilityMoveSource_ >= 0) markFrameRow(false, false);
    abilityMoveSource_ = -1;
    mode_ = kModeFrame;
}

void StyleMenu::openAbilityList() {
    // Clears what an earlier opening left, so the pane and list pointers below do not overwrite
    // live ones.
    closeAbilityList();
    if (!pages_[2]) return;
    const std::int32_t button = buttonOfRow(frameRow_);
    const std::int32_t bound = db::getStyleAbilityId(styleIndex_, button);
    auto* pane = new GuiFrame();
    pane->appendChild(makeStyleLabel(kAbilityTabX + 16.0f, kAbilityTabY - 26.0f, "$f_equ_mtxt_23"));
    auto* tab = new TabPage(0);
    tab->position = Vector{kAbilityTabX, kAbilityTabY, 0.0f, 1.0f};
    pane->appendChild(tab);
    pane->appendChild(makeStyleLabel(kAbilityTabX + 16.0f, kAbilityTabY + 26.0f, "$f_equ_mtxt_27"));
    // Only a record of the ability manager (none bound is no record) names a category.
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    // The tab is set to the category of the bound ability before the list is filled, so the list
    // opens where that ability can be found.
    if (const db::AbilityItem* item = abilities ? abilities->getItem(db::AbilityId(bound)) : nullptr)
        tab->selectByValue(std::int32_t(std::uint16_t(item->getCategory())));
    pages_[2]->appendChild(pane);
    pane->setOwnerProduct(this);
    // The pane has the tab as a child. closeAbilityList deletes the pane and merely clears
    // abilityTab_.
    abilityPane_ = pane;
    abilityTab_ = tab;
    auto* list = new GuiMainAbilityListDefault<11>(0, styleIndex_, button, bound);
    // Row 0 takes the ability off the button.
    list->options |= GuiMainAbilityListImpl<11>::kEmptyFirstRow;
    list->rebuild(tab->getCategory(tab->current));
    // Row 0, the empty one, is the start when nothing is bound or when the bound ability is not in
    // this category.
    std::int32_t start = 0;
    for (std::int32_t r = 0; r < list->count(); ++r)
        if (bound != -1 && db::AbilityId::fromName(list->entryKey(r)).value() == bound) start = r;
    list->setCursor(start);
    list->position = Vector{440.0f, 140.0f, 0.0f, 1.0f};
    pages_[2]->appendChild(list);
    list->setOwnerProduct(this);
    abilityList_ = list;
    markFrameRow(true, true);
    mode_ = kModeAbilityList;
    refreshDecorations();
}

void StyleMenu::closeAbilityList() {
    // The sort menu goes first, since it works on the list that is removed below. The whole
    // function may be called with nothing open.
    sortInfo_.close();
    abilitySorting_ = false;
    // The marker is tied to the open list, so this test must come before abilityList_ is cleared.
    if (abilityList_ && frameRow_ >= 0) markFrameRow(false, true);
    if (abilityPane_) {
        // Detached from page 2 before it is deleted, so the page does not keep a pointer to it;
        // the list below is treated alike.
        abilityPane_->detach();
        delete abilityPane_;
        abilityPane_ = nullptr;
        abilityTab_ = nullptr;
    }
    if (!abilityList_) return;
    abilityList_->detach();
    delete abilityList_;
    abilityList_ = nullptr;
}

// Triangle in the ability list: the sort menu of the ability bag for the tab's category, the
// list dimmed under it.
void StyleMenu::openAbilitySort() {
    if ((flags_ & kTutorial) || !abilityList_ || !abilityTab_) return;
    sortInfo_.open(kAbilityBag, abilityTab_->getCategory(abilityTab_->current), nullptr);
    // No menu came up, so the list is neither dimmed nor marked as being sorted.
    if (!sortInfo_.menu()) return;
    const float dim[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    abilityList_->setColor(dim);
    abilitySorting_ = true;
    playSE(kSoundDecide);
}

void StyleMenu::endAbilitySort() {
    abilitySorting_ = false;
    const float normal[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (abilityList_) abilityList_->setColor(normal);
}

void StyleMenu::onSortExecuted() {
    // The sort may end after the list was closed or the mode was left; then there is nothing to
    // fill again.
    if (mode_ != kModeAbilityList || !abilityList_ || !abilityTab_) return;
    // Sorting moves the rows, so the ability under the cursor is remembered by its key and looked
    // up again after the rebuild.
    const FixedName key = abilityList_->entryKey(abilityList_->cursor());
    abilityList_->rebuild(abilityTab_->getCategory(abilityTab_->current));
    // The empty row has no key, and an ability that is no longer listed has no match; both put the
    // cursor on row 0.
    std::int32_t at = 0;
    for (std::int32_t r = 0; r < abilityList_->count(); ++r)
        if (!key.isEmpty() && abilityList_->entryKey(r) == key) at = r;
    abilityList_->setCursor(at);
    abilityList_->refreshCells();
    endAbilitySort();
    refreshStatusFrames();
}

// L1 / R1 in the ability list: the category tab before or after, the list filled again.
void StyleMenu::stepAbilityTab(std::int32_t step) {
    if (!abilityTab_ || !abilityList_) return;
    // The tab refreshes after its index has changed, and only then is the category read for the
    // new list contents.
    abilityTab_->current += step;
    abilityTab_->refresh();
    abilityList_->rebuild(abilityTab_->getCategory(abilityTab_->current));
    // The rows of another category have nothing to do with the old cursor, so it starts at the
    // top.
    abilityList_->setCursor(0);
    refreshDecorations();
    playSE(kSoundPage);
}

void StyleMenu::abilityListDecide() {
    if (!abilityList_) return;
    const FixedName key = abilityList_->entryKey(abilityList_->cursor());
    // The empty first row has no key and becomes -1, which applyAbility uses to clear the button.
    const std::int32_t id = key.isEmpty() ? -1 : db::AbilityId::fromName(key).value();
    const std::int32_t holder = id != -1 ? db::findStyleWithAbility(id) : -1;
    // Free abilities, those this style already has, and the empty row are applied at once. When
    // another style holds the ability the player is asked first, and nothing changes until the
    // answer.
    if (holder == -1 || holder == styleIndex_) {
        applyAbility(id);
        return;
    }
    char quoted[66] = {}, text[256] = {};
    db::getStyleTextQuoted(holder, quoted, sizeof quoted);
    // Names the holding style in the question, then adds the two choices to the same text.
    util::expandText1(text, sizeof text, "$f_sty_mes_12", quoted);
    util::appendYesNoChoices(text, sizeof text);
    askQuestion(text, &askOtherListener_, 1);
}

std::int32_t StyleMenu::AskOtherStyleCommandListener::onDecide(GuiProduct* window) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    // The window carries the menu as its user data; a product that is not a message window is
    // ignored.
    if (auto* menu = w ? static_cast<StyleMenu*>(w->userData()) : nullptr) menu->onAskOtherStyleAnswer(w);
    return 0;
}

std::int32_t StyleMenu::AskOtherStyleCommandListener::onCancel(GuiProduct* window) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    // Cancelling passes null, which ends the question without changing an ability.
    if (auto* menu = w ? static_cast<StyleMenu*>(w->userData()) : nullptr) menu->onAskOtherStyleAnswer(nullptr);
    return 0;
}

void StyleMenu::onAskOtherStyleAnswer(GuiMessageWindow* window) {
    // Cleared for each answer, as the question is over whether it was accepted or not.
    questionId_ = -1;
    // Only the first choice takes the ability over. The list must still be open, because the
    // ability is read again from the row under its cursor.
    if (window && window->cursorIndex() == 0 && abilityList_) {
        const FixedName key = abilityList_->entryKey(abilityList_->cursor());
        const std::int32_t id = db::AbilityId::fromName(key).value();
        const std::int32_t holder = db::findStyleWithAbility(id);
        // The other style's button that holds it is left empty.
        for (std::int32_t button = 0; holder != -1 && button < 4; ++button)
            if (db::getStyleAbilityId(holder, button) == id) db::setStyleAbility(holder, button, -1);
        // Follows the clearing of the other style's button, so the ability is not left on both
        // styles.
        applyAbility(id);
    }
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void StyleMenu::applyAbility(std::int32_t id) {
    // Writes to the button of the current frame row; -1 empties it.
    db::setStyleAbility(styleIndex_, buttonOfRow(frameRow_), id);
    if (GuiMainMenu* menu = mainMenu()) menu->setMenuFlags(GuiMainMenu::kEquipmentChanged, true);
    playSE(id != -1 ? kSoundEquip : 84);
    if (flags_ & kTutorial) flags_ |= kProgressAbility;
    closeAbilityList();
    mode_ = kModeFrame;
    // In the tutorial the mode set just above is replaced until kProgressRegister is set.
    if ((flags_ & kTutorial) && !(flags_ & kProgressRegister)) mode_ = 34;
    // The list is closed and the ability stored by now, so the rows and frames show the new state.
    refreshFrameRows();
    refreshRows();
    refreshStatusFrames();
    refreshDecorations();
}

void StyleMenu::registerRowMove(bool down, bool grouped) {
    // The counterpart of leaving the frame in frameMove: down enters at row 0 and up at the last
    // row, 9. A grouped move goes to row 6, the first ability row, in either direction.
    setFrameRow(grouped ? kFirstAbilityRow : down ? 0 : kFrameRows - 1);
    mode_ = kModeFrame;
    // Takes back what frameMove did when it went to the register row: that cursor is hidden and
    // the frame is active again.
    if (registerList_) registerList_->hideCursorFrame();
    if (equipFrame_) equipFrame_->active = true;
    refreshRowFrames();
    playSE(grouped ? kSoundPage : kSoundCursor);
}

}  // namespace vireo::gui::tarka::field
