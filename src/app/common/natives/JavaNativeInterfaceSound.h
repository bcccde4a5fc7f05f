// The script classes Sound (music, sound effects, buses and the field music layers),
// SoundSession (named sound sessions) and CharaQuery (a character's scene object), each row a
// thin adapter over the game sound layer, the field music managers, the sound driver or the
// database. None of them suspends its script. The application joins these rows into the one
// native table it installs.
#pragma once
#include <app/common/lang/java/vm/JavaVm.h>

#include <cstddef>

namespace vireo::lang::java::natives {

const NativeRow* soundRows();
std::size_t soundRowCount();

// The script bus name's game bus: "master" 0 ... "menu" 7, compared exactly; anything else
// (null too) is reported and gives 0.
std::int32_t busNumberFromName(const char* name);

}  // namespace vireo::lang::java::natives
