// The global list of the main parts' registry entries: appended at set-up and unlinked at
// release, under one mutex. An entry's own work (its two updates) belongs to the actor code
// that has not arrived yet: the updates count their calls and do nothing else.
#pragma once
#include <cstdint>

namespace vireo::scene {

class SceneActorModelRegistry {
public:
    struct Entry {
        Entry* next = nullptr;
        Entry* previous = nullptr;
        std::uint8_t active = 1;
        std::uint8_t mode = 0;       // bits 0, 2 and 5 follow the situation
        std::intptr_t request = 0;   // the active request word
        std::intptr_t lastRequest = 0;
        bool option = false;
        std::int32_t updates = 0;
        std::int32_t secondUpdates = 0;
        void update() { ++updates; }
        void updateSecond(std::uint32_t milliseconds) {
            (void)milliseconds;
            ++secondUpdates;
        }
    };
    // A new entry at the tail; null when it cannot be had.
    static Entry* append();
    // Unlinks and deletes the entry (null does nothing).
    static void remove(Entry* entry);
    static std::int32_t count();
};

}  // namespace vireo::scene
