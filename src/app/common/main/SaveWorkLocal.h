// Inside the save creators: the file jobs handed to the save worker and the waits the
// worker makes.
#pragma once
#include <cstdint>

#include <app/common/main/SaveDataCreators.h>

namespace vireo::main {

enum SaveJobKind : std::int32_t {
    kJobSlotSave = 1,
    kJobSlotLoad = 2,
    kJobSlotCheck = 3,
    kJobAutoWrite = 4,
    kJobAutoRead = 5,
    kJobAutoCheck = 6,
};

// One step of a job: posts it when idle, then 0 while it runs, then its result once (a
// result of 0 or a refused post gives -1).
std::int32_t stepJob(SaveJob& job, std::int32_t kind, std::uint8_t* image, std::int32_t size, void* owner);
// The worker's side of a job (posted function).
void runSaveJob(void* job);
// One application frame (the host's wait), and whether the application is quitting.
void waitFrame();
bool isQuitting();
// The notice of the save whose write just failed on this thread (lastSaveWriteFailure): the
// slot as the screen names it and the cause. Waits, frame by frame, until it has gone.
void noticeFailedSave();

}  // namespace vireo::main
