// The tables every scheduler of one full schedule reads, built once by its resource node in
// one block sized exactly beforehand: the offsets of every block and block instance payload
// (with their lengths), actor record and track record, so lookups need no chunk walk. Offsets
// are from the start of the image, so nothing changes when the image's block moves. The
// block comes from the "Kiva.Cut.Scheduler" heap and is owned by the node.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

class CutSceneResourceData {
public:
    // Bytes the data needs for an opened full schedule (the object and its four tables, each
    // rounded to the arena's alignment); the same rule places them.
    static std::uint32_t CalcScheduleSize(const ScheduleLayout& layout);
    // Built from an opened binary, or null: "can't get malloc size of schedule.\n" when the
    // block cannot be had, "malloc size error.\n" when the placement does not use it exactly
    // (level 3 both). Destroy frees it.
    static CutSceneResourceData* Create(const ScheduleBinary& binary);
    static void Destroy(CutSceneResourceData* data);

    const ScheduleIndex& Index() const { return index_; }
    std::uint32_t Size() const { return size_; }
    // A pointer the game keeps with the schedule's data; the engine only stores it.
    void SetUserPointer(void* pointer) { userPointer_ = pointer; }
    void* GetUserPointer() const { return userPointer_; }

private:
    CutSceneResourceData() = default;
    ScheduleIndex index_;
    std::uint32_t size_ = 0;
    void* userPointer_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
