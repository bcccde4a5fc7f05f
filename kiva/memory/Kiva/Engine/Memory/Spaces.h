// The program's named spaces ("DefaultSpace", "DebugSpace", "ManagedSpace", "SoundSpace",
// "VolatileSpace"), their regions, set-up and teardown, tracking and the leak report.
// Set-up and teardown run on the main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

class Space;

// Regions handed over by program entry before InitializeSpaces; 0/null = not given.
void SetDefaultSpaceRegion(std::size_t size, void* memory);
void SetDebugSpaceRegion(std::size_t size, void* memory);
void SetManagedSpaceRegion(std::size_t size, void* memory);
void SetSoundSpaceRegion(std::size_t size, void* memory);
void SetGraphicsBufferRegion(std::size_t size, void* memory);
void SetFileBufferRegion(std::size_t size, void* memory);
void SetVolatileSpaceRegion(std::size_t size, void* memory);
void SetFixedPoolSizes(std::size_t blockRecordPool, std::size_t listenerRecordPool);

void InitializeSpaces();
void FinalizeSpaces();  // reports leaks of DebugSpace and DefaultSpace, then destroys them

// Null while the space does not exist.
Space* GetDefaultSpace();
Space* GetDebugSpace();
Space* GetVolatileSpace();
void* GetGraphicsBuffer();
void* GetFileBuffer();
std::size_t GetFileBufferSize();

// Application hooks run by InitializeSpaces (last but one) and FinalizeSpaces (first).
using SpaceDistribution = void (*)();
void SetSpaceDistribution(SpaceDistribution distribute, SpaceDistribution release);

Space* CreateNamedSpace(std::size_t size, const char* name);  // null on failure
Space* CreateVolatileSpace();
void DestroyVolatileSpace();

void SetDefaultSpaceTracking(bool on);
void SetVolatileSpaceTracking(bool on);
void SetLeakReportEnabled(bool on);
// Logs "Kiva Memory Leak" and one "Leak : 0x%08x %10d bytes : Tag %s" line per used block.
void ReportLeaks(Space* space);

}  // namespace Varn::Kiva::Engine::Memory
