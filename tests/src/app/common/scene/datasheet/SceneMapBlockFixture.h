// The data sheet's map blocks, search items and full-map layers over the demo sheets, with
// doubles of the player's block, the script modes, the BG loader, the take counters, the
// saved map records, the layout's full-map data and map-info boxes and the map-screen
// refresh. Everything is given back in TearDown.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../SceneMapServicesFixture.h"

namespace vireo::scene::test {

// Holds the state behind the hooks that mapBlockHooks installs: a test sets the inputs here before
// it calls the code under test, then reads back what the hooks recorded, such as bgRequests,
// maskWrites and refreshes. It is a member of the test fixture, so each test starts again from
// these defaults.
struct MapBlockDoubles {
    std::int32_t block = -1;
    bool mayAct = true;
    const ds::Datasheet* zoneSheet = nullptr;
    bool mode6 = false, secondMode = false;
    std::vector<std::string> bgRequests;
    std::map<std::pair<std::string, std::int32_t>, std::int32_t> counters;
    // Saved map records by (map, layer): the record index and its mask.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> recordIndex;
    // Keyed by the record index that recordIndex gives, not by map and layer.
    std::map<std::int32_t, std::vector<std::uint8_t>> masks;
    std::int32_t maskWrites = 0;
    bool hasFullMap = true;
    FullMapData fullMap;
    std::vector<MapInfoBoxHit> boxes;                          // what every position is in
    std::map<std::int32_t, std::vector<MapInfoBoxHit>> links;  // by box index
    std::int32_t refreshes = 0;
};
// The hooks capture nothing and reach the running test's state through this pointer, so it must be
// set before one of them runs.
inline MapBlockDoubles* gBlocks = nullptr;

// Starts from doubleHooks and replaces just the entries below, so the other services keep the
// doubles they had.
inline MapServiceHooks mapBlockHooks() {
    MapServiceHooks h = doubleHooks();
    h.playerBlockIndex = [] { return gBlocks->block; };
    h.playerMayAct = [] { return gBlocks->mayAct; };
    h.zoneMapBlockSheet = [] { return gBlocks->zoneSheet; };
    h.isScriptMode6 = [] { return gBlocks->mode6; };
    h.isSecondScriptSetMode = [] { return gBlocks->secondMode; };
    h.requestBgSet = [](const FixedName& name) -> std::uint32_t {
        gBlocks->bgRequests.push_back(name.c_str());
        return 1;
    };
    // Uses find, not the index operator, so reading an unknown counter gives 0 without adding an
    // entry to the map.
    h.searchItemCounter = [](const FixedName& name, std::int32_t slot) {
        auto it = gBlocks->counters.find({name.c_str(), slot});
        return it != gBlocks->counters.end() ? it->second : 0;
    };
    h.setSearchItemCounter = [](const FixedName& name, std::int32_t slot, std::int32_t value) {
        gBlocks->counters[{name.c_str(), slot}] = value;
    };
    // Looks up without creating: an unknown map and layer give -1.
    h.findMapRecord = [](std::int32_t map, std::int32_t layer) {
        auto it = gBlocks->recordIndex.find({map, layer});
        return it != gBlocks->recordIndex.end() ? it->second : -1;
    };
    // A new record takes the current map size as its index, so the first is 0 and the next 1, and
    // it starts with a mask of 128 zero bytes. Asking again for the same pair returns the same
    // index.
    h.findOrCreateMapRecord = [](std::int32_t map, std::int32_t layer) {
        auto it = gBlocks->recordIndex.find({map, layer});
        if (it != gBlocks->recordIndex.end()) return it->second;
        const std::int32_t index = std::int32_t(gBlocks->recordIndex.size());
        gBlocks->recordIndex[{map, layer}] = index;
        gBlocks->masks[index].assign(128, 0);
        return index;
    };
    h.writeMapMask = [](std::int32_t record, const std::uint8_t mask[128]) {
        gBlocks->masks[record].assign(mask, mask + 128);
        ++gBlocks->maskWrites;
    };
    // A record without a mask answers false and leaves the output buffer untouched.
    h.readMapMask = [](std::int32_t record, std::uint8_t out[128]) {
        auto it = gBlocks->masks.find(record);
        if (it == gBlocks->masks.end()) return false;
        std::copy(it->second.begin(), it->second.end(), out);
        return true;
    };
    h.fullMapData = []() -> const FullMapData* { return gBlocks->hasFullMap ? &gBlocks->fullMap : nullptr; };
    // The position is ignored: the hits come in list order and stop at max.
    h.collectMapInfoBoxes = [](const float*, MapInfoBoxHit* out, std::int32_t max) {
        std::int32_t n = 0;
        for (const MapInfoBoxHit& b : gBlocks->boxes)
            if (n < max) out[n++] = b;
        return n;
    };
    // A box without links gets an empty list from the index operator, and so answers 0.
    h.linkedMapInfoBoxes = [](std::int32_t box, MapInfoBoxHit* out, std::int32_t max) {
        std::int32_t n = 0;
        for (const MapInfoBoxHit& b : gBlocks->links[box])
            if (n < max) out[n++] = b;
        return n;
    };
    h.refreshMapScreen = [] { ++gBlocks->refreshes; };
    return h;
}

inline MapInfoBoxHit box(std::int32_t index, const char* name, bool inside = true) {
    MapInfoBoxHit b;
    b.index = index;
    b.instanceName = FixedName::fromText(name);
    b.inside = inside;
    return b;
}

class MapBlockTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        // Set before the hooks go in, so they find their state from the first call.
        gBlocks = &blocks_;
        setMapServiceHooks(mapBlockHooks());
    }
    // Runs in the reverse order of SetUp: the hooks are emptied before gBlocks becomes null, so no
    // hook is left that would read through a null pointer.
    void TearDown() override {
        SceneDataSheet::setSearchItemResolver(nullptr);
        setMapServiceHooks({});
        gBlocks = nullptr;
        MapServicesTest::TearDown();
    }
    MapBlockDoubles blocks_;
};

}  // namespace vireo::scene::test
