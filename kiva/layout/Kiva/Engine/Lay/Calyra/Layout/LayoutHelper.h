// Small questions about the layout world asked by the game side.
#pragma once

#include <cstddef>

namespace Varn::Kiva::Engine::Lay::Calyra {

class LayoutHelper {
public:
    static constexpr std::size_t kNameSize = 16;
    // The resource name (at most 15 characters) of the first layout of the layout system's
    // world; empty when there is no system, world, layout or name.
    static void getCurrentLayoutName(char (&out)[kNameSize]);

    // The map-area information of one of the background manager's map-area boxes: area and
    // map names, map id (-1 none), sub index (0 for a box of one entry), whether visits are
    // recorded, and the box's layout instance name.
    struct MapAreaBoxInfo {
        char areaName[kNameSize] = {};
        char mapName[kNameSize] = {};
        int mapId = -1;
        int subIndex = 0;
        bool recordsVisit = false;
        char instanceName[kNameSize] = {};
    };
    // Fills out with box index's information: 0, or -1 with a cleared record (map id -1) for
    // an index out of range. The boxes are the background manager's, which the game hands in;
    // without them every index is out of range.
    static int getInstanceInfo(int index, MapAreaBoxInfo* out);
    using InstanceInfoSource = int (*)(int index, MapAreaBoxInfo* out);
    static void setInstanceInfoSource(InstanceInfoSource source);  // null: none
    static bool hasInstanceInfoSource();

    // The background blocks holding the cube-map textures in use: a table of 42 words, the
    // count followed by at most 41 ids (all -1 at first). A longer list keeps its first 41
    // ids (count 41) and says so once.
    static constexpr int kCubeMapIdCapacity = 41;
    static void setCubeMapIds(int count, const int* ids);
    // Word 0 the count, then the ids; 42 words.
    static const int* getCubeMapIdTable();
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra
