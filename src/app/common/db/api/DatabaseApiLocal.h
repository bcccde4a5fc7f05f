// Helpers the flat API's families share with the database's start-up; not for other modules.
#pragma once
#include <app/common/db/items/DatabaseAbilityItem.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

class DatabasePartyManager;
class DatabaseEquipmentManager;

// The linked equipment: the tutorial weapon and shield with the pieces that replace them, and
// the costumes whose base costume a new one takes the place of.
inline constexpr FixedName startWeaponId{"wea_ea08"};
inline constexpr FixedName startWeaponPairId{"wea_ea00"};
inline constexpr FixedName startShieldId{"shi_ea08"};
inline constexpr FixedName startShieldPairId{"shi_ea00"};
inline constexpr FixedName costumeBaBaseId{"cos_ba00"};
inline constexpr FixedName costumeBaId{"cos_ba08"};
inline constexpr FixedName costumeCaBaseId{"cos_ca00"};
inline constexpr FixedName costumeCaId{"cos_ca08"};
inline constexpr FixedName costumeJaBaseId{"cos_ja00"};
inline constexpr FixedName costumeJaId{"cos_ja08"};

// The base costume a costume replaces: "cos_ba00" for "cos_ba08", the same for "ca" and "ja";
// the empty name for every other id.
FixedName costumeBaseId(const FixedName& costume);

// A new piece of the equipment, its id's text form put into the bag of its kind; -1 when the
// name is no piece or the stock or the bag refuses it. A weapon or shield whose replacement
// partner is held takes the partner's entry and the styles' and members' slots instead.
// "wea_ea08" and "wea_ea00", "shi_ea08" and "shi_ea00" replace each other; empty for others.
FixedName replacementPartner(const FixedName& name);
std::int32_t addEquipmentPiece(DatabasePartyManager* m, DatabaseEquipmentManager* e, const FixedName& name);
// The first ability item of that item name in the ability bag that no style or member wears;
// none when there is no such item.
AbilityId findFreeAbilityItem(DatabasePartyManager* m, const FixedName& itemName);

}  // namespace vireo::db
