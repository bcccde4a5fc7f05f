// libFuzzer entry over auto-ability rows as the style tables receive them: the first byte is
// the list capacity of each table, then every 8 bytes are one row (a 9-bit kind as the sheet
// column holds it, two 16-bit arguments, a table index 0..3, a name letter). Every kind and
// column is then queried for every style, and every list item is read and re-armed.
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::battle;
    static const bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    BattleCharaStyleParam set;
    const std::int32_t capacity = std::int32_t(data[0] % 24) - 2;
    for (StyleAutoAbilityTable& t : set.styleTable) t.allocateList(capacity);
    set.sharedTable.allocateList(capacity);
    for (std::size_t at = 1; at + 8 <= size; at += 8) {
        const std::uint8_t* row = data + at;
        const std::int32_t kind = (row[0] | row[1] << 8) & 0x1ff;
        const std::int32_t arg0 = std::int16_t(row[2] | row[3] << 8);
        const std::int32_t arg1 = std::int16_t(row[4] | row[5] << 8);
        const char letters[2] = {char('a' + row[7] % 26), 0};
        const FixedName name = FixedName::fromText(letters);
        StyleAutoAbilityTable& table = row[6] % 4 == 3 ? set.sharedTable : set.styleTable[row[6] % 4];
        table.add(kind, arg0, arg1, name, name);
    }
    std::int32_t sum = 0;
    for (std::int32_t s = -1; s <= 3; ++s) {
        for (std::int32_t kind = -1; kind <= 512; ++kind) {
            sum += set.hasKind(kind, s) ? 1 : 0;
            sum += set.getCombinedValue(kind, 0, s) + set.getCombinedValue(kind, 1, s);
            sum += set.getStyleValue(kind, 0, s) + set.getSharedValue(kind, 1);
            sum += set.getStrongestText(kind, s).chars[0];
        }
        const std::int32_t count = set.getCombinedListCount(s);
        for (std::int32_t i = -1; i <= count; ++i)
            if (ListedAutoAbility* item = set.getCombinedListItem(s, i)) sum += item->kind();
        set.rearmKind(172, s);
        set.rearmKind(198, s);
    }
    return sum == 0x7fffffff ? 1 : 0;
}
