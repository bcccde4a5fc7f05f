// vireo-pack acteffect TEXT OUT: an action effect table (the layout of
// src/app/common/effect/ActionEffectDataFormat.txt) from a text list, written by the writers
// library's table writer and read back by the game's table check before it is written.
// Text form, one item a line ('#' starts a comment):
//   words <header word 0> <header word 2>      (at most once; both 0 without it)
//   item <key> <resource> <leaf>               (key at most 16, resource at most 15 bytes)
// Refused, with the file and line and no output file: an unknown line, a missing or extra
// column, a leaf that is no 32-bit unsigned number, a name too long, and no items.
//
// checkActionEffectTableFile answers why the game refuses the table ("" when it reads it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int actionEffectCommand(const char* textPath, const char* outPath);
std::string checkActionEffectTableFile(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
