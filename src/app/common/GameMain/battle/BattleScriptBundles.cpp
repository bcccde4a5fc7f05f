#include <app/common/GameMain/battle/BattleScriptBundles.h>

#include <cstdint>
#include <vector>

#include <app/common/lang/java/vm/ClassPack.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/loader/BattleDataLoader.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;

// Main thread (the loader's waited call). The bundle is relocated in place: the loader frees
// its copy after the call, and the classes have copied their bytes by then.
bool loadBundle(std::uint8_t* data, std::uint32_t size, loader::ScriptClassHandle* handles, std::int32_t count) {
    std::vector<lang::java::detail::PackEntry> entries;
    if (!lang::java::detail::classPackEntries(data, size, entries)) return false;
    std::int32_t stored = 0;
    for (const lang::java::detail::PackEntry& entry : entries) {
        if (stored == count) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "battle script bundle: %zu classes, room for %d; the rest are left out", entries.size(),
                             count);
            break;
        }
        // A class that does not load is reported by the machine and left out.
        if (lang::java::LoadedClass* loaded = lang::java::loadClassFileLocked(entry.data, entry.size))
            handles[stored++] = reinterpret_cast<loader::ScriptClassHandle>(loaded);
    }
    return stored > 0;
}

void releaseHandles(loader::ScriptClassHandle* handles, std::int32_t count) {
    for (std::int32_t i = count - 1; i >= 0; --i)
        lang::java::unloadClassFile(reinterpret_cast<lang::java::LoadedClass*>(handles[i]));
}

}  // namespace

void installBattleScriptBundles(bool on) {
    loader::BattleScriptServices services;
    if (on) {
        services.loadBundle = &loadBundle;
        services.releaseHandles = &releaseHandles;
    }
    loader::BattleDataLoader::setScriptServices(services);
}

}  // namespace vireo
