#include <Kiva/Engine/Fw/Memory/CompactionManager.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
using Varn::Kiva::Engine::Fw::Framework::Memory::CompactionManager;

std::vector<std::string> gHeard;

// Records which heap moved a block and whether that heap was inside a pass.
struct Listener : alt::IHandleListener {
    explicit Listener(const char* heapName) : name(heapName) {}
    void OnHandleMoved(alt::IHandle* handle, std::uint32_t, std::int32_t delta) override {
        gHeard.push_back(name + (handle->GetSpace()->IsCompacting() ? " compacting " : " idle ") +
                         std::to_string(delta));
    }
    std::string name;
};

// A 1 KiB separate heap whose second 64-byte block sits above a freed first one.
struct Heap {
    explicit Heap(mem::Space* parent, alt::FixedAllocatorCompound* blocks,
                  alt::FixedAllocatorCompound* listeners, const char* name)
        : memory(std::aligned_alloc(64, 1024)),
          space(alt::createSeparateHeapSpace(1024, memory, parent, blocks, listeners, name)),
          listener(name) {
        alt::IHandle* hole = space->AllocateHandle(64, 16, "hole");
        block = space->AllocateHandle(64, 16, "block");
        block->AddListener(&listener, 0);
        space->FreeHandle(hole);
    }
    ~Heap() {
        alt::destroyAlternativeSpace(space);
        std::free(memory);
    }
    void* memory;
    alt::SeparateHeapSpace* space;
    alt::IHandle* block = nullptr;
    Listener listener;
};

TEST(CompactionManager, TheStepRunsOneLowPassOnEveryAddedHeapInOrder) {
    mem::Space* parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Parent");
    {
        alt::FixedAllocatorCompound blocks(parent, mem::kBlockRecordSize, 32 * mem::kBlockRecordSize);
        alt::FixedAllocatorCompound listeners(parent, mem::kListenerRecordSize, 8 * mem::kListenerRecordSize);
        Heap managed(parent, &blocks, &listeners, "ManagedSpace");
        Heap sound(parent, &blocks, &listeners, "SoundSpace");
        alt::SystemHeapSpace* plain = alt::createSystemHeapSpace("Plain");

        CompactionManager manager;
        EXPECT_TRUE(manager.AddHeap(nullptr));  // ignored
        manager.AddHeap(managed.space);
        manager.AddHeap(plain);
        manager.AddHeap(sound.space);
        EXPECT_EQ(manager.GetHeapCount(), 3u);

        gHeard.clear();
        manager.GetTaskNode().Invoke(nullptr);
        EXPECT_EQ(gHeard,
                  (std::vector<std::string>{"ManagedSpace compacting -64", "SoundSpace compacting -64"}));
        EXPECT_EQ(managed.block->GetAddress(), managed.memory);
        EXPECT_EQ(sound.block->GetAddress(), sound.memory);

        // Removed heaps are left alone; every lock taken by the step was given back.
        manager.RemoveHeap(sound.space);
        alt::IHandle* hole = sound.space->AllocateHandle(64, 16, "hole");
        alt::IHandle* again = sound.space->AllocateHandle(64, 16, "again");
        sound.space->FreeHandle(hole);
        gHeard.clear();
        manager.GetTaskNode().Invoke(nullptr);
        EXPECT_TRUE(gHeard.empty());
        EXPECT_EQ(again->GetAddress(), static_cast<unsigned char*>(sound.memory) + 128);
        manager.RemoveHeap(managed.space);
        manager.RemoveHeap(plain);
        alt::destroyAlternativeSpace(plain);
    }
    mem::DestroySpace(parent);
}

}  // namespace
