// The sound driver's default configuration text, which the application hands to the sound
// system at start-up: 6 output channels, 171 sounds, 1000 banks and 18 buses (the second
// SE, voice, ambient, footstep and menu buses share the sounds of the first ones). Lines
// are "\t\t\t  " + entry + padding + "\r\n"; the text ends with "\t\t" after "END".
#pragma once
#include <cstddef>

namespace vireo {

extern const char kDefaultSoundConfigurationText[];
extern const std::size_t kDefaultSoundConfigurationTextLength;  // without the terminator

}  // namespace vireo
