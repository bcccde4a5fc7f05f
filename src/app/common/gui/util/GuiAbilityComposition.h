// The ability shop's rules: what a synthesis (two copies of one ability at one level fused,
// the second consumed) or a level-up (one ability whose points reached its level's threshold
// raised a level for a price and a material) costs, whether the party can afford it, and the
// composition itself over the database. GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {
class AbilityItem;
}

namespace vireo::gui {

struct UpgradeRequirement;

namespace util {

// The shop's error codes; 0 when the composition can go ahead.
enum CompositionCheck : std::int32_t {
    kCompositionNoRecord = -1,
    kCompositionOk = 0,
    kCompositionNoMoney = 1,
    kCompositionNoMaterial = 2,
    kCompositionMaxLevel = 3,
    kCompositionNoCopy = 4,
    kCompositionNotReady = 5,
};
constexpr std::int32_t kLevelUpLimit = 5;
inline constexpr FixedName kTutorialAbility{"at010_00"};
inline constexpr FixedName kTutorialAbilityItem{"at010_00_00"};

// The ability item of an id, null for none, an id outside the slots or an empty slot.
db::AbilityItem* findAbilityItem(std::int32_t id);
// The composition's check; cost (may be null) is filled (its fill) once the level tests pass.
std::int32_t checkAbilityComposition(const db::AbilityItem* item, bool levelUp, UpgradeRequirement* cost);
// Runs the check again and, only when it passes, composes: the price is paid, a level-up takes
// its materials and raises the first ability, a synthesis fuses the second (another copy of
// the same ability and level) into the first and removes it. *traitRaised tells whether the
// added trait went up. false (nothing changed) when any step cannot be made.
bool composeAbility(const FixedName& shop, std::int32_t firstId, bool levelUp, std::int32_t secondId,
                    bool* traitRaised);
// Opens the message of a check's code (auto-destroying, at once): its id, -1 for no message.
std::int32_t showCompositionError(std::int32_t code);
const char* compositionErrorText(std::int32_t code);
// "at010_00" at level index 0.
bool isTutorialAbility(const db::AbilityItem* item);
// One "at010_00_00" into the ability bag: its bag key, empty when the bag refused it.
FixedName grantTutorialAbility();

}  // namespace util
}  // namespace vireo::gui
