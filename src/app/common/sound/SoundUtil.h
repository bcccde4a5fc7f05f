// Free functions the whole sound layer shares: telling music names from others, looking a
// sound name up in the sound file dictionary, and cutting a child block out of a loaded pack.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::sound {

// True when the name's first "_fanfa" is also its end, or the name begins "music_".
bool isMusicName(const FixedName& name);
// Bit 31 of the name's dictionary value; false for Prisma names and names the dictionary
// lacks (reported unless the name is empty).
bool isDictionaryFlagSet(const FixedName& name);
// The sound file id of the name as given (Prisma names are not translated).
std::uint64_t getSoundFileId(const FixedName& name);
// The sound file id after translating a Prisma name.
std::uint64_t getStreamFileId(const FixedName& name);
// Whether the dictionary holds the name, after translating a Prisma name.
bool isInSoundDictionary(const FixedName& name);
// One line for the player, for a sound file whose data cannot be used (its pack entry, when
// given): the file's stored path and what goes unheard, the music or the sounds of its name.
void reportDamagedSoundFile(const FixedName& file, const FixedName* entry, const char* why);
// A child of block over [offset, offset + size), aligned to 128, under the block's own tag;
// null when the range does not lie inside the block.
Varn::Kiva::Engine::Memory::Alternative::IHandle* createChildBlock(
    Varn::Kiva::Engine::Memory::Alternative::IHandle* block, std::uint32_t offset, std::uint32_t size);

}  // namespace vireo::sound
