// vireo-pack cutpack SCHEDULE OUT: a cutscene's schedule package, the XKQ package the game's
// cutscene loader reads by the cutscene's name ("event/schedule/<name>/bin/<name>.vireo.win32.xwb"
// for a name "ev_<zone code>_<number>"): the schedule (an "scb" written by vireo-pack schedule,
// read back through the game's schedule reader first) as "!!cutsch" and the cut's sound plan
// "!!cutsndrsinf" ("SRB", version 4, no blocks: the demo's cut sounds are of resident banks, so
// the cut loads none of its own). Refused, with no output file: a file without the schedule mark
// or a schedule the reader refuses.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::pack {

int cutPackCommand(const char* schedulePath, const char* outPath);

// The cutscene loader's view of a schedule package: empty when the package relocates, its
// schedule reads and its sound plan begins with "SRB" and reads, else why not.
std::string checkCutPackage(const std::uint8_t* data, std::uint32_t size);

}  // namespace vireo::pack
