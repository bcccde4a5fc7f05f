// The program's named spaces ("DefaultSpace", "DebugSpace", "ManagedSpace", "SoundSpace",
// "VolatileSpace"), their regions, set-up and teardown, tracking and the leak report.
// Set-up and teardown run on the main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

class Space;
namespace Alternative {
class FixedAllocatorCompound;
class ISpace;
}

// Regions handed over by program entry before InitializeSpaces; 0/null = not given.
void SetDefaultSpaceRegion(std::size_t size, void* memory);
void SetDebugSpaceRegion(std::size_t size, void* memory);
void SetManagedSpaceRegion(std::size_t size, void* memory);
void SetSoundSpaceRegion(std::size_t size, void* memory);
void SetGraphicsBufferRegion(std::size_t size, void* memory);
void SetFileBufferRegion(std::size_t size, void* memory);
void SetVolatileSpaceRegion(std::size_t size, void* memory);
// Byte sizes of the block-record and listener-record pools (0x240000 and 0x60000 unless set).
void SetFixedPoolSizes(std::size_t blockRecordPool, std::size_t listenerRecordPool);

constexpr std::size_t kDefaultBlockRecordPoolSize = 0x240000;
constexpr std::size_t kDefaultListenerRecordPoolSize = 0x60000;
// Record sizes of the two pools on this build; the movable-memory records must fit them.
constexpr std::uint32_t kBlockRecordSize = 128;
constexpr std::uint32_t kListenerRecordSize = 32;

// Builds DefaultSpace (a complex-link space over its region; with -DSANITIZE=address a
// system-heap space with the region size as budget, so AddressSanitizer sees every block),
// the record pools, DebugSpace, the movable spaces ManagedSpace and SoundSpace (a separate
// heap over the region given, a system-heap movable space when none is) and the buffers,
// pushes DefaultSpace as current space, runs the application's distribution and switches
// DefaultSpace tracking on. Stops the program when DefaultSpace cannot be made, or when a
// movable space is given a size without memory.
void InitializeSpaces();
// Undoes InitializeSpaces in reverse; reports the leaks of DebugSpace and DefaultSpace
// before destroying them. Releases only what the set-up made.
void FinalizeSpaces();

// Null while the space does not exist.
Space* GetDefaultSpace();
Space* GetDebugSpace();
Space* GetVolatileSpace();
Alternative::ISpace* GetManagedSpace();
Alternative::ISpace* GetSoundSpace();
void* GetGraphicsBuffer();
void* GetSecondGraphicsBuffer();  // always null: its size is never set
void* GetFileBuffer();
std::size_t GetFileBufferSize();
Alternative::FixedAllocatorCompound* GetBlockRecordPool();
Alternative::FixedAllocatorCompound* GetListenerRecordPool();

// Application hooks run by InitializeSpaces (last but one) and FinalizeSpaces (first).
using SpaceDistribution = void (*)();
void SetSpaceDistribution(SpaceDistribution distribute, SpaceDistribution release);

// A complex-link space over size bytes of DefaultSpace, kept in a table of 8 that
// FinalizeSpaces releases; null when the memory cannot be had.
Space* CreateNamedSpace(std::size_t size, const char* name);
// Over the volatile region, which must have been given (the program stops otherwise).
Space* CreateVolatileSpace();
void DestroyVolatileSpace();

void SetDefaultSpaceTracking(bool on);
void SetVolatileSpaceTracking(bool on);
void SetLeakReportEnabled(bool on);  // on by default
// Logs "Kiva Memory Leak" and one "Leak : 0x%08llx %10d bytes : Tag %s" line (data address
// and data size) per used block, at level 2; nothing when the report is switched off.
void ReportLeaks(Space* space);

namespace testing {
// Every region, pool size, distribution hook and switch as at program start. Releases
// nothing: call it before InitializeSpaces or after FinalizeSpaces.
void ResetSpaces();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Memory
