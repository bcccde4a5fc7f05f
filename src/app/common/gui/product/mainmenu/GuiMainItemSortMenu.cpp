/*
 * Offers the sort keys of one item category as a popup list and sorts the party's bag of that
 * category in place. The constructor stores the category and its keys in file-level state, the
 * list rows read that state back, and execute hands the cursor row's key to sortBag. sortBag
 * writes the category and key to the same state before it starts, because the comparators are
 * plain functions that receive two entries and must find the rest there. While the menu is open it
 * holds the battle HP window in another display mode, so open and close have to stay paired.
 */
#include <app/common/gui/product/mainmenu/GuiMainItemSortMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSoundCursor = 5;
constexpr std::int32_t kSortGarbSlot = 5;  // the style work's garb place

struct KeyRow {
    std::uint32_t key;
    const char* text;
};
// The keys run from 1 to 16 without a gap, the same range sortBag accepts. A new key needs a row
// here, a place in keysFor and a value in the comparators.
constexpr KeyRow kKeyTexts[] = {
    {1, "$f_ite_06"},  {2, "$f_ite_05"},  {3, "$f_ite_25"},  {4, "$f_ite_32"},  {5, "$f_ite_26"},  {6, "$f_ite_27"},
    {7, "$f_ite_35"},  {8, "$f_ite_36"},  {9, "$f_ite_34"},  {10, "$f_ite_37"}, {11, "$f_ite_38"}, {12, "$f_ite_39"},
    {13, "$f_ite_29"}, {14, "$f_ite_30"}, {15, "$f_ite_31"}, {16, "$f_ite_40"},
};

// The one sort state of the program: only one sort menu is open at a time.
std::int32_t gSortCategory = -1;
std::int32_t gSortSubKind = -1;
// Entries past gKeyCount may still hold the keys of an earlier menu, since keysFor writes just the
// entries it counts. Readers have to check the row against gKeyCount first.
std::uint32_t gKeys[GuiMainItemSortMenu::kMaxKeys] = {};
std::int32_t gKeyCount = 0;
// The key of the sort in progress. It is set by sortBag and read by compareByParameter, which has
// no argument to receive it.
std::uint32_t gActiveKey = 0;

bool isEquipmentCategory(std::int32_t c) { return c == 1 || c == 2 || c == 8 || c == 9; }

// Serves key 1 directly and breaks ties for compareByParameter. The category picks the comparison,
// so gSortCategory must be set before a sort begins.
std::int32_t compareByName(const db::ItemBagEntry& a, const db::ItemBagEntry& b) {
    if (gSortCategory == 5) return util::compareAbilitiesByDisplayName(a.name, b.name);
    if (isEquipmentCategory(gSortCategory)) return util::compareEquipmentByDisplayName(a.name, b.name);
    // Items of one display name keep a fixed order: by their own names.
    const std::int32_t c = util::compareByDisplayName(a.name, b.name);
    return c != 0 ? c : util::compareNames(a.name, b.name);
}

// Serves key 2, with the same split by category as compareByName.
std::int32_t compareByTableOrder(const db::ItemBagEntry& a, const db::ItemBagEntry& b) {
    if (gSortCategory == 5) return util::compareAbilitiesByOrder(a.name, b.name);
    if (isEquipmentCategory(gSortCategory)) return util::compareEquipmentByOrder(a.name, b.name);
    return util::compareByOrder(a.name, b.name);
}

// Translates a sort key into the kind number getKindValue takes; the two numberings differ, so key
// 14 reads kind 13. Key 5 has no case of its own and gets kind 5 from the default.
std::int32_t equipmentParameter(std::uint32_t key) {
    switch (key) {
    case 6: return 6;
    case 7: return 8;
    case 13: return 1;
    case 14: return 13;
    case 15: return 14;
    default: return 5;
    }
}

// Gives the number that a key compares for one ability. A missing or empty ability counts 0, which
// puts it behind positive values when the order is descending and ahead of them for the ascending
// key 4.
std::int32_t abilityValue(const db::AbilityItem* item, std::uint32_t key) {
    if (!item || item->isEmpty()) return 0;
    switch (key) {
    case 4: return item->getLevel();
    case 7: return item->getBreakValue();
    case 8: return item->getBreakPressure();
    // Key 9 reads its number from a different getter for category 0 and category 1; an ability of
    // another category counts 0.
    case 9:
        if (item->getCategory() == 0) return item->getCategory0Power();
        if (item->getCategory() == 1) return item->getCategory1Power();
        return 0;
    case 10:
    case 11: return item->getValue(7);
    case 12: return item->getValue(6);
    default: return 0;
    }
}

// Gives null without a manager or when the name yields no id; abilityValue takes that null as 0.
const db::AbilityItem* abilityOf(const FixedName& name) {
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    const db::AbilityId id = db::AbilityId::fromName(name);
    return abilities && !id.isNone() ? abilities->getItem(id) : nullptr;
}

// Parameter 7 of the party leader wearing the garment in the work's garb slot.
std::int32_t garmentValue(const FixedName& name) {
    // Starts at zero so that without a party or leader the garment is still valued, on parameters
    // that are all 0.
    std::int32_t base[db::kStatusKindCount] = {};
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (db::DatabasePartyMember* leader = party ? party->getMember(db::getPartyLeader()) : nullptr)
        for (std::int32_t i = 0; i < db::kStatusKindCount; ++i) base[i] = leader->getParam(i);
    // The trial runs on a local copy of the parameters, and the leader is merely read. This
    // happens for both entries of a comparison, so work added here is repeated many times in one
    // sort.
    db::StyleParamCalc work(base);
    work.setSlot(kSortGarbSlot, db::EquipmentId::fromName(name));
    work.recalculate();
    return work.getValue(7);
}

// The sixteen bits at byte 48 of the garment's "r_itemwp" row (the low half of its word 12 as
// the sheet is mapped); 0 without the piece or its row.
std::int32_t garmentLookValue(const FixedName& name) {
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    const std::int32_t id = db::EquipmentId::fromName(name);
    // An id of -1 means the name is no piece of equipment, and no entry is looked up for it.
    const db::EquipmentEntry* entry = equipment && id != -1 ? equipment->getEntry(id) : nullptr;
    const std::uint8_t* row = entry ? entry->equipRecord : nullptr;
    // The mask keeps the result between 0 and 65535: a word of 0xABCD0012 gives 0x0012, which is
    // 18.
    return row ? std::int32_t(ds::readRecordWord(row, 12) & 0xFFFFu) : 0;
}

}  // namespace

// A negative result places a before b. With a descending key, values 10 and 7 give -1, so the 10
// comes first; with the ascending key 4, levels 3 and 5 also give -1, so the 3 comes first.
std::int32_t GuiMainItemSortMenu::compareByParameter(const db::ItemBagEntry& a, const db::ItemBagEntry& b) {
    const std::uint32_t k = gActiveKey;
    // Every pair is ordered by value first, a missing record counting 0, so the order is
    // consistent across the whole bag.
    std::int32_t va = 0, vb = 0;
    // Larger values come first except for key 4 in category 5 and key 16 in category 8. A category
    // without a branch below leaves both values at 0 and so falls through to name order.
    bool descending = true;
    if (gSortCategory == 1 || gSortCategory == 9) {
        db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
        const std::int32_t p = equipmentParameter(k);
        db::EquipmentUpgrade* ua = equipment ? equipment->getUpgrade(db::EquipmentId::fromName(a.name)) : nullptr;
        db::EquipmentUpgrade* ub = equipment ? equipment->getUpgrade(db::EquipmentId::fromName(b.name)) : nullptr;
        va = ua ? ua->getKindValue(p) : 0;
        vb = ub ? ub->getKindValue(p) : 0;
    } else if (gSortCategory == 5) {
        va = abilityValue(abilityOf(a.name), k);
        vb = abilityValue(abilityOf(b.name), k);
        descending = k != 4;
    } else if (gSortCategory == 8) {
        if (k == 16) {
            va = garmentLookValue(a.name);
            vb = garmentLookValue(b.name);
            descending = false;
        } else {
            va = garmentValue(a.name);
            vb = garmentValue(b.name);
        }
    }
    // The values are compared and not subtracted, so a large positive against a large negative
    // number cannot overflow and flip the order.
    if (va != vb) return descending ? (vb > va ? 1 : -1) : (va > vb ? 1 : -1);
    return compareByName(a, b);
}

// Fills out in row order and returns the number of keys. Category 5 with sub-kind 0 or 1 gives 2 +
// 4 = 6 keys, exactly kMaxKeys, and put does not check the bound, so a longer list needs a larger
// kMaxKeys first.
std::int32_t GuiMainItemSortMenu::keysFor(std::int32_t category, std::int32_t subKind, std::uint32_t out[kMaxKeys]) {
    std::int32_t n = 0;
    auto put = [&](std::initializer_list<std::uint32_t> keys) {
        for (std::uint32_t k : keys) out[n++] = k;
    };
    put({2, 1});
    switch (category) {
    case 1: put({5, 6, 7}); break;
    case 9: put({13, 14, 15}); break;
    case 8: put({3, 16}); break;
    case 5:
        if (subKind == 0 || subKind == 1)
            put({4, 9, 7, 8});
        else if (subKind == 2)
            put({4, 12});
        else if (subKind == 3)
            put({4, 10, 11});
        else
            put({4});
        break;
    default: break;
    }
    return n;
}

const char* GuiMainItemSortMenu::keyText(std::uint32_t key) {
    for (const KeyRow& row : kKeyTexts)
        if (row.key == key) return row.text;
    return "";
}

// Fails before it touches the shared state when there is no party, no such bag or a key outside 1
// to 16. The 0 that key() gives for a row out of range is refused here too.
bool GuiMainItemSortMenu::sortBag(std::int32_t category, std::uint32_t key) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = party ? party->itemBags().bag(category) : nullptr;
    if (!bag || key < 1 || key > 16) return false;
    // Both values have to be in place before bag->sort, since the comparators read them during the
    // sort.
    gSortCategory = category;
    gActiveKey = key;
    if (key == 1)
        bag->sort(&compareByName);
    else if (key == 2)
        bag->sort(&compareByTableOrder);
    else
        bag->sort(&GuiMainItemSortMenu::compareByParameter);
    return true;
}

// --- cells ---

GuiMainItemSortMenuCell::GuiMainItemSortMenuCell() {
    GuiActionObject* made = util::createCommonParts(1308);
    root = made && made->asComponent() ? made->asComponent() : nullptr;
    // A part that is no component has no other owner at this point, so it is deleted here.
    if (made && !root) delete made;
    // A missing part gives a plain component and the unmirrored label position.
    const bool mirrored = root && root->partsId != 1308;
    if (!root) root = new GuiComponent();
    // The mirrored part is flipped in x, so the label inside it is flipped once more to read
    // normally. Its x is counted from the other side as well: 1280 - 1069 = 211.
    if (mirrored) root->scaleX = -1.0f;
    appendChild(root);
    label = new GuiTextLabel();
    label->textOptions &= ~0x10u;
    label->position = mirrored ? Vector{211.0f, 4.0f, 0.0f, 1.0f} : Vector{1069.0f, 4.0f, 0.0f, 1.0f};
    if (mirrored) label->scaleX = -1.0f;
    label->alignmentKind = 1;
    label->boxWidth = 198;
    label->boxHeight = 18;
    util::setLabelColours(label, 0xFFFFFFFFu, 0xFFFFFFFFu);
    GuiManager* manager = getGuiManager();
    if (manager && manager->isLargeFont()) label->textOptions |= GuiPrimitiveText::kDrawSwitch;
    // The part's own label gives its actions to the new one and goes.
    GuiActionObject* last = root->getLastChild();
    // The actions are copied while the old label still exists, and it is detached before the
    // delete so that root keeps no pointer to it. If the last child is no label, the new one is
    // simply added.
    if (auto* old = util::asLabel(last)) {
        GuiActionObject::copyActions(label, old);
        old->detach();
        delete old;
    }
    root->appendChild(label);
}

// Scales the row in height alone. The sign of the x scale is kept, because a mirrored root stands
// at -1 and would turn round if it were set to 1.
void GuiMainItemSortMenuCell::setRowScale(float s) {
    root->scaleX = root->scaleX < 0.0f ? -1.0f : 1.0f;
    root->scaleY = s;
    root->flags |= kObjectDirty;
    label->scaleY = 1.0f;
    label->flags |= kObjectDirty;
}

// The pivot is the line that stays in place while the height changes: 0 is the top edge, 28 the
// bottom edge of a row of kRowHeight, and 14 its middle.
void GuiMainItemSortMenuCell::setScaleOrigin(std::int32_t kind) {
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    root->scalePivotY = label->scalePivotY = y;
}

// --- the menu ---

std::uint32_t GuiMainItemSortMenuImpl::getCount() const { return std::uint32_t(gKeyCount); }

// The component must be a cell made by createCell, as the cast is not checked.
void GuiMainItemSortMenuImpl::refreshCell(GuiComponent* component, std::uint32_t row) {
    auto* c = static_cast<GuiMainItemSortMenuCell*>(component);
    if (row >= std::uint32_t(gKeyCount)) {
        c->setHidden(true);
        return;
    }
    c->text.set(GuiMainItemSortMenu::keyText(gKeys[row]));
    // The label points into the cell's own string, so the pointer is taken again after each set.
    c->label->textId = c->text.text();
    c->label->flags |= kObjectDirty;
    // The cell may have been hidden by an earlier refresh with fewer keys.
    c->setHidden(false);
}

GuiMainItemSortMenu::GuiMainItemSortMenu(std::int32_t category, std::int32_t subKind) : GuiProduct("#ItemSortMenu") {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning, true);
    auto* root = new GuiComponent();
    if (GuiActionObject* title = util::createCommonTextPart740("$f_ite_mtxt_05")) {
        title->position = Vector{420.0f, 312.0f, 0.0f, 1.0f};
        title->flags |= kObjectDirty;
        root->appendChild(title);
    }
    if (GuiActionObject* frame = util::createCommonFrame(Vector{-848.0f, 336.0f, 0.0f, 1.0f})) root->appendChild(frame);
    if (GuiActionObject* window = util::createCommonWindow("$f_ite_mtxt_06", Vector{133.0f, 338.0f, 0.0f, 1.0f}, 1))
        root->appendChild(window);
    // The shared state has to be filled before the list is made and refreshed, because getCount
    // and refreshCell take the rows from it.
    gSortCategory = category;
    gSortSubKind = subKind;
    gKeyCount = keysFor(category, subKind, gKeys);
    list_ = new ListBox();
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->refreshCells();
    list_->position = Vector{-848.0f, 352.0f, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    setRoot(root);
    adoptRootTree();
    // Set before close so that the override leaves the HP window alone: nothing has been saved
    // from it yet.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

GuiMainItemSortMenu::~GuiMainItemSortMenu() = default;

std::int32_t GuiMainItemSortMenu::keyCount() const { return gKeyCount; }

// Gives 0, which is no key, for a row outside the list.
std::uint32_t GuiMainItemSortMenu::key(std::int32_t row) const {
    return row >= 0 && row < gKeyCount ? gKeys[row] : 0;
}

void GuiMainItemSortMenu::updateHelp() {
    char help[32];
    // The help message is named after the row text with an h added: key 1 has "$f_ite_06" and its
    // help is "$f_ite_06h".
    std::snprintf(help, sizeof help, "%sh", keyText(key(cursor())));
    helpText_.set(help);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help, nullptr, false);
}

// Returns false at the edge of the list, without sound or a new help text. The help is updated
// after the move because it reads the cursor.
bool GuiMainItemSortMenu::selectPreviousKey() {
    if (!list_->moveCursorUp(false)) return false;
    updateHelp();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
    return true;
}

bool GuiMainItemSortMenu::selectNextKey() {
    if (gKeyCount <= 1 || !list_->moveCursorDown(false)) return false;
    updateHelp();
    if (GuiManager* manager = getGuiManager()) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
    return true;
}

void GuiMainItemSortMenu::execute() {
    sortBag(gSortCategory, key(cursor()));
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    manager->playSE(kSortSound);
    if (auto* menu = dynamic_cast<GuiMainMenu*>(manager->getMainMenu())) menu->playDecideEffectAtCursor();
}

// The HP window's mode is read before it is changed, so that close can put it back.
void GuiMainItemSortMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    GuiManager* manager = getGuiManager();
    if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr) {
        savedHpWindowMode_ = hp->getDisplayMode();
        hp->setDisplayMode(1);
    }
}

void GuiMainItemSortMenu::close(bool immediate) {
    if (stateByte() != kCreatedClosed) {
        GuiManager* manager = getGuiManager();
        if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr)
            hp->setDisplayMode(savedHpWindowMode_);
    }
    GuiProduct::close(immediate);
}

// The highlight is set before the cells are refreshed, so they are rebuilt in the highlighted
// state.
void GuiMainItemSortMenu::activate() {
    list_->highlight = true;
    updateHelp();
    GuiProduct::activate();
    list_->refreshCells();
}

void GuiMainItemSortMenu::deactivate() {
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainItemSortMenu::getCursorRect(Vector* out) {
    if (gKeyCount == 0) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    list_->getCursorPosition(*out);
}

void GuiMainItemSortMenu::update(float ms) {
    GuiProduct::update(ms);
    // On becoming active the sort menu's input goes to its SortMenuInfo.
    onStateChanged(&seenState_, sortListener_);
    // Remembered after the call, so that the next update compares against the state just handled.
    seenState_ = stateByte();
}

}  // namespace vireo::gui
