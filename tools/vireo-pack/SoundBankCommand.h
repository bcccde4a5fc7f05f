// vireo-pack soundbank TEXT AUDIODIR OUT: a QZB sound bank (version 3) from a list of sounds,
// each playing one audio entry once; the audio entries are Ogg Vorbis files (oggenc) or RIFF
// WAVE files (PCM or MS ADPCM, as sox writes them) from AUDIODIR. Text form, one item a line
// ('#' starts a comment, blank lines are skipped):
//   bank <number>                          the bank number, 0-65535, first
//   audio <name> <file>                    an audio entry named for the sounds below
//   sound <number> <bus> <audio> <ms>      a root sound (number 0-65535, bus 1-255) whose track
//                                          starts the audio and keys it off after ms (1 to
//                                          600000)
//   loop <number> <bus> <audio> <ms>       the same, its track starting the audio again every
//                                          ms until the sound is stopped (music)
// Sounds and audio entries take their indices in line order. The bank is read back through
// the game's bank check before it is written. Refused, with the file and line and no output
// file: a missing or extra column, a number out of range, an audio name given twice or not
// given before the sound that plays it, a file that is no Ogg Vorbis or WAVE file, no sound.
//
// vireo-pack stream TEXT AUDIODIR OUT: a one-sound stream file (QZB, its audio entry last, so
// the stream bank reads everything but the audio in its head) of one Ogg Vorbis file from
// AUDIODIR, played at once to its end. Text form as above:
//   bank <number>                          the bank number, 0-65535, first
//   audio <file>                           the Ogg Vorbis file (oggenc), once
// The file is read back through the bank check and a stream bank's head steps before it is
// written; refused as above, and for a second audio line or a file that is no Ogg Vorbis.
//
// vireo-pack caption TEXT OUT: a caption file ("cap") of keys and values, one pair a line:
//   <key> <value>                          a key of at most 16 bytes and a 32-bit value
// The file is read back through the game's caption check before it is written. Refused, with
// the file and line and no output file: a missing or extra column, a key over 16 bytes or
// given twice, a value out of range.
#pragma once
#include <string>

namespace vireo::pack {

int soundBankCommand(const char* textPath, const char* audioDir, const char* outPath);
int streamCommand(const char* textPath, const char* audioDir, const char* outPath);

// The game's bank check over a QZB image: empty when it reads, else why not.
const char* checkSoundBank(const unsigned char* data, unsigned long size);
// The bank check, then a stream bank over the file through its head steps: null when it
// streams, else why not.
const char* checkSoundStream(const unsigned char* data, unsigned long size);

int captionCommand(const char* textPath, const char* outPath);
// The game's caption check, then the key order its lookups need: empty when it reads, else
// why not.
std::string checkCaption(const unsigned char* data, unsigned long size);

}  // namespace vireo::pack
