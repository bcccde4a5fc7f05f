// A started GUI for the GUI benchmarks: region settings ready (language 1), the GUI heap and
// screen ids, one "system" package of the given writer-made resources, a manager started over
// it, and the party manager. Made once a process; never taken down (the process ends).
#pragma once
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/main/RegionSettings.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::gui::bench {

inline std::vector<std::uint8_t>& systemPackage() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

inline std::uint8_t* findSystemPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    if (std::string(name.c_str()) != "system") return nullptr;
    *size = std::uint32_t(systemPackage().size());
    return systemPackage().data();
}

inline GuiManager* startGui(const std::vector<vireo::pack::XkqEntrySpec>& resources) {
    vireo::main::setLanguage(1);
    vireo::main::markRegionSettingsReady();
    GuiMemoryAllocator::createHeap();
    createProductIds();
    std::string error;
    vireo::pack::buildTypedXkq(resources, &systemPackage(), &error);
    GuiPackageSource source;
    source.find = &findSystemPackage;
    setGuiPackageSource(source);
    auto* manager = new GuiManager();
    setGuiManager(manager);
    manager->initialize();
    vireo::db::DatabasePartyManager::createInstance();
    return manager;
}

}  // namespace vireo::gui::bench
