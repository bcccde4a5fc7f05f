// The field API for map markers, treasure labels, mission acceptance and object groups. The
// marker sheet and its 1,350 per-map marker states belong to the scene data sheet, the group
// names to the database; both reach the field through FieldMarkerHooks, installed by their
// owner. Without hooks no marker row exists and no group has names: the functions do nothing.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field::api {

struct FieldMarkerRow {
    FixedName firstLabel{};
    FixedName secondLabel{};
    std::uint32_t word = 0;  // low 11 bits: the row's state index
};

struct FieldMarkerHooks {
    // The marker sheet's row of that name; false when none.
    bool (*findRow)(const FixedName& name, FieldMarkerRow* out) = nullptr;
    // The two flag words of state index 0..1349; null when the map has no states.
    std::uint32_t* (*stateWords)(std::int32_t index) = nullptr;
    // Whether the database holds a custom text whose stored check value matches.
    bool (*hasCheckedCustomText)() = nullptr;
    // The names of group bit 0..9 (data sheet 25's category, the leader, the members); how many
    // were written, at most max.
    std::int32_t (*groupNames)(std::int32_t bit, FixedName* out, std::int32_t max) = nullptr;
};
void setFieldMarkerHooks(const FieldMarkerHooks& hooks);

constexpr std::int32_t kMarkerStates = 1350;

// Records the state (bits 21-22 of flag word 1) when the row is valid, then sends it as actor
// parameter 39 to the named object: the scene result, -1 without the object.
std::int32_t SetMarkerObjectState(const FixedName& name, std::int32_t state);
// False when already opened; else marks it opened and, with showLabel, labels the object (the
// second label once closed, else the first).
bool OpenTreasureMarker(const FixedName& name, std::int32_t showLabel);
// The object's label again ("manual_name" for a mission entry of type 998, 997 or 282 while a
// checked custom text exists): the scene result, the negative id, or 0.
std::int32_t RefreshTreasureMarkerLabel(const FixedName& name);
void CloseTreasureMarker(const FixedName& name);
// The shown switch (bit 15 of flag word 2); a change is posted once as scene command 196.
std::int32_t SetMarkerShown(const FixedName& name, std::int32_t on);
// Bit 22 of flag word A: the new word, or the negative lookup result.
std::int32_t SetMissionAcceptable(const FixedName& name, std::int32_t flag);
// Shows or hides the first seven distinct names of the mask's groups.
void SetObjectGroupsVisible(std::int32_t show, std::uint32_t mask);

// The object's visibility, switched on or off with its scene object.
std::int32_t ShowObject(std::int32_t id);
std::int32_t HideObject(std::int32_t id);

}  // namespace vireo::field::api
