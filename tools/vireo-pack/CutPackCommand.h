// vireo-pack cutpack SCHEDULE OUT: a cutscene's schedule package, the XKQ package the game's
// cutscene loader reads by the cutscene's name ("event/schedule/<name>/bin/<name>.vireo.win32.xwb"
// for a name "ev_<zone code>_<number>"): the schedule (an "scb" written by vireo-pack schedule,
// read back through the game's schedule reader first) as "!!cutsch" and the cut's sound plan
// "!!cutsndrsinf" ("SRB", version 4): one plan block a schedule block (laid end to end, each
// leading to the next) listing, at its clip's start, every sound bank a sound clip of the block
// names. Loading the cut loads the banks it needs first into the cut's own sound group; the
// game finds a cut's sounds there only. Refused, with no output file: a file without the
// schedule mark or a schedule the reader refuses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

int cutPackCommand(const char* schedulePath, const char* outPath);

// A sound clip of a schedule: its block, start (cut ticks), bank name and sound number.
struct CutSound {
    std::uint32_t block;
    std::int64_t time;
    std::string bank;
    std::int32_t sound;
};
// The sound clips of a full schedule whose resource is a cut sound, in block and clip order.
std::vector<CutSound> cutSoundsOf(const std::uint8_t* schedule, std::uint32_t size);

// A character a bind clip of a schedule lends: the bound proxy actor's character name and
// character spec, by the clip's block.
struct CutCharacter {
    std::uint32_t block;
    std::string name;
    std::string spec;
};
// The characters the bind clips of a full schedule lend, in block and clip order (a bind clip
// of an actor without a name block lends nothing the data names and is left out).
std::vector<CutCharacter> cutCharactersOf(const std::uint8_t* schedule, std::uint32_t size);

// The cutscene loader's view of a schedule package: empty when the package relocates, its
// schedule reads, its sound plan begins with "SRB" and reads, and every cut sound a clip names
// is in the plan's block of the clip's block (or the game never loads it), else why not. The
// sounds are added to *sounds when given, for the checks against the sound files.
// The characters its bind clips lend go to *characters when given, for the check against the
// character specs.
std::string checkCutPackage(const std::uint8_t* data, std::uint32_t size, std::vector<CutSound>* sounds = nullptr,
                            std::vector<CutCharacter>* characters = nullptr);

}  // namespace vireo::pack
