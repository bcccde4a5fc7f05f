// Test fixture writer for element-id binaries (see
// kiva/dw/Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinary.txt).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elbtest {

struct Element {
    std::string joint;
    std::string name;
    float position[3] = {0, 0, 0};
    float extra[3] = {0, 0, 0};  // written from version 3 on
    bool influences = false;
    std::string influenceJoints[4];  // "" = no joint (offset -1)
    float point[3] = {0, 0, 0};
    std::uint8_t weights[4] = {0, 0, 0, 0};
    float direction[3] = {0, 0, 0};
    float factor = 0;
};

struct ElementIds {
    std::uint32_t version = 3;
    bool bigEndianVersion = false;  // byte 12
    std::vector<Element> elements;
};

// Header, entries, extra points, influence records, then the texts.
std::vector<unsigned char> Write(const ElementIds& ids);
// Offset of element i's influence record in a written binary (0 when it has none).
std::uint32_t InfluenceOffset(const ElementIds& ids, std::size_t i);

}  // namespace elbtest
