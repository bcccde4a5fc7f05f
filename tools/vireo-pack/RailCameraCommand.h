// vireo-pack railcam TEXT OUT: a rail-camera "cam" blob (the layout of
// src/app/common/field/RailCameraFormat.txt) from a text list of control points, written by
// the writers library's rail-camera writer and read back by the game's blob check before it
// is written. Text form, one item a line ('#' starts a comment):
//   order <2..8>                 the curves' order (3 without it; at most the point count)
//   clip <near> <far>            (once; required)
//   big                          store it big-endian as the zone data does ('e' without it)
//   <curve> <x> <y> <z>          a control point; curve is eye, aim, direction, guide or fov
//                                (the field of view in x)
// Refused, with the file and line and no output file: an unknown line, a number that is not
// a finite float, a missing clip line and a curve of fewer than two points.
//
// checkRailCameraFile answers why the game refuses the blob ("" when it reads it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int railCameraCommand(const char* textPath, const char* outPath);
std::string checkRailCameraFile(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
