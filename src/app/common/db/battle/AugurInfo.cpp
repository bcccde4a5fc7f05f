/*
 * Answers what the player knows about an enemy by keeping a 64-bit mask of revealed items beside a
 * bound chara spec that supplies the data. load binds the spec and seeds the mask through
 * getParameter; later reveals, hides and toggles touch the mask alone. findAugurInfoRecord keeps
 * one such object per enemy name in a fixed static table, which clearAugurInfoRecords empties for
 * reuse.
 */
#include <app/common/db/battle/AugurInfo.h>

#include <algorithm>

namespace vireo::db {
namespace {
bool itemInRange(std::int32_t item) {
    return item >= 0 && item < AugurInfo::kItemCount;
}
bool partInRange(std::int32_t index) {
    return index >= 0 && index < 5;
}
// Items no enemy shows.
constexpr std::uint64_t kNeverExists = [] {
    std::uint64_t mask = 0;
    // The 64-bit cast is needed because items reach 63, past the width of an int. Items 51..60
    // stay out of this mask, since getParameter decides those from the spec.
    for (int item : {0, 8, 9, 26, 29, 30, 36, 37, 38, 61, 62, 63}) mask |= std::uint64_t(1) << item;
    for (int item = 40; item <= 50; ++item) mask |= std::uint64_t(1) << item;
    return mask;
}();
bool neverExists(std::int32_t item) {
    return (kNeverExists >> item & 1u) != 0;
}
}  // namespace

bool AugurInfo::load(const FixedName& spec) {
    mask_ = 0;
    if (!spec_.assign(spec)) return false;
    // Items 51..55 are skipped, so an absent break value stays hidden, while an enemy without a
    // third part gets item 58 revealed.
    for (std::int32_t item = 0; item < kItemCount; ++item)
        if ((item < kFirstBreakItem || item >= kFirstPartItem) && !getParameter(item)) reveal(item);
    return true;
}

std::uint32_t AugurInfo::getWord(std::int32_t index) const {
    return index == 0 || index == 1 ? words_[index] : 0;
}

void AugurInfo::setWord(std::int32_t index, std::uint32_t value) {
    if (index == 0 || index == 1) words_[index] = value;
}

bool AugurInfo::isRevealed(std::int32_t item) const {
    return itemInRange(item) && (mask_ >> item & 1u) != 0;
}

void AugurInfo::setRevealed(std::int32_t item, bool value) {
    if (!itemInRange(item)) return;
    if (value)
        mask_ |= std::uint64_t(1) << item;
    else
        mask_ &= ~(std::uint64_t(1) << item);
}

void AugurInfo::toggle(std::int32_t item) {
    if (itemInRange(item)) mask_ ^= std::uint64_t(1) << item;
}

bool AugurInfo::getParameter(std::int32_t item) const {
    if (!itemInRange(item) || neverExists(item)) return false;
    // Item 53 asks for break value 2; a 0 there means the item does not exist.
    if (item >= kFirstBreakItem && item < kFirstPartItem) return getBreakValue(item - kFirstBreakItem) != 0;
    if (item >= kFirstPartItem && item < kFirstPartItem + 5)
        return !getPartSpec(item - kFirstPartItem).isEmpty();
    return true;
}

FixedName AugurInfo::getNameText() const {
    return spec_.isBound() ? spec_.getNameStrResId() : FixedName{};
}

std::uint32_t AugurInfo::getMaxHp() const {
    return spec_.isBound() ? spec_.getMaxHp() : 0;
}

std::uint32_t AugurInfo::getLevelClass() const {
    return spec_.isBound() ? spec_.getRank() : 0;
}

std::int32_t AugurInfo::getStatusValue(std::int32_t index) const {
    return spec_.isBound() ? spec_.getParameter(index) : 0;
}

std::int32_t AugurInfo::getStatus(std::int32_t index) const {
    return spec_.isBound() ? spec_.getParameter(index) : 0;
}

std::int32_t AugurInfo::getResistance(std::int32_t element) const {
    if (!spec_.isBound() || element < 0 || element >= 8) return 0;
    // A resistance of 25 gives 75, 130 gives 0 and -50 gives 100.
    return std::clamp(100 - spec_.getElementResistance(element), 0, 100);
}

std::uint32_t AugurInfo::getBreakValue(std::int32_t index) const {
    return spec_.isBound() && partInRange(index) ? spec_.getBrkLimitVal(index) : 0;
}

FixedName AugurInfo::getPartSpec(std::int32_t index) const {
    return spec_.isBound() && partInRange(index) ? spec_.getPartCharSpecName(index) : FixedName{};
}

FixedName AugurInfo::getPartName(std::int32_t index) const {
    return getPartSpec(index);
}

void AugurInfo::getDrop(BattleCharaSpecDrop* out, std::int32_t index) const {
    *out = BattleCharaSpecDrop{};
    if (spec_.isBound() && partInRange(index)) spec_.getDrop(index, out);
}

namespace {
// names[i] belongs to records[i] for i below count. The arrays never move, so pointers handed out
// stay usable while the table fills.
struct AugurRecords {
    FixedName names[kAugurRecordCount]{};
    AugurInfo records[kAugurRecordCount];
    std::int32_t count = 0;
};
AugurRecords& augurRecords() {
    static AugurRecords r;
    return r;
}
}  // namespace

AugurInfo* findAugurInfoRecord(const FixedName& spec) {
    if (spec.isEmpty()) return nullptr;
    AugurRecords& r = augurRecords();
    for (std::int32_t i = 0; i < r.count; ++i)
        if (r.names[i] == spec) return &r.records[i];
    // The full check must come first, since records[count] does not exist once count reaches the
    // limit. A failed load leaves count alone, so the next new name reuses the slot.
    if (r.count >= kAugurRecordCount || !r.records[r.count].load(spec)) return nullptr;
    r.names[r.count] = spec;
    return &r.records[r.count++];
}

void clearAugurInfoRecords() {
    AugurRecords& r = augurRecords();
    for (std::int32_t i = 0; i < r.count; ++i) {
        r.names[i] = FixedName{};
        r.records[i].setMask(0);
        // load does not touch the words, so they are cleared here before the slot serves another
        // enemy.
        r.records[i].setWord(0, 0);
        r.records[i].setWord(1, 0);
    }
    r.count = 0;
}

std::int32_t augurItemKind(std::int32_t kind) {
    return kind + 10;
}

std::int32_t augurStatusCode(std::int32_t code) {
    // 21..35 become 19..33, 49 gives 34, 101 gives 35 and 103..105 give 37..39, so the nonzero
    // results never collide.
    if (code >= 21 && code <= 35) return code - 2;
    if (code == 49) return 34;
    if (code == 101 || (code >= 103 && code <= 105)) return code - 66;
    return 0;
}

}  // namespace vireo::db
