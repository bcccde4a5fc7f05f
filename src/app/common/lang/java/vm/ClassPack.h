// Script classes by file id: class packs (many class files in one XKQ package, loaded in
// entry order) and single class files, read whole through the file controller into
// "Vireo.Java" memory. The classes copy their bytes into the VM region, so the file memory
// goes back as soon as the load is over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {
class DelegateQueue;
namespace io {
class IFileMemoryAllocator;
}
}  // namespace vireo

namespace vireo::lang::java {

struct LoadedClass;

// The queue whose thread runs pack loads and unloads (the application's main queue); with
// none (the default) they run on the calling thread. The queue must outlive the setting.
void setClassPackQueue(DelegateQueue* queue);
// The memory the files are read into: the game hands in the loaders' "Vireo.Java" allocator
// at start-up (the loaders sit above the script machine); null puts back the default, the
// global heap. The allocator must outlive the setting.
void setClassPackAllocator(io::IFileMemoryAllocator* allocator);

// Loads the classes of the pack in entry order, each under the class-table lock with its
// static initialisation, and stores their handles in order. The number stored; 0 when the
// file cannot be opened; -1 when the read failed or the package is damaged. A class that
// does not load is reported and left out. More classes than maxCount stops the program.
std::int32_t loadClassPack(std::uint64_t fileId, LoadedClass** handles, std::int32_t maxCount);
// Unloads handles[count - 1] down to handles[0] (null handles are skipped).
void unloadClassPack(LoadedClass** handles, std::int32_t count);
// A single class file by id, loaded under the class-table lock; null on any failure.
LoadedClass* loadClassFileById(std::uint64_t fileId);
// One class from bytes the caller has already read (a class file or a prepared image),
// loaded like a pack's classes on the pack queue's thread under the class-table lock with
// its static initialisation; the caller keeps the bytes. Null, with the class table's
// report, when it is refused. unloadClassPack(&handle, 1) gives it back.
LoadedClass* prepareClassImage(const void* data, std::size_t size);
// One of the game's resident class-file groups: the class pack of that id, whose classes
// stay loaded for the program's life. False when the file is missing or damaged or none
// of its classes loaded.
bool loadClassGroup(std::uint64_t fileId);

namespace detail {

struct PackEntry {
    const std::uint8_t* data;
    std::uint32_t size;
};
// Relocates the package in place and lists its entries in order up to the first entry
// with no data (offset 0). False, with a report, when the package is damaged.
bool classPackEntries(std::uint8_t* package, std::uint32_t size, std::vector<PackEntry>& entries);

}  // namespace detail

namespace testing {
// Unloads every class that loadClassGroup loaded.
void unloadClassGroups();
}  // namespace testing

}  // namespace vireo::lang::java
