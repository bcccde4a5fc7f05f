#include <Kiva/Engine/Lay/Calyra/Common/LayMemoryReport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra {

void ReportLayoutMemory(Memory::Space* space) {
    EngineLog("===Lay Memory Remain Check...\n", 2);
    char line[1024];
    if (!space) {
        std::snprintf(line, sizeof line, "[Lay] No Memory Block Exists.\n");
        EngineLog(line, 2);
        return;
    }
    Memory::BlockIterator it(space);
    for (bool ok = it.Get(); ok; ok = it.Next() && it.Get()) {
        const Memory::BlockInfo& info = it.Info();
        if (!info.used) continue;
        std::snprintf(line, sizeof line, "InUse %08llxH-%08llxH %d bytes : Tag %s\n",
                      static_cast<unsigned long long>(info.dataAddress + kLayMemoryHeaderSize),
                      static_cast<unsigned long long>(info.dataAddress + info.dataSize),
                      int(info.dataSize - kLayMemoryHeaderSize), info.label ? info.label : "");
        EngineLog(line, 2);
    }
}

void ReleaseLayoutSpaceObject() {
    SetLayoutMemoryBackingSpace(nullptr, false);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra
