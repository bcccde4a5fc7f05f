// vireo-pack's commands for a map block's collision and layout, each from a small text form
// (one item a line; '#' starts a comment, blank lines are skipped). Each reads its result
// back through the game's reader before writing it, and refuses a text with the file and
// line, writing no output file: a missing or extra column, a value that is no number or is
// out of range for its field, a name longer than its field or given twice.
//
// phb TEXT OUT                a physics resource image ("PHB", version 288, little-endian):
//   body <name>                                   a static body (name at most 255 characters)
//   box <name> <cx> <cy> <cz> <hx> <hy> <hz> [<rx> <ry> <rz>]
//                                                 a box shape of the last body: centre, half
//                                                 sizes (> 0) and a rotation in degrees
//   mesh <name>                                   a triangle-mesh shape of the last body, laid
//                                                 out by the layout's mesh builder; then
//   vertex <x> <y> <z>                            its vertices (at most 65536) and
//   triangle <a> <b> <c>                          its triangles, by the indices of vertices
//                                                 above, clockwise seen from the side that
//                                                 collides; a mesh has at least one
//   collision <version>                           a floor collision's block version (1 to
//                                                 0xFFFFFFFF, once), the word the block's
//                                                 path resource must match
// layout TEXT OUT             a layout binary ("lyb", version 7): instances, each placing a
//                             base object of its own; ids at most 63 characters, each once
//   trigger <id> <x> <y> <z> <sx> <sy> <sz>       a trigger box (its size is the scale, > 0)
//   collisionbox <id> <x> <y> <z> <sx> <sy> <sz> <group>
//                                                 a solid box of that size (> 0) in collision
//                                                 group 0 to 31, its lowest face on the point
//   param <id> <kind> [<offset>=<value> ...]      the game parameter record of a trigger box
//                                                 (kinds 0-28), a marker (0-15) or a collision
//                                                 box (0-3; 3 map collision), big-endian
//   sound <id> <x> <y> <z>                        a placed sound effect, naming no sound
//   soundinfo <id> <resource> <number> <full> <silent>
//                                                 what the sound above plays, a point sound:
//                                                 sound <number> (0-65534) of the "hxqf" bank
//                                                 <resource> (at most 15 characters), at full
//                                                 volume up to <full> metres (> 0), silent
//                                                 from <silent> (beyond <full>) on, made when
//                                                 its bank is bound while it is shown
//   light <id> <x> <y> <z> <r> <g> <b> <intensity> <radius>
//                                                 a point light (colour 0 to 1, radius > 0)
//   marker <id> <x> <y> <z> <ry>                  a position marker turned ry degrees
//   screenenv <id> <x> <y> <z> <sx> <sy> <sz> <settings>
//                                                 a screen-environment box (its size is the
//                                                 scale, > 0) with its settings word (0x10:
//                                                 usable as the map's base environment)
//   screenenvcs <id> <sub-version> <flags> <value 0> ...
//                                                 the colour-settings block of the screenenv
//                                                 above (flag bits 0 to 4, up to 55 values,
//                                                 read as its sub-version allows)
//   bgchip <id> <block> <model> <x> <y> <z> <ry>  a background model turned ry degrees: the
//                                                 "brt" model package of that name (at most
//                                                 15 characters) placed for map block <block>
//                                                 (0 to 1023, its parameter kind); it carries
//                                                 game data (flags 0x10), so the block
//                                                 manager makes it when the block registers
//   effect <id> <x> <y> <z> <instance> <leaf>     an effect placement: its controller plays
//                                                 the leaf instance resource ("vins") of
//                                                 that name with its leaf ("leaf"; each at
//                                                 most 15 characters) once its block binds it
//   folder <name> <id> [<id> ...]                 a named shared folder (name at most 63
//                                                 characters, each once) of instances given
//                                                 before it, in that order: the game finds
//                                                 its NPC and marker folders by name
// Each returns the process exit code (0 written, 1 refused with one message).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

int phbCommand(const char* textPath, const char* outPath);

// Where a floor collision image carries its block's collision version (little-endian), and
// that version as the background loader takes it: 0 for shorter data.
constexpr std::uint32_t kFloorCollisionVersionAt = 32;
std::uint32_t floorCollisionVersionOf(const std::uint8_t* data, std::uint32_t size);
int layoutCommand(const char* textPath, const char* outPath);

// The game's readers of a PHB image and a layout binary: empty when they read, else why not.
std::string checkPhb(const std::uint8_t* data, std::uint32_t size);
// What an event box (trigger kind 22) runs when the heroine enters it: its script id and the
// event flag that, once set, keeps it from running again (empty: none).
struct LayoutEventBox {
    std::string box, script, flag;
};
// The layout check also hands out the "Material" value of every attribute face row and the
// event boxes when asked.
std::string checkLayout(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint32_t>* materials = nullptr,
                        std::vector<LayoutEventBox>* eventBoxes = nullptr);

}  // namespace vireo::pack
