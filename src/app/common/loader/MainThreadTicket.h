// Main-thread calls of the loader threads (inside the loader module only): a call by ticket
// that the loader polls one main-thread interval at a time, a queued call nobody waits for,
// and the two calls of a model read, the time-sliced node build and the texture binding.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/LoaderBase.h>

namespace vireo::loader {

// A call handed to the main thread whose end the loader thread polls (or at once when no
// main queue is set). The record must outlive the call.
struct MainTicket {
    using Fn = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
    Fn fn = nullptr;
    std::uintptr_t a1 = 0, a2 = 0, a3 = 0;
    std::atomic<bool> ran{false};
    bool posted = false;
};

void postTicket(MainTicket* ticket, MainTicket::Fn fn, std::uintptr_t a1, std::uintptr_t a2 = 0,
                std::uintptr_t a3 = 0);
bool ticketRan(const MainTicket& ticket);
// Waits one main-thread interval at a time; the milliseconds waited.
std::int32_t waitTicket(const MainTicket& ticket);
// Queued without a wait: the arguments travel by value.
void postNoWait(MainTicket::Fn fn, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3);

// One node build, stepped by the model-initialiser delegate; its record outlives the build.
struct NodeBuild {
    ModelInitTarget target;
    ModelAsyncInitState state;
    FixedName textName;
};
// a1: the NodeBuild.
std::uintptr_t runNodeBuild(std::uintptr_t build, std::uintptr_t, std::uintptr_t);
// Binds the texture block (a2) to the "txb" nodes under the node (a1).
std::uintptr_t runApplyTexture(std::uintptr_t node, std::uintptr_t handle, std::uintptr_t);

}  // namespace vireo::loader
