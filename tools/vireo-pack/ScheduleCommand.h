// vireo-pack schedule TEXT OUT: a cutscene schedule ("scb", the full form of revision 2) of one
// block played once, over one actor the game binds at run time by its class name
// ("ProxyActor"), with clips that keep the actor's state over a span. Text form, one item a
// line ('#' starts a comment, blank lines are skipped):
//   block <name> <frames>               the block (name at most 15 characters), its length
//                                       in frames (1 to 100000), first
//   keep <from> <to>                    a push-pop clip on the actor: its place, turn, scale
//                                       and visibility at frame from are put back at frame
//                                       to (from < to, both within the block)
// Frames count at 30 a second (10,010 ticks each). The schedule is read back through the
// game's schedule reader before it is written. Refused, with the file and line and no
// output file: a missing or extra column, a number out of range, a name too long, a clip
// before the block, no clip.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::pack {

int scheduleCommand(const char* textPath, const char* outPath);

// The game's schedule reader over a full schedule: empty when it reads, else why not.
std::string checkSchedule(const std::uint8_t* data, std::uint32_t size);

}  // namespace vireo::pack
