// vireo-pack jointexpr TEXT OUT: a joint expression resource ("jeb", the layout of
// src/app/common/animation/JointExpressionFormat.txt) from a text description, written by the
// writers library's joint expression writer and read back by the game's reader before it is
// written. One item a line ('#' starts a comment):
//   version <3..8>                        (8 without it)
//   channel <name>                        a channel-type name, in table order
//   joint <name>                          a joint name, in table order
//   constant <float>                      a constant, in table order
//   record <channel> <joint> <4..9> <token>...   a record on named entries; tokens are words
//   movement <sub0> <sub1> <sub2> <hundredths>
//   tuning <ground-fit weight> <angle> <a> <b>
//   curve <mode> <steps> <ten floats>     a random curve, in table order
//   binding <object> <parameter> <curve> <low> <high>
//   weights <4|6>                         then one "weight" line of that many floats per record
// Refused, with the file and line and no output file: an unknown line or name, a number out
// of range, and a resource the reader refuses.
//
// checkJointExpressionFile answers why the game refuses the bytes ("" when it reads them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int jointExpressionCommand(const char* textPath, const char* outPath);
std::string checkJointExpressionFile(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
