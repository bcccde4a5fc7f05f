// vireo-pack trainpath TEXT OUT: a train path record (the layout of
// src/app/common/field/train/TrainPathFormat.txt) from the writers library's text form
// ("path NAME END START EASEDSTART", then "point X Y Z LENGTH [tin|tout|rot|rin|rout X Y Z]"),
// read back by the game's record check before it is written.
//
// checkTrainPathFile answers why the game refuses a record file ("" when it reads it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int trainPathCommand(const char* textPath, const char* outPath);
std::string checkTrainPathFile(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
