// The audio of a sound bank as a voice plays it: every Ogg Vorbis audio entry decoded whole
// through the platform's decoder, its header packets unscrambled as the voice does. Its
// headers must decode and no page may fail its checksum: the decoder skips such a page
// without a word, so a flipped byte in the audio would otherwise pass unheard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

// Why the bank's audio does not play whole, or empty. The bank passed the bank layout's
// check (its tables and records lie inside size); offsets are still checked before use.
std::string checkOggAudio(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
