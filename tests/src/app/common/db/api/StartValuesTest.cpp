// The database's values from start-up against their listing: the linked equipment ids and
// their partners, the costume bases, the placeholder ability item's names, and the character
// set request and battle constants as a fresh process holds them.
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/chara/DatabaseResourceNames.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace vireo::db {
namespace {

FixedName n(const char* text) { return FixedName::fromText(text); }

TEST(DatabaseStartValues, LinkedEquipmentAndPlaceholderNamesAsListed) {
    const struct {
        const FixedName& id;
        const char* text;
    } listed[] = {{startWeaponId, "wea_ea08"},          {startWeaponPairId, "wea_ea00"},
                  {startShieldId, "shi_ea08"},          {startShieldPairId, "shi_ea00"},
                  {costumeBaBaseId, "cos_ba00"},        {costumeBaId, "cos_ba08"},
                  {costumeCaBaseId, "cos_ca00"},        {costumeCaId, "cos_ca08"},
                  {costumeJaBaseId, "cos_ja00"},        {costumeJaId, "cos_ja08"},
                  {placeholderAbilityItemId, "abi_zz99"}, {placeholderAbilityName, "mgddd_dd"}};
    for (const auto& l : listed) EXPECT_EQ(l.id, n(l.text)) << l.text;

    // Each id of a pair passes the other as its partner; any other id is added alone.
    const struct {
        const char* id;
        const char* partner;
    } partners[] = {{"wea_ea08", "wea_ea00"}, {"wea_ea00", "wea_ea08"}, {"shi_ea08", "shi_ea00"},
                    {"shi_ea00", "shi_ea08"}, {"wea_ea01", ""},         {"", ""}};
    for (const auto& p : partners) EXPECT_EQ(replacementPartner(n(p.id)), n(p.partner)) << p.id;

    const struct {
        const char* costume;
        const char* base;
    } bases[] = {{"cos_ba08", "cos_ba00"}, {"cos_ca08", "cos_ca00"}, {"cos_ja08", "cos_ja00"},
                 {"cos_ba00", ""},         {"cos_ja00", ""},         {"cos_da08", ""}, {"", ""}};
    for (const auto& b : bases) EXPECT_EQ(costumeBaseId(n(b.costume)), n(b.base)) << b.costume;
}

// Checked in a process of their own, before anything could have asked for a character set or
// loaded the battle constants.
bool freshRequestIsEmptyAndConstantsZero() {
    FixedName request = n("untouched");
    if (takePendingCharaSetOverride(&request)) return false;
    const BattleConstantsCache& cache = battleConstantsCache();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&cache);
    for (std::size_t i = 0; i < sizeof cache; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(DatabaseStartValuesDeathTest, NoCharacterSetRequestAndZeroConstantsFromStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(freshRequestIsEmptyAndConstantsZero() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vireo::db
