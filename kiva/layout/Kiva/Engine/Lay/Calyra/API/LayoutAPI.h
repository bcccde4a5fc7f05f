// The flat entry points of the layout library: start-up and termination through an
// initialiser and a terminator callback, the process-wide slots of the system object, the
// object factory, the display manager, the world and the external object manager, and the
// two map-flag sets. Start-up, termination and the slot setters run on the thread that
// drives the layout system; every slot setter deletes the object it replaces.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace API::Interfaces {
class ILayoutSystem;
}
namespace Layout {
class ILayoutObjectFactory;
class ILayoutWorld;
}  // namespace Layout
namespace Display {
class ILayoutDisplayManager;
}
namespace External {
class ILayExternalObjectManager;
class ILayDrawManager;
}  // namespace External

// Callbacks of start-up and termination; the argument is the caller's opaque word.
using LayoutSystemInitializer = bool (*)(void* user);
using LayoutSystemTerminator = bool (*)(void* user);

// Runs the initialiser (CreateDefaultLayoutSystem when null), then replaces the system
// object. 0 on success; -1 when the initialiser answers false (no system object made) or
// the system object cannot be allocated (the slot is then empty, and what the initialiser
// made stays bound for TerminateLayoutSystem).
int InitializeLayoutSystem(LayoutSystemInitializer initializer, void* user);
// Deletes the system object, then runs the terminator (DestroyDefaultLayoutSystem when
// null) with a null argument; 0 when it answers true, else -1.
int TerminateLayoutSystem(LayoutSystemTerminator terminator);
API::Interfaces::ILayoutSystem* GetLayoutSystem();  // null before start-up
// Destroys every layout and clears the world's parameters.
void FinalizeLayoutSystem();
// Resets the bridge managers, destroys every layout and gives empty pools back.
void ResetLayoutSystem();
External::ILayDrawManager* GetLayoutDrawManager();

// The library's own start-up: version line, a backing space when none is bound (kind 0,
// default size, remain check on), factory, null display manager, world and external object
// manager. True.
bool CreateDefaultLayoutSystem(void* user);
// Its termination: deletes the external object manager, world, display manager and factory,
// releases the layout memory, lists the blocks left in the backing space when the remain
// check is on and unbinds the backing space (destroying it when owned). True.
bool DestroyDefaultLayoutSystem(void* user);

void SetLayoutObjectFactory(Layout::ILayoutObjectFactory* factory);
Layout::ILayoutObjectFactory* GetLayoutObjectFactory();
void SetLayoutDisplayManager(Display::ILayoutDisplayManager* manager);
Display::ILayoutDisplayManager* GetLayoutDisplayManager();
void SetLayoutWorld(Layout::ILayoutWorld* world);
Layout::ILayoutWorld* GetLayoutWorld();
void SetLayExternalObjectManager(External::ILayExternalObjectManager* manager);
External::ILayExternalObjectManager* GetLayExternalObjectManager();

constexpr std::uint32_t kLayoutMapFlagCount = 1024;
// Map numbers 1,024 and above change nothing and test false, with a level-2 report.
// The first set takes no lock (one thread changes it); the second may be used from any thread.
void SetLayoutMapFlag(std::uint32_t map);
void ClearLayoutMapFlag(std::uint32_t map);
bool TestLayoutMapFlag(std::uint32_t map);
void SetLayoutMapFlagLocked(std::uint32_t map);
void ClearLayoutMapFlagLocked(std::uint32_t map);
bool TestLayoutMapFlagLocked(std::uint32_t map);

// The process-wide layout critical section (recursive), taken around requests that play or
// stop instance motions from outside the layout's own update.
void EnterLayoutCriticalSection();
void LeaveLayoutCriticalSection();

namespace testing {
// Clears both map-flag sets.
void ResetLayoutMapFlags();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Calyra
