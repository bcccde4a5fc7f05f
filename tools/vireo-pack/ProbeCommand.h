// vireo-pack probes TEXT OUT: light-probe data ("BLPO", the layout of
// kiva/dw/Kiva/Engine/Dw/Renderer/Formats/blpo.txt) through the probe data writer, from the
// lines "kind 0|1|2", "id N" (the block), "set N", "probe X Y Z [C]" (every coefficient C,
// default 0) and "tetra A B C D" (probe indices; neighbours, hull faces and rows are built).
// The bytes are read back by the renderer's probe reader before they are written.
//
// checkLightSetPack answers why the field or the renderer refuses an extension layout's light
// sets: every entry is probe data that both read ("" when it is so).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int probesCommand(const char* textPath, const char* outPath);
std::string checkLightSetData(const std::uint8_t* data, std::size_t size);

}  // namespace vireo::pack
