// The script class BattleTestMap: zones built and torn down step by step (the battle test
// maps among them), zone jumps and triggers, the zone's state, music and slot names, the
// party state's seven script mode words and the weather. The application joins these rows
// into the one native table it installs.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::zone {
class ZoneInterface;
}
namespace vireo::loader {
class AsyncLoaderManager;
class BgLoader;
}

namespace vireo::lang::java::natives {

const NativeRow* battleTestMapRows();
std::size_t battleTestMapRowCount();

// Where the zone natives find the application's services; each absent source (or a source
// answering null) makes the natives that need it answer as absent.
struct ZoneNativeSources {
    zone::ZoneInterface* (*zone)() = nullptr;
    loader::AsyncLoaderManager* (*loaders)() = nullptr;
    // The application's second flags word (0 without one).
    std::uint32_t (*secondFlags)() = nullptr;
    // The background loader whose current map set a field battle takes (null: none).
    loader::BgLoader* (*bgLoader)() = nullptr;
};
void setZoneNativeSources(const ZoneNativeSources& sources);
const ZoneNativeSources& zoneNativeSources();

// "[<class>] <native>: <service> is absent", said once per process for each native and
// service: a polling script is not told again every frame. The three texts are literals that
// live as long as the program.
void sayAbsentOnce(const char* className, const char* native, const char* what);
namespace testing {
// Every notice is said again (tests that read them start here).
void resetAbsentNotices();
}  // namespace testing

// The zone block the last battle-scene or test-map creation started (0 at start).
std::int32_t rememberedBattleMapBlock();
void setRememberedBattleMapBlock(std::int32_t block);

}  // namespace vireo::lang::java::natives
