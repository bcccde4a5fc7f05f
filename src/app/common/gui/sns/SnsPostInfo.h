// What a post carries besides its text and picture: the battle's location record, and the
// GUI manager's check of the position a battle post would use. The post's record itself is
// the database's field-battle record (db::FieldEncounterInfo, its midpoint the post position);
// the photo's position cache is SnsPostPosition.h.
#pragma once
#include <app/common/sns/SnsParamList.h>
#include <app/common/sns/SnsPostPosition.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::sns {

constexpr std::int32_t kPostTestScenes[2] = {9900, 9901};

// A row of "r_loc_name": texts valid until the sheet is reloaded.
struct PostLocation {
    const char* title = "";    // text id
    const char* placeId = "";  // at most 15 characters are used
    float x = 0.0f;
    float z = 0.0f;
    std::int32_t area = 0;     // 1 to 4 for an area
};

// The row "btsc%05d" of the scene number ("ev_ptaa_015" in zone 110); false for numbers of 0
// or less and for a missing row.
bool findLocation(std::int32_t sceneNumber, PostLocation* out);
// A battle runs: the effect manager's mode word is non-zero and the battle main object exists.
bool isBattleRunning();
// The running battle's location; false while no battle runs or it has none.
bool getBattleLocation(PostLocation* out);
bool isBattleTestScene();

// The post position of the field-battle record; false when the database holds no valid one.
bool getFieldBattlePostPosition(Vector* out);

// The name of the database's equipment record; empty for -1 (and for an unknown id).
void getEquipmentName(std::int32_t id, char out[16]);

// The result number of the first "r_bt_score_rslt" row of the scene number; -1 when none.
std::int32_t findBattleResultNumber(std::int32_t sceneNumber);

// The battle score's entries: "result_number", "difficulty", then for styles 0 to 2 their
// equipment, decoration and ability names and "s%d_costume_ability". False when an entry could
// not be appended.
bool writeBattleScore(SnsParamList& list);

// The hidden item's placeholder of its kind (1 weapon, 6 decoration, 8 garb, 9 shield) when
// the database hides the name in posts (downloadable content that is not installed); else
// the name.
FixedName maskPostItem(const FixedName& name, std::int32_t kind);

// The six progress values: as the database keeps them, each capped by its stored high, and
// for a post (in script mode 6 value 1 is party value 60 + 1000).
constexpr std::int32_t kProgressValueCount = 6;
void getAreaProgress(std::int32_t out[6]);
void getCappedAreaProgress(std::int32_t out[6]);
void getPostFlags(std::int32_t out[6]);
// The post's values with only the area's own value kept: the field's area, the database's
// override or the battle location's area; outside areas 1-4 none is kept, except in zone 110.
void getPlacePostFlags(std::int32_t out[6]);
// The values a status request sends.
void getStatusFlags(std::int32_t out[6]);

// "flag_0".."flag_5" (by area, or the post's), then "x", "y" (the position's z) and
// "place_id". False when an entry could not be appended.
bool writePostPlace(SnsParamList& list, bool byArea);
// The current style's garb, weapon, shield and decoration (hidden ones masked), then its four
// abilities. False when an entry could not be appended.
bool writeCurrentEquipment(SnsParamList& list);

// Reports the position a battle post would use when the field-battle record still holds the
// player's unplaced position (x 1, z 0) in a battle without a location. Nothing else changes.
void checkBattlePostPosition();

}  // namespace vireo::sns
