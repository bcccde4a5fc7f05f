/*
 * Keeps the layout library's global objects in file-level slots and brings them up and down in a
 * fixed order. InitializeLayoutSystem runs an initialiser, by default one that fills the factory,
 * display, world and external manager slots, and then creates the system object;
 * TerminateLayoutSystem undoes this, system object first. Each setter owns what it is given and
 * deletes the object it replaces. Two separate sets of per-map bits, one of them under a lock, and
 * a library-wide critical section are kept here as well.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemoryReport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Sync.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace {

// Null before initialisation and after termination, so the functions below test a slot before
// calling through it.
API::Interfaces::LayoutSystem* gSystem = nullptr;
Layout::ILayoutObjectFactory* gFactory = nullptr;
Display::ILayoutDisplayManager* gDisplay = nullptr;
Layout::ILayoutWorld* gWorld = nullptr;
External::ILayExternalObjectManager* gExternal = nullptr;

// One bit per map, packed into 32-bit words: map 37 is word 37 / 32 = 1, bit 37 % 32 = 5.
constexpr std::uint32_t kMapFlagWords = kLayoutMapFlagCount / 32;
std::uint32_t gMapFlags[kMapFlagWords] = {};
std::uint32_t gLockedMapFlags[kMapFlagWords] = {};
plat::os::CriticalSection gMapFlagLock;
plat::os::CriticalSection gLayoutLock;

// Guards the arrays against an index past their end. An out-of-range map is logged and the
// operation dropped; the test functions then answer false.
bool MapInRange(std::uint32_t map, const char* operation) {
    if (map < kLayoutMapFlagCount) return true;
    char line[128];
    std::snprintf(line, sizeof line, "[Lay] %s: map %u is beyond the %u map flags\n", operation, map,
                  kLayoutMapFlagCount);
    EngineLog(line, 2);
    return false;
}

}  // namespace

// A null initialiser selects the default one. If the initialiser fails, -1 is returned and an
// existing system object stays in place; otherwise the old one is deleted once its successor has
// been allocated.
int InitializeLayoutSystem(LayoutSystemInitializer initializer, void* user) {
    if (!(initializer ? initializer : &CreateDefaultLayoutSystem)(user)) return -1;
    auto* system = new (LayTag("Kiva.Lay.API")) API::Interfaces::LayoutSystem();
    delete gSystem;
    gSystem = system;
    // Without the system object start-up has failed, whatever the initialiser made.
    return system ? 0 : -1;
}

// The system object goes while the world and factory still exist. It is gone even when the
// terminator reports failure and -1 is returned.
int TerminateLayoutSystem(LayoutSystemTerminator terminator) {
    delete gSystem;
    gSystem = nullptr;
    return (terminator ? terminator : &DestroyDefaultLayoutSystem)(nullptr) ? 0 : -1;
}

API::Interfaces::ILayoutSystem* GetLayoutSystem() {
    return gSystem;
}

void FinalizeLayoutSystem() {
    if (gSystem) gSystem->DestroyAllLayouts();
    if (gWorld) gWorld->Finalize();
}

// Pools are released last, so that those emptied by destroying the layouts can be given back too.
// The slots keep their objects, and the system stays usable.
void ResetLayoutSystem() {
    if (gExternal) gExternal->ResetManagers();
    if (gWorld) gWorld->DestroyAllLayouts();
    LayMemorySpace::ReleaseUnusedPools();
}

External::ILayDrawManager* GetLayoutDrawManager() {
    return gExternal ? gExternal->GetDrawManager() : nullptr;
}

bool CreateDefaultLayoutSystem(void*) {
    EngineLog("Kiva.Lay.Calyra : Version 1.0.2.0/0\n", 5);
    // A backing space that already exists is kept along with its settings; the remain check is
    // switched on only for one created here.
    if (!GetLayoutMemoryBackingSpace()) {
        LayoutMemorySettings settings;
        settings.remainCheck = 1;
        CreateLayoutMemoryBackingSpace(settings);
    }
    SetLayoutObjectFactory(new (LayTag("Kiva.Lay.Factory")) Layout::LayoutObjectFactory());
    SetLayoutDisplayManager(new (LayTag("Kiva.Lay.Disp")) Display::NullDisplayManager());
    SetLayoutWorld(new (LayTag("Kiva.Lay.Layout.World")) Layout::LayoutWorld());
    SetLayExternalObjectManager(new (LayTag("Kiva.Lay.Extrn")) External::LayExternalObjectManager());
    return true;
}

// Clears the slots in reverse order of creation. The world must go before the factory, which it
// needs to destroy its layouts.
bool DestroyDefaultLayoutSystem(void*) {
    SetLayExternalObjectManager(nullptr);
    SetLayoutWorld(nullptr);
    SetLayoutDisplayManager(nullptr);
    SetLayoutObjectFactory(nullptr);
    LayMemorySpace::ReleaseAll();
    Memory::Space* backing = GetLayoutMemoryBackingSpace();
    // The report has to follow the release of the pools, so that it does not count them, and
    // precede the release of the backing space it reads.
    if (GetLayoutMemoryRemainCheck() && backing) ReportLayoutMemory(backing);
    ReleaseLayoutSpaceObject();
    return true;
}

// Takes ownership. Passing the current factory again changes nothing, and passing null destroys it
// and empties the slot.
void SetLayoutObjectFactory(Layout::ILayoutObjectFactory* factory) {
    if (factory != gFactory) delete gFactory;
    gFactory = factory;
}
Layout::ILayoutObjectFactory* GetLayoutObjectFactory() {
    return gFactory;
}

void SetLayoutDisplayManager(Display::ILayoutDisplayManager* manager) {
    if (manager != gDisplay) delete gDisplay;
    gDisplay = manager;
}
Display::ILayoutDisplayManager* GetLayoutDisplayManager() {
    return gDisplay;
}

void SetLayoutWorld(Layout::ILayoutWorld* world) {
    if (world == gWorld) return;
    // The world's destruction destroys its layouts through the factory, which it finds in
    // its slot, so the slot still names the old world while it goes.
    Layout::ILayoutWorld* previous = gWorld;
    delete previous;
    gWorld = world;
}
Layout::ILayoutWorld* GetLayoutWorld() {
    return gWorld;
}

void SetLayExternalObjectManager(External::ILayExternalObjectManager* manager) {
    if (manager != gExternal) delete gExternal;
    gExternal = manager;
}
External::ILayExternalObjectManager* GetLayExternalObjectManager() {
    return gExternal;
}

// Changes the unlocked set, which is separate from the locked one: a bit set here is not seen by
// TestLayoutMapFlagLocked. Callers on several threads must do their own locking.
void SetLayoutMapFlag(std::uint32_t map) {
    if (MapInRange(map, "SetLayoutMapFlag")) gMapFlags[map / 32] |= 1u << (map % 32);
}
void ClearLayoutMapFlag(std::uint32_t map) {
    if (MapInRange(map, "ClearLayoutMapFlag")) gMapFlags[map / 32] &= ~(1u << (map % 32));
}
bool TestLayoutMapFlag(std::uint32_t map) {
    return MapInRange(map, "TestLayoutMapFlag") && (gMapFlags[map / 32] & (1u << (map % 32))) != 0;
}

void SetLayoutMapFlagLocked(std::uint32_t map) {
    if (!MapInRange(map, "SetLayoutMapFlagLocked")) return;
    // Setting a bit reads and rewrites a word shared by 32 maps; without the lock, two threads
    // changing maps 3 and 4 could lose one of the changes. The range check comes first, so its
    // logging happens outside the lock.
    plat::os::ScopedCriticalSection guard(gMapFlagLock);
    gLockedMapFlags[map / 32] |= 1u << (map % 32);
}
void ClearLayoutMapFlagLocked(std::uint32_t map) {
    if (!MapInRange(map, "ClearLayoutMapFlagLocked")) return;
    plat::os::ScopedCriticalSection guard(gMapFlagLock);
    gLockedMapFlags[map / 32] &= ~(1u << (map % 32));
}
bool TestLayoutMapFlagLocked(std::uint32_t map) {
    if (!MapInRange(map, "TestLayoutMapFlagLocked")) return false;
    plat::os::ScopedCriticalSection guard(gMapFlagLock);
    return (gLockedMapFlags[map / 32] & (1u << (map % 32))) != 0;
}

namespace testing {
void ResetLayoutMapFlags() {
    plat::os::ScopedCriticalSection guard(gMapFlagLock);
    for (auto& w : gMapFlags) w = 0;
    for (auto& w : gLockedMapFlags) w = 0;
}
}  // namespace testing

// A different lock from the one over the map flags. Each Enter needs its Leave on the same thread,
// on early returns as well.
void EnterLayoutCriticalSection() { gLayoutLock.Enter(); }
void LeaveLayoutCriticalSection() { gLayoutLock.Leave(); }

}  // namespace Varn::Kiva::Engine::Lay::Calyra
