// The scene's saved section ("scene", the 256 bytes of its area in a save image) from a plain
// text, for the demo data, the tests and "vireo-pack scenesection". The layout is
// src/app/common/scene/SceneSaveFormat.txt. One item a line ('#' starts a comment, blank
// lines are skipped); items not given are zero:
//   kind <s32>                       the scene-end player record's kind (0: empty)
//   position <x> <y> <z>             its position, floats
//   reserve <index 0..59> <u32>      a reserve word (zero unless given: damaged saves)
//   length <bytes 0..256>            cut the section to that many bytes (older or damaged saves)
// Numbers are decimal or 0x hex. Refused with the line in the message: an unknown item, a
// missing or extra column, a value out of range, an item or reserve index given twice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

bool buildSceneSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);

// The game's reader of the section over stored bytes: empty when it reads clean, else why
// not (for "vireo-pack check", files "*.ssc").
std::string checkSceneSection(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
