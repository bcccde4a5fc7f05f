// vireo-pack schedule TEXT OUT: a cutscene schedule ("scb", the full form of revision 2) of one
// block played once, over one actor the game binds at run time by its class name
// ("ProxyActor"), or a motion schedule ("mcb") that a motion clip plays. Text form, one item
// a line ('#' starts a comment, blank lines are skipped). A cutscene:
//   block <name> <frames>               the block (name at most 15 characters), its length
//                                       in frames (1 to 100000), first
//   actor <character> <spec>            the actor stands for that character (a name and a
//                                       character spec of r_charaspec, at most 15
//                                       characters each), acting while lent: the bind clips
//                                       lend it; one line
//   bind <frame>, unbind <frame>        the game lends the actor's character from the frame
//                                       on (a character of that name, or one the cinema makes
//                                       from the spec) and hands it back at the unbind frame
//   keep <from> <to>                    a push-pop clip on the actor: its place, turn, scale
//                                       and visibility at frame from are put back at frame to
//   camera <from> <to> <x y z> <x y z> <x y z>
//                                       a camera of the cutscene's own (its binary rides in
//                                       the schedule) whose eye moves in a straight line
//                                       from the first point at from to the second at to,
//                                       looking at the third point, Y up
//   motion <from> <to> <schedule>       the actor plays the motion schedule of that name
//                                       (an "mcb" of its resources, at most 15 characters)
//                                       once over the span
//   sound <from> <to> <bank> <number> <volume>
//                                       sound number of the bank of that name (a cut sound
//                                       resource, "fcss" as stored, which the cut's sound plan
//                                       loads: vireo-pack cutpack lists it; at most 15
//                                       characters) at the volume in percent (100 is the
//                                       sound's own), started at from
// In every clip from < to, both within the block. A motion schedule is one line:
//   motion-schedule <motion> <frames>   the motion of that name (an "mtb" of the actor's
//                                       resources, at most 15 characters) on one layer for
//                                       that many frames (1 to 100000)
// An action schedule ("acb", the action an ability or a script asks an actor for) starts
//   action-schedule <frames>            its one block's length (1 to 100000 frames)
// and holds only these clips on the acting actor:
//   motion <from> <to> <schedule>       as above
//   damage-source <frame> <name> <kind> the battle character creates the damage source of
//                                       that name ("?": the one its executing ability
//                                       names) at the frame; kind is the clip's kind word
// Frames count at 30 a second (10,010 ticks each). The schedule is read back through the
// game's schedule reader before it is written. Refused, with the file and line and no
// output file: a missing or extra column, a number out of range, a name too long, a clip
// before the block, no clip.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::pack {

int scheduleCommand(const char* textPath, const char* outPath);

// The game's schedule reader over a full schedule (or, with motion, a motion schedule):
// empty when it reads, else why not.
std::string checkSchedule(const std::uint8_t* data, std::uint32_t size, bool motion = false);
// The same over an action schedule.
std::string checkActionSchedule(const std::uint8_t* data, std::uint32_t size);

}  // namespace vireo::pack
