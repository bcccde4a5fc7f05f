// The engine's debug thread snapshot, which the debug tools' thread-list viewer reads: a count
// and 100 contexts, filled by capture from the threads the platform layer knows (every thread
// started through it, the game's and the task scheduler's among them). Freed through the
// memory space that holds its block.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Debug::Threading {

class Thread : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::int32_t kContextCount = 100;
    static constexpr std::uint32_t kNameLength = 27;

    // Only running (2) and waiting (3) are told apart here; a context never filled reads 7.
    enum Status : std::uint32_t {
        kIdle = 0,
        kRunnable = 1,
        kOnProc = 2,
        kSleep = 3,
        kStop = 4,
        kZombie = 5,
        kDeleted = 6,
        kUnknown = 7,
    };

    struct Context {
        std::uint32_t identifier = 0;
        std::int32_t priority = 0;
        std::uint32_t status = kUnknown;
        char name[kNameLength + 1] = {};  // cut to 27 characters
    };

    // Where capture reads from: fills at most capacity contexts and answers how many.
    using Source = std::uint32_t (*)(Context* out, std::uint32_t capacity);

    Thread() = default;
    ~Thread() override = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Fills the contexts with the program's threads in identifier order (at most 100, the
    // rest as constructed) and sets count; a platform that lists no thread leaves count 0.
    void capture();

    std::uint32_t count = 0;
    Context contexts[kContextCount];
};

namespace testing {
// Replaces the platform's list for capture (null: the platform's again).
void setThreadSource(Thread::Source source);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Debug::Threading
