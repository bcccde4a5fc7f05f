/*
 * Keeps heap-allocated entries in a doubly linked list whose head, tail and count change together
 * under one mutex; the pointer append returns is what remove later takes to unlink and delete.
 */
#include <app/common/scene/action/SceneActorModelRegistry.h>

#include <mutex>
#include <new>

namespace vireo::scene {

namespace {
std::mutex gLock;
SceneActorModelRegistry::Entry* gHead = nullptr;
SceneActorModelRegistry::Entry* gTail = nullptr;
std::int32_t gCount = 0;
}  // namespace

SceneActorModelRegistry::Entry* SceneActorModelRegistry::append() {
    // Allocated before the lock is taken, so a failure leaves the list and the count untouched.
    auto* entry = new (std::nothrow) Entry();
    if (!entry) return nullptr;
    std::lock_guard<std::mutex> hold(gLock);
    entry->previous = gTail;
    if (gTail)
        gTail->next = entry;
    else
        gHead = entry;
    gTail = entry;
    ++gCount;
    return entry;
}

void SceneActorModelRegistry::remove(Entry* entry) {
    if (!entry) return;
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (entry->previous)
            entry->previous->next = entry->next;
        else if (gHead == entry)
            gHead = entry->next;
        if (entry->next)
            entry->next->previous = entry->previous;
        else if (gTail == entry)
            gTail = entry->previous;
        --gCount;
    }
    // Deleted after the lock is released, when no neighbour points to it.
    delete entry;
}

std::int32_t SceneActorModelRegistry::count() {
    std::lock_guard<std::mutex> hold(gLock);
    return gCount;
}

}  // namespace vireo::scene
