// The scene data sheet's saved section ("scenedatasheet", the bytes of its area in a save
// image) from a plain text, for the demo data, the tests and "vireo-pack scenesave". The
// layout is src/app/common/scene/SceneDataSheetSaveFormat.txt. One item a line ('#' starts a
// comment, blank lines are skipped); entries not named are empty (zeros):
//   suspend <bytes>                         the field's suspend part: that many zeros
//   suspendhex <hex...>                     the field's suspend part as given ("0a 1b" or "0a1b")
//   mob <index 0..249> <name>
//   fao <index 0..1935> <name> <flag 0|1> <value 0..31> <u64>
//   btscene <index 0..249> <name>
//   rare <area 0..49> <name> <enabled 0|1>  appended to the area's list (8 at most)
//   npc <index 0..1349> <name> <ai name> <state> <counters> <u16 x6> <s32> <float> <u64> <u64>
//       <position x y z w> <rotation x y z w>
//                                           state and counters as saved: state bits 24-31 and
//                                           counter bits 20-31 must be zero
//   interest <index 0..63> <name>
//   placement <slot 0..4> <name> <second name> <x> <y> <z> <w>
//   reserve <index 0..63> <u32>             a reserve word (zero unless given: damaged saves)
// Names are at most 15 characters; "-" is the empty name. Numbers are decimal or 0x hex.
// Refused with the line in the message: an unknown item, a missing or extra column, a value
// out of range, an index given twice, a ninth rare name of an area.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

bool buildSceneSaveSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace vireo::pack
