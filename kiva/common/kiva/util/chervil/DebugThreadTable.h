// The engine's debug thread table, which the debug tools' thread-list viewer reads: an owner
// word and 100 entries. Nothing records live threads in it, so the viewer sees the entries as
// constructed. Freed through the memory space that holds its block.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Debug::Threading {

class Thread : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::int32_t kContextCount = 100;

    class Context {
    public:
        virtual ~Context() = default;
        std::uint32_t words[2] = {0, 0};
        std::uint32_t state = 7;
        std::uint32_t word3 = 0;
    };

    Thread() = default;
    ~Thread() override = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void* owner = nullptr;
    Context contexts[kContextCount];
};

}  // namespace Varn::Kiva::Engine::Debug::Threading
