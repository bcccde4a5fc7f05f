// libFuzzer entry over a zone's attribute sheet. Input: the package of "z0100". The zone list
// names zone 100; the descriptions are built from the sheet, then a zone creation reads the
// sheet's keys and lists (navigation north, BGM names, riding creatures, the four lists and
// the layer table) and the zone is released again. A package the sheet reader refuses leaves
// zone 100 undescribed and is not created (a missing attribute sheet stops the program).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/ThreadUtil.h>

#include "KvqWriter.h"

namespace {

namespace z = vireo::zone;
using vireo::ds::DatasheetManager;

FixedName N(const char* text) { return FixedName::fromText(text); }

const std::uint8_t* gInput = nullptr;
std::size_t gInputSize = 0;

// Maps the input as the named sheet; false when the reader refuses it.
bool addInputSheet(const FixedName& name) {
    auto* copy = new std::uint8_t[gInputSize ? gInputSize : 1];
    std::memcpy(copy, gInput, gInputSize);
    return DatasheetManager::instance()->addSheet(name, FixedName{}, copy, std::uint32_t(gInputSize),
                                                  z::zoneAttributeSchema(), false) == 0;
}

class InputSheets final : public z::ZoneSheetLoader {
public:
    std::int32_t load(const FixedName& name, const vireo::ds::DatasheetSchema&) override {
        return addInputSheet(name) ? 0 : -1;
    }
    void unload(const FixedName& name) override { DatasheetManager::instance()->removeSheet(name); }
};

class Neighbours final : public z::ZoneServices {
public:
    void requestDatasheetLoad(const FixedName& name, const FixedName& parent) override {
        if (parent.isEmpty()) addInputSheet(name);
    }
    void requestDatasheetUnload(const FixedName& name) override {
        DatasheetManager::instance()->removeSheet(name);
    }
    bool sceneSheetTookNumber(std::int32_t) override { return true; }
    bool fieldZoneSetUpDone() override { return true; }
    std::int32_t currentZone() override { return 100; }
};

// The machine's neighbours: the zone has its resource slot.
class StateNeighbours final : public z::ZoneStateServices {
public:
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
};

void setUpZoneList() {
    vireo::ThreadUtil::initialize();
    DatasheetManager::createInstance();
    const vireo::ds::ResidentSchema* resident = vireo::ds::findResidentSchema("r_zonelist");
    std::string text = "sheet r_zonelist\n";
    for (std::uint32_t i = 0; i < resident->descriptorCount; ++i)
        text += std::string("field ") + resident->descriptors[i] + "\n";
    text += "row z0100 z0100 westgate 0 1048576 \"\" 0 100 0 0 0";
    for (int i = 0; i < 19; ++i) text += " 0";
    text += " 0 0 0 3\n";
    vireo::pack::KvqSheet sheet;
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!vireo::pack::parseKvqText(text, &sheet, &error) ||
        !vireo::pack::buildKvq(sheet, false, &bytes, &error))
        __builtin_trap();
    auto* copy = new std::uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    if (DatasheetManager::instance()->addSheet(N("r_zonelist"), FixedName{}, copy,
                                               std::uint32_t(bytes.size()), resident->schema(), false) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setUpZoneList(), true);
    (void)ready;
    if (size > (1u << 20)) return 0;
    gInput = data;
    gInputSize = size;

    InputSheets sheets;
    Neighbours neighbours;
    StateNeighbours stateNeighbours;
    z::ZoneInterface zones(&sheets, &stateNeighbours, &neighbours);
    zones.buildZoneDescriptions();
    std::uint32_t sum = 0;
    if (const z::ZoneDescription* d = zones.findSlotById(100)) {
        for (const z::ZoneIconLink& link : d->iconLinks) sum += link.second;
        sum += std::uint32_t(strnlen(d->displayName, 16) + strnlen(d->charaSet, 16));
        // The sheet maps, so the creation finds it at step 3.
        for (int call = 0; call < 8 && !zones.createZone(100, 0, 0); ++call) {
        }
        for (std::int32_t i = 0; i < zones.layerCount(); ++i) {
            std::int32_t layer = 0, frame = 0;
            if (zones.layerEntry(i, &layer, &frame)) sum += std::uint32_t(layer + frame);
        }
        char repm[16];
        for (std::int32_t i = 0; zones.getRepmName(i, repm); ++i) sum += std::uint32_t(strnlen(repm, 16));
        sum += std::uint32_t(strnlen(zones.naviNorthName(), 16) + strnlen(zones.bgmName(0), 16));
        for (int call = 0; call < 64 && !zones.destroyZone(false); ++call) {
        }
    }
    (void)sum;
    return 0;
}
