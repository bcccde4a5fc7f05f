// vireo-pack skeleton TEXT OUT: a skeleton binary ("VRKTSKL ", version 7000, little-endian)
// from a joint list, written through the skeleton writer of the writers library and read
// back through the game's skeleton check before the file is written. Text form, one item a
// line ('#' starts a comment, blank lines are skipped):
//   joint <name> <parent> <x> <y> <z> [<rx> <ry> <rz>]
// parent is "-" for a root (written as a "JointRootNode") or the name of a joint on an
// earlier line (a "NullNode" under it); x y z is the rest translation relative to the parent
// and rx ry rz an optional Euler rotation in degrees. Joint ids follow the line order.
// Refused, with the file and line and no output file: a missing or extra column, a value
// that is no number or does not fit a 32-bit float, a name longer than 511 characters or
// given twice, a parent that names no earlier joint, no joint at all, more than 32,767.
#pragma once

namespace vireo::pack {

int skeletonCommand(const char* textPath, const char* outPath);

}  // namespace vireo::pack
