// vireo-pack's commands for a character's model data, materials and motions, each from a
// small text form (one item a line; '#' starts a comment, blank lines are skipped). Each
// reads its result back through the game's reader before writing it, and refuses a text
// with the file and line, writing no output file: a missing or extra column, a value that is
// no number or is out of range for its field, a name longer than its field, a joint the
// skeleton lacks, a texture that was not given, a program that does not compile.
//
// model TEXT SKELETON OUT     model data ("wrb", version 34), big-endian chunks:
//   part <name> [<group>]                         a part (name at most 31 characters), placed
//                                                 once under the model's root in instance
//                                                 group 0-31 (0 without one: the colour
//                                                 nodes 6-10 of a garb recolour their group)
//   box <material> <joint> <cx> <cy> <cz> <hx> <hy> <hz>
//                                                 a box mesh of the last part, centred on c
//                                                 with half sizes h (> 0), whose eight
//                                                 vertices follow the joint; the mesh binds to
//                                                 the material of that name (at most 255)
// material TEXT OUT [TEXTURE...]  material data ("shd", version 46):
//   program <name> <source.hlsl> <vs> <ps>        its vertex and pixel programs <name>.vpo and
//                                                 <name>.fpo (at most 250 characters): the
//                                                 entry points vs and ps of the HLSL source
//                                                 (beside the text) compiled as vs_3_0 and
//                                                 ps_3_0 by the graphics device's compiler
//   flags <0-65535>                               the parameter block's first word
//   constant <name> <x> <y> <z> <w>               a constant (name at most 213 characters)
//   sampler <texture>.<role> [<address>]          a sampler bound by base name to one of the
//                                                 TEXTURE files given (their names up to the
//                                                 first '.'); at most 213 characters; with an
//                                                 address mode (wrap, clamp or mirror) it
//                                                 carries its states (linear filtering), else
//                                                 the renderer samples it clamped
// motion TEXT SKELETON OUT    a motion binary ("MTB ", version 66):
//   end <frames>                                  the end frame (> 0, at most 100000), first
//   curve <joint> <channel> <frame>:<value>...    keys of one channel of a joint in rising
//                                                 frames from 0 to the end, played linearly;
//                                                 channels tx ty tz (units), rx ry rz
//                                                 (degrees), sx sy sz
// ik TEXT SKELETON OUT        IK data ("fbib", version 3) in the IK data writer's text form,
//                             of these items (joints name joints of the skeleton):
//   joints <joint>...                             the joint name table
//   layer                                         a solver layer
//   solver <type 0-7> <main> [<chain>...]         a solver of the last layer
//   constraint <kind 0-7> <flags hex> <joint> [<reference>]   a constraint of the last solver
//   footprobe <joint> <x> <y> <z> <start> <length>            a foot probe of the last
//                                                 constraint (kind 6, at most two)
// cloth TEXT SKELETON OUT     a physics resource image ("PHB", version 288, little-endian) of
//                             cloth chain objects (kind 4), one chain each, enabled:
//   chain <name> <iterations 1-255> <gravity> <stiffness 0-1> <damping 0-1> <stretch >= 1>
//                                                 a chain object (name at most 255, once);
//                                                 gravity scales the world's gravity, stretch
//                                                 is the longest a link may grow (1.2 = 20%)
//   particle <joint> <radius >= 0>                a particle of the last chain on that joint
//                                                 (once a chain): the first is pinned to its
//                                                 joint, each next hangs from the one before;
//                                                 a chain has at least two
// SKELETON is a skeleton binary ("vireo-pack skeleton"); its joint names are the ones a text
// may name (scenery has a skeleton of one joint too: the drawing engine makes no drawable of
// a model without one). Each returns the process exit code (0 written, 1 refused with one message).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

int modelCommand(const char* textPath, const char* skeletonPath, const char* outPath);
int materialCommand(const char* textPath, const char* outPath, const std::vector<std::string>& textures);
int motionCommand(const char* textPath, const char* skeletonPath, const char* outPath);
int ikCommand(const char* textPath, const char* skeletonPath, const char* outPath);
int clothCommand(const char* textPath, const char* skeletonPath, const char* outPath);
// The foot-sound data of a model ("fsb") from the writer's text form.
int footSeCommand(const char* textPath, const char* outPath);
// The IK target limits of a model ("iklb") from the writer's text form.
int ikLimitsCommand(const char* textPath, const char* outPath);
// The additional collision data of a model ("acdb") from the writer's text form.
int acdbCommand(const char* textPath, const char* outPath);

// The game's readers over one resource of a package, by its type code: model data, material
// data, engine texture data, skeletons, motions, IK data, physics resources and layouts. Empty when it reads, else why not;
// *known is set false (and the result is empty) for a type none of them reads.
std::string checkResource(std::uint32_t type, const std::uint8_t* data, std::uint32_t size, bool* known);

}  // namespace vireo::pack
