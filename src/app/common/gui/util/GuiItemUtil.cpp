/*
 * Gathers the item rules that menus and shops share: upgrade costs and refunds, sort orders, shop
 * currency, bag counts, ability costs and monster book states. The cost records are filled from an
 * item or piece and then checked or refunded. The comparisons return a negative number, 0 or a
 * positive one and are layered: order number or display text first, then names or ids to settle
 * ties. Most functions take the party's bags and managers afresh on each call and answer with a
 * neutral value when these are absent.
 */
#include <app/common/gui/util/GuiItemUtil.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/AbilityText.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {

void AbilityEntryRecord::clear() {
    std::memset(data, 0, sizeof data);
    // Zeroing alone would leave 0 here, which could pass for an id.
    id = -1;
    words[0] = words[1] = words[2] = 0;
}

// Starts from a default record, so nothing of an earlier item remains, and a null item leaves it
// at that. Composing costs only money; ranking up also takes one material, kept in slot 0.
void UpgradeRequirement::fill(const db::AbilityItem* item, bool upgrade) {
    *this = UpgradeRequirement{};
    if (item == nullptr) return;
    if (!upgrade) {
        price = item->getComposePrice();
        return;
    }
    price = item->getRankupPrice();
    names[0] = item->getRankupItemName(false);
    // An empty name always goes with a count of 0, the pair that refund skips.
    counts[0] = names[0].isEmpty() ? 0 : item->getRankupItemCount(false);
}

// The reverse of paying what fill worked out. Since fill records no material for composing, the
// one item given back in that case is named here.
void UpgradeRequirement::refund(bool upgrade) const {
    if (price != 0) db::addDovin(price);
    if (!upgrade) {
        const FixedName fresh = FixedName::fromText("at010_00_00");
        db::addItem(&fresh, 1, 0);
        return;
    }
    for (std::int32_t i = 0; i < 3; ++i)
        if (!names[i].isEmpty() && counts[i] > 0) db::addItem(&names[i], counts[i], 0);
}

// Finds the next upgrade: the first position, in index order, that has a value slot, steps left
// and a material with a count above 0. If none qualifies, position keeps its default, which
// isEquipmentAtMaximum tests as negative.
void EquipmentUpgradeCost::fill(const db::EquipmentUpgrade* instance) {
    *this = EquipmentUpgradeCost{};
    if (instance == nullptr || !instance->isUpgradable()) return;
    for (std::int32_t p = 0; p < db::EquipmentUpgrade::kPositions; ++p) {
        if (instance->valueSlot(p) < 0 || instance->getStepsDone(p) >= instance->getSteps(p)) continue;
        // Ranks above 2 go on using the last material stage: rank 4 reads stage 2.
        const std::int32_t stage = std::min(instance->getCurrentRank(p), 2);
        const FixedName material = instance->getMaterial(p, stage);
        const std::int32_t count = instance->getMaterialCount(p, stage);
        if (material.isEmpty() || count <= 0) continue;
        position = p;
        price = instance->getMaterialPrice(p, stage);
        names[0] = material;
        counts[0] = count;
        return;
    }
}

namespace util {

// Gives -1 for no piece and 3 for one that can't be upgraded, otherwise the answer of
// checkCustomPurchase. It doesn't tell whether the piece is at its maximum; isEquipmentAtMaximum
// does.
std::int32_t checkEquipmentUpgrade(const db::EquipmentUpgrade* instance) {
    if (instance == nullptr) return -1;
    if (!instance->isUpgradable()) return 3;
    EquipmentUpgradeCost cost;
    cost.fill(instance);
    return checkCustomPurchase(cost);
}

// 0 when affordable, 1 when money is short, 2 when a material is short. Money is tested first, so
// 1 wins when both are lacking.
std::int32_t checkCustomPurchase(const EquipmentUpgradeCost& cost) {
    if (db::getDovin() < cost.price) return 1;
    for (std::int32_t i = 0; i < 3; ++i) {
        // The first empty name ends the list, so materials must be packed from slot 0 without
        // gaps.
        if (cost.names[i].isEmpty()) break;
        if (db::ItemRef(cost.names[i]).getBagCount() < cost.counts[i]) return 2;
    }
    return 0;
}

// A piece is at its maximum either by its upgrade count or because no position has a payable step
// left. A null or non-upgradable piece counts as such too, so callers offer no upgrade for it.
bool isEquipmentAtMaximum(const db::EquipmentUpgrade* instance) {
    if (instance == nullptr || !instance->isUpgradable()) return true;
    if (instance->upgradeCount >= instance->getUpgradeLimit()) return true;
    EquipmentUpgradeCost cost;
    cost.fill(instance);
    return cost.position < 0;
}

bool isEquipmentAtZero(const db::EquipmentUpgrade* instance) {
    return instance == nullptr || instance->getUpgradeCountShown() <= 0;
}

namespace {

constexpr std::int32_t kFrench = 5;
constexpr std::int32_t kGpShop = 4;
constexpr std::int32_t kBattleItems = 0;

// Null without a party or for a kind outside the bag categories; callers must test it.
db::ItemBag* partyBag(std::int32_t kind) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (party == nullptr || kind < 0 || kind >= db::kItemBagCategories) return nullptr;
    return party->itemBags().bag(kind);
}

bool isGpShop() {
    const GuiManager* manager = getGuiManager();
    return manager != nullptr && manager->getShopKind() == kGpShop;
}

}  // namespace

// The high parts decide, and the low parts matter only when those are equal.
std::int32_t compareNames(const FixedName& a, const FixedName& b) {
    const FixedName::SortKey ka = FixedName::toSortKey(a), kb = FixedName::toSortKey(b);
    if (ka.high != kb.high) return ka.high < kb.high ? -1 : 1;
    if (ka.low != kb.low) return ka.low < kb.low ? -1 : 1;
    return 0;
}

std::int32_t compareByOrder(const FixedName& a, const FixedName& b) {
    // One past the largest 16-bit number: items without a record follow every other.
    constexpr std::int32_t kNoRecord = 0x10000;
    const auto order = [](const FixedName& name) {
        const db::ItemInfo info(name);
        return info.record() != nullptr ? std::int32_t(info.getSortCategory()) : kNoRecord;
    };
    // Names that share an order number, or that both lack a record, are told apart by
    // compareNames, so 0 is left for names with equal sort keys.
    const std::int32_t oa = order(a), ob = order(b);
    if (oa != ob) return oa < ob ? -1 : 1;
    return compareNames(a, b);
}

std::int32_t compareEntriesByOrder(const db::ItemBagEntry& a, const db::ItemBagEntry& b) {
    return compareByOrder(a.name, b.name);
}

namespace {

constexpr std::int32_t kJapanese = 0;
constexpr std::size_t kSortTextBytes = 128;

// In Japanese the kana order number decides first, and equal numbers fall through to the texts. In
// other languages the texts alone decide, through keys from makeSortKey. Keys that agree over all
// 128 bytes count as equal.
std::int32_t compareDisplayTexts(const db::ItemRef& a, const db::ItemRef& b) {
    if (currentTextLanguage() == kJapanese) {
        // One past the largest 16-bit number: items without a record follow every other.
        const auto kana = [](const db::ItemRef& item) {
            return item.itemRecord() != nullptr ? std::int32_t(db::ItemRow(item.itemRecord()).getKanaOrder())
                                                : 0x10000;
        };
        const std::int32_t ka = kana(a), kb = kana(b);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    char ta[kSortTextBytes] = {}, tb[kSortTextBytes] = {};
    a.getDisplayName(ta, std::int32_t(sizeof ta));
    b.getDisplayName(tb, std::int32_t(sizeof tb));
    char ka[kSortTextBytes] = {}, kb[kSortTextBytes] = {};
    makeSortKey(ka, sizeof ka, ta);
    makeSortKey(kb, sizeof kb, tb);
    for (std::size_t i = 0; i < kSortTextBytes; ++i) {
        // Compared unsigned, so that bytes of 0x80 and above follow ASCII; as signed characters
        // they could be negative and come before it.
        const auto ca = std::uint8_t(ka[i]), cb = std::uint8_t(kb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
    }
    return 0;
}

// The piece's item name, the empty name for a name that is no piece.
FixedName pieceName(const db::ItemRef& item) {
    return item.getEquipmentId() != -1 ? item.getResolvedName() : FixedName{};
}

// The last tie-break among pieces, which gives two copies of the same item a fixed order.
std::int32_t compareEquipmentIds(const db::ItemRef& a, const db::ItemRef& b) {
    const std::int32_t ia = a.getEquipmentId(), ib = b.getEquipmentId();
    return ia == ib ? 0 : ia < ib ? -1 : 1;
}

// Null for the none id or without a manager, which sends compareAbilityItems to its comparison by
// id.
const db::AbilityItem* ownedAbilityItem(std::int32_t id) {
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    if (abilities == nullptr || id == db::AbilityId::kNone) return nullptr;
    return abilities->getItem(db::AbilityId(id));
}

std::int32_t abilityIdOf(const FixedName& name) { return db::AbilityId::fromName(name).value(); }

}  // namespace

void checkTrophyMoney() {
    constexpr std::int64_t kSpentMilestone = 99999;
    // Reports from 100000 on. No memory of an earlier report is kept here, so each call past that
    // point tells again.
    if (std::int64_t(db::getDovinSpent()) > kSpentMilestone) db::tellTrophyProgress(-1);
}

bool getMountTalkLeaderState() {
    FixedName name{};
    db::getPartyLeaderName(&name);
    // The terminator is compared as well, so a longer name that merely begins with these letters
    // doesn't match.
    return std::strncmp(name.chars, "boss", FixedName::kSize) == 0;
}

std::int32_t compareByDisplayName(const FixedName& a, const FixedName& b) {
    return compareDisplayTexts(db::ItemRef(a), db::ItemRef(b));
}

std::int32_t compareEquipmentByOrder(const FixedName& a, const FixedName& b) {
    const db::ItemRef ra(a), rb(b);
    // Both names are first resolved to the piece's item name, so copies of one item tie here and
    // their equipment ids decide. Names that are no pieces become the empty name.
    const std::int32_t c = compareByOrder(pieceName(ra), pieceName(rb));
    return c != 0 ? c : compareEquipmentIds(ra, rb);
}

std::int32_t compareEquipmentByDisplayName(const FixedName& a, const FixedName& b) {
    const db::ItemRef ra(a), rb(b);
    const std::int32_t c = compareDisplayTexts(db::ItemRef(pieceName(ra)), db::ItemRef(pieceName(rb)));
    return c != 0 ? c : compareEquipmentIds(ra, rb);
}

// Orders two ability items by grade, bonus, readiness to level up, level and power, in that order;
// each rule counts only when all before it tie. These rules need both items to be owned. If either
// is missing, or everything ties, the ids decide.
std::int32_t compareAbilityItems(std::int32_t a, std::int32_t b) {
    const db::AbilityItem* ia = ownedAbilityItem(a);
    const db::AbilityItem* ib = ownedAbilityItem(b);
    if (ia != nullptr && ib != nullptr) {
        // Each rule puts the item that has it (the larger value) first.
        const auto decide = [](std::int32_t va, std::int32_t vb) { return va == vb ? 0 : va > vb ? -1 : 1; };
        // A larger value gives -1 and so comes first: grades 3 and 2 give -1, which puts a before
        // b.
        const auto traited = [](const db::AbilityItem* item) {
            return !item->isPlaceholder() && !item->getBonusName().isEmpty() ? 1 : 0;
        };
        if (std::int32_t c = decide(ia->getGrade(), ib->getGrade())) return c;
        if (std::int32_t c = decide(traited(ia), traited(ib))) return c;
        if (std::int32_t c = decide(ia->isReadyToLevelUp() ? 1 : 0, ib->isReadyToLevelUp() ? 1 : 0)) return c;
        // The minus turns this one rule round: the lower level comes first.
        if (std::int32_t c = -decide(ia->getLevel(), ib->getLevel())) return c;
        if (std::int32_t c = decide(ia->getPower(), ib->getPower())) return c;
    }
    // Only the sign has meaning here; unlike the results above, the value isn't limited to -1 and
    // 1.
    return a - b;
}

std::int32_t compareAbilitiesByOrder(const FixedName& a, const FixedName& b) {
    // Items of the same ability tie on the resolved name, and their own grade, level and power
    // then order them.
    const std::int32_t c = compareByOrder(db::ItemRef(5, a).getResolvedName(), db::ItemRef(5, b).getResolvedName());
    return c != 0 ? c : compareAbilityItems(abilityIdOf(a), abilityIdOf(b));
}

std::int32_t compareAbilitiesByDisplayName(const FixedName& a, const FixedName& b) {
    const std::int32_t c = compareDisplayTexts(db::ItemRef(5, a), db::ItemRef(5, b));
    return c != 0 ? c : compareAbilityItems(abilityIdOf(a), abilityIdOf(b));
}

// Styles from 3 up have no colour of their own and get white, as does a negative number.
StyleColor getStyleColor(std::int32_t style) {
    switch (style) {
        case 0: return {1.0f, 0.5f, 0.5f, 1.0f};
        case 1: return {1.0f, 1.0f, 0.0f, 1.0f};
        case 2: return {0.5f, 0.5f, 1.0f, 1.0f};
        default: return {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

// Returns a new panel that the caller takes over. The list pointer handed back refers to a child
// of that panel, so it must not outlive it; pass null when it isn't wanted.
GuiComponent* createStyleChoiceList(GuiMainMenuFrameList** list) {
    // Where the pieces stand: the frame list's rows are drawn from its row part's own place.
    constexpr float kCaptionX = 80.0f, kCaptionY = 218.0f, kWindowX = 96.0f, kWindowY = 243.0f;
    // The result is -960: the x is taken relative to the row part's own place, not to the screen.
    constexpr float kListX = 80.0f - 1040.0f, kListY = 262.0f, kListWidth = 312.0f;
    auto* panel = new GuiComponent();
    if (GuiActionObject* caption = createCommonTextPart755("$f_sho_mtxt_29")) {
        caption->position = Varn::Kiva::Engine::Math::Vector(kCaptionX, kCaptionY, 0.0f, 1.0f);
        caption->flags |= kObjectDirty;
        panel->appendChild(caption);
    }
    panel->appendChild(createCommonWindow("$f_sho_mtxt_30", Varn::Kiva::Engine::Math::Vector(kWindowX, kWindowY, 0.0f, 1.0f), 0));
    auto* rows = new GuiMainMenuFrameList(1);
    rows->setWidth(kListWidth);
    rows->position = Varn::Kiva::Engine::Math::Vector(kListX, kListY, 0.0f, 1.0f);
    rows->flags |= kObjectDirty;
    panel->appendChild(rows);
    const std::int32_t styles = db::isMenuUnlocked(23) ? 9 : 3;
    for (std::int32_t s = 0; s < styles; ++s) {
        // A style without a piece in slot 0 gets no row, so row numbers and style numbers can
        // drift apart. If style 1 is missing, style 2 stands in row 1. The style is therefore
        // passed to addItem as well, and the returned row is used to find the frame.
        if (db::getStyleEquipmentId(s, 0) < 0) continue;
        char name[66] = {};
        db::getStyleTextQuoted(s, name, sizeof name);
        const std::int32_t row = rows->addItem(name, s);
        if (GuiActionObject* mark = GuiActionObject::findById(rows->itemFrame(row), kStyleRowColourPart)) {
            const StyleColor c = getStyleColor(s);
            const float rgba[4] = {c.r, c.g, c.b, c.a};
            mark->setColor(rgba);
        }
    }
    rows->setCursor(0);
    if (list != nullptr) *list = rows;
    return panel;
}

// Kind 1 gives icon 25, kind 2 gives 26; kind 0 has no icon.
std::int32_t categoryIconIndex(std::int32_t kind) { return kind != 0 ? kind + 24 : -1; }

std::int32_t toEquipKind(std::int32_t kind) { return kind >= 1 && kind <= 4 ? kind : 0; }

std::int32_t toSlotKind(std::int32_t kind) {
    switch (kind) {
        case 7: return 3;
        case 8: return 0;
        case 9: return 1;
        default: return 2;
    }
}

bool hasRkPrefix(const FixedName& name) { return name.chars[0] == 'r' && name.chars[1] == 'k'; }

// For 0 the answer is true in every language except French. For 1 it is false, and for any other
// value true, whatever the language.
bool isFrenchRule(std::int32_t a) {
    if (a == 0) return main::getLanguage() != kFrench;
    return a != 1;
}

FixedName defaultItemName() { return FixedName::fromText("it_potion"); }
FixedName defaultAbilityName() { return FixedName::fromText("at010_00"); }
FixedName defaultAbilityItemName() { return FixedName::fromText("at010_00_00"); }

void appendEquipButtonGuide(GuiTextBuffer* buffer, std::int32_t kind) {
    if (buffer == nullptr) return;
    // The same five categories that the item detail accepts, so the guide appears just where a
    // detail text can exist.
    switch (kind) {
        case 1:
        case 2:
        case 5:
        case 8:
        case 9: buffer->append("$f_obs_but_12"); break;
        default: break;
    }
}

const char* getShopCurrencyLabel() { return isGpShop() ? "$f_mtxt_15" : "$f_sho_def_04"; }

const char* getShopCurrencyTitle() { return isGpShop() ? "$f_sho_mtxt_10" : "$f_sho_mtxt_01"; }

// Adds the three column titles to root and returns two of them; the price title is only appended.
// A null root gives back the default record with nothing built.
ShopColumnTitles appendShopColumnTitles(GuiActionObject* root) {
    ShopColumnTitles titles;
    if (root == nullptr) return titles;
    using Vector = Varn::Kiva::Engine::Math::Vector;
    // This helper is given root itself, while the two plain windows below have to be appended by
    // hand.
    titles.goods = createCommonFramedWindow(root, "$f_sho_mtxt_00", Vector(641.0f, 114.0f, 0.0f, 1.0f),
                                            Vector(640.0f, 112.0f, 0.0f, 1.0f), 1);
    const Vector priceAt(kShopPriceTitleX, 114.0f, 0.0f, 1.0f);
    if (GuiActionObject* price = createCommonWindow(getShopCurrencyTitle(), priceAt, 0))
        root->appendChild(price);
    // The assignment inside the condition is intended: held is stored and tested in one go, and a
    // null is not appended.
    if ((titles.held = createCommonWindow("$f_sho_mtxt_02", Vector(kShopHeldTitleX, 114.0f, 0.0f, 1.0f), 0)))
        root->appendChild(titles.held);
    return titles;
}

// Must choose by the same test as the currency label and title, or an amount would stand under the
// other currency's name.
std::int32_t getShopFunds() { return isGpShop() ? api::getGpUnits() : db::getDovin(); }

// Empty entries in the overflow range count as free too. Without a bag the answer is 0, which
// looks the same as a full one.
std::int32_t countFreeBagSlots(std::int32_t kind) {
    const db::ItemBag* bag = partyBag(kind);
    if (bag == nullptr) return 0;
    std::int32_t free = 0;
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i)
        if (bag->getEntry(i).name.isEmpty()) ++free;
    return free;
}

std::int32_t countFilledBagEntries(std::int32_t kind) {
    const db::ItemBag* bag = partyBag(kind);
    if (bag == nullptr) return 0;
    // The overflow range is walked only when the category has overflow items; otherwise the count
    // stops at the regular size.
    const std::int32_t n = db::hasOverflowItems(kind) ? bag->getSizeWithOver() : bag->getSize();
    std::int32_t filled = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!bag->getEntry(i).name.isEmpty()) ++filled;
    return filled;
}

// Out names the potion only if it was already in the bag when called. When the call has to place
// one, out stays empty.
void ensureBattleItemPotion(FixedName* out) {
    if (out == nullptr) return;
    FixedName::clear(*out);
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = partyBag(kBattleItems);
    if (bag == nullptr) return;
    const FixedName potion = defaultItemName();
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        if (FixedName::compare(bag->getEntry(i).name, potion) == 0) {
            *out = potion;
            return;
        }
    }
    // party needs no test of its own: partyBag gives null without it, and that case has already
    // returned.
    db::ItemBagSet& bags = party->itemBags();
    // Only an entry inside the bag gives up a count; the potion then fills entry 0 only if
    // that emptied it.
    if (!bag->getEntry(0).name.isEmpty() && bag->getSize() > 0) bags.popAt(kBattleItems, 0, 1);
    bags.setEntryIfEmpty(kBattleItems, 0, potion, 1);
}

std::int32_t countOtherCopies(const db::AbilityItem* item) {
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    const db::ItemBag* bag = partyBag(5);
    if (item == nullptr || abilities == nullptr || bag == nullptr) return 0;
    const FixedName ability = item->getName();
    const std::int32_t grade = item->getGrade();
    std::int32_t copies = 0;
    // Entries beyond the ability stock's end are left out even if the bag is longer.
    const std::int32_t n = std::min(bag->getSizeWithOver(), db::kAbilityStockEnd);
    for (std::int32_t i = 0; i < n; ++i) {
        const db::AbilityItem* other = abilities->getItem(db::AbilityId::fromName(bag->getEntry(i).name));
        // The item itself is recognised by its address, so callers must pass the manager's own
        // pointer; a copy of it would be counted as one more.
        if (other == nullptr || other == item || other->isEmpty()) continue;
        if (other->getGrade() == grade && FixedName::compare(other->getName(), ability) == 0) ++copies;
    }
    return copies;
}

// Negative results are markers, not amounts: -3 for a linked ability, -1 for one that takes the
// whole gauge. Both return before the adjustment, which would otherwise turn them into ordinary
// costs.
std::int32_t getAbilityCost(const db::BattleAbilityInfo& ability, const FixedName& abilityItem) {
    constexpr std::int32_t kLinked = -3, kWholeGauge = -1, kLeast = 5, kUseClassLinked = 7;
    if (ability.isKind15To21() || ability.getUseClass() == kUseClassLinked) return kLinked;
    const std::int32_t cost = ability.getQvtCount(kWholeGauge);
    if (cost == kWholeGauge || abilityItem.isEmpty()) return cost;
    std::int32_t adjust = 0;
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    const db::AbilityItem* item = abilities != nullptr ? abilities->getItem(db::AbilityId::fromName(abilityItem)) : nullptr;
    if (item != nullptr && !item->isEmpty()) adjust = item->getCostAdjust();
    // A cost of 6 with an adjustment of -4 gives 2 and is raised to 5. The floor applies whenever
    // an item name was given, even if no such item is found; with an empty name the plain cost is
    // returned above.
    return std::max(cost + adjust, kLeast);
}

namespace {
using MonsterBook = db::DatasheetRef<ds::schema::kMonsterBookFields>;
constexpr std::size_t kBookEntryField = db::fieldIndex(ds::schema::kMonsterBookFields, "sOriginalSpec");
}  // namespace

// Three steps: no book row gives the empty name, a row that names its entry gives that name, and
// otherwise the entry is derived from the character's own name. An unreadable sheet is treated
// like a row without an entry.
FixedName getBookEntryName(const FixedName& chara) {
    const std::uint8_t* row = chara.isEmpty() ? nullptr : db::findMonsterBookRow(&chara);
    if (row == nullptr) return FixedName{};
    const MonsterBook book("r_monsbk");
    const FixedName entry = book.ok() ? book.text(row, kBookEntryField) : FixedName{};
    if (!entry.isEmpty()) return entry;
    // Names that begin with w have no derived entry. Others only change their first letter, so
    // m001 would become k001.
    if (chara.chars[0] == 'w') return FixedName{};
    FixedName renamed = chara;
    renamed.chars[0] = 'k';
    return renamed;
}

// 0 for a row that can't be shown, 1 for a battle character not yet analysed, 2 for an analysed
// one. Callers can treat any non-zero value as a valid entry.
std::int32_t getBookState(const std::uint8_t* bookRow) {
    const MonsterBook book("r_monsbk");
    if (!book.ok() || db::isMonsterBookRowRetired(bookRow)) return 0;
    const FixedName entry = book.text(bookRow, kBookEntryField);
    // Asked quietly: an entry that is no battle character is an answer here, not a fault.
    if (entry.isEmpty() || db::findResidentRow(db::kSheetBattleCharaSpec, entry) == nullptr) return 0;
    return db::isAnalysed(&entry) ? 2 : 1;
}

namespace {
constexpr std::int32_t kItemKindCount = 10;
// The first index is the table and the second the item kind, so each row needs its ten texts in
// kind order.
constexpr const char* kKindTexts[3][kItemKindCount] = {
    {"$f_sho_mtxt_22", "$f_equ_mtxt_04", "$f_equ_mtxt_06", "$f_ite_mtxt_10", "$f_ite_mtxt_08", "$f_equ_mtxt_27",
     "$f_equ_mtxt_26", "$f_ite_mtxt_09", "$f_equ_mtxt_24", "$f_equ_mtxt_25"},
    {"$f_equ_mtxt_XX", "$f_equ_mtxt_05", "$f_equ_mtxt_07", "$f_equ_mtxt_XX", "$f_equ_mtxt_XX", "$f_equ_mtxt_47",
     "$f_equ_mtxt_46", "$f_equ_mtxt_XX", "$f_equ_mtxt_45", "$f_equ_mtxt_48"},
    {"$f_sho_mtxt_22", "$f_equ_mtxt_44", "$f_equ_mtxt_06", "$f_ite_mtxt_10", "$f_sho_mtxt_22", "$f_equ_mtxt_44",
     "$f_equ_mtxt_27", "$f_ite_mtxt_01", "$f_ite_mtxt_01", "$f_equ_mtxt_44"},
};

// Only the kind is checked against its range; table must be 0 to 2, as the three callers below
// pass it.
const char* kindText(std::int32_t table, std::int32_t kind, const char* other) {
    return kind >= 0 && kind < kItemKindCount ? kKindTexts[table][kind] : other;
}
}  // namespace

const char* getItemKindTextId(std::int32_t kind) { return kindText(0, kind, ""); }
const char* getItemKindTextId2(std::int32_t kind) { return kindText(1, kind, ""); }
const char* getItemKindTextId3(std::int32_t kind) { return kindText(2, kind, "$f_ite_mtxt_01"); }

std::int32_t getAutoAbilityName(char* out, std::int32_t size, std::int32_t equipmentId,
                                const std::uint8_t* weaponRecord, std::int32_t index) {
    using Wp = db::SheetReader<ds::schema::kItemWpFields, db::kSheetItemWeapon>;
    if (out == nullptr || size <= 0) return 0;
    // Emptied before any further test, so the failures below leave a valid empty string.
    out[0] = '\0';
    if (index < 0 || index > 1) return 0;
    const std::uint8_t* record = weaponRecord;
    // An equipment id takes precedence over the passed record. If the piece isn't found, the
    // record becomes null and the result is 0, without falling back to weaponRecord.
    if (equipmentId != -1) {
        db::DatabaseEquipmentManager* pieces = db::DatabaseEquipmentManager::instance();
        const db::EquipmentEntry* entry = pieces != nullptr ? pieces->getEntry(equipmentId) : nullptr;
        record = entry != nullptr ? entry->equipRecord : nullptr;
    }
    if (record == nullptr) return 0;
    static constexpr std::size_t kFields[2] = {db::fieldIndex(ds::schema::kItemWpFields, "sAbility"),
                                               db::fieldIndex(ds::schema::kItemWpFields, "sAbility2")};
    // index was limited to 0 and 1 above, which keeps this lookup inside the two fields.
    const std::size_t field = kFields[index];
    db::AbilityText text;
    if (!text.assign(Wp::name(record, field))) return 0;
    return text.format(out, size);
}

}  // namespace util
}  // namespace vireo::gui
