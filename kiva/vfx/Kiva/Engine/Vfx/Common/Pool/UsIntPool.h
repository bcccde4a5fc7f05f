// A key pool whose links each hold one pointer-sized value (an address or a number): the
// reference lists of the runtime resources. Built in place at the start of its block, as
// BasePool. A root key that is not a root or not in use, and a full pool, stop the program.
#pragma once
#include <Kiva/Engine/Vfx/Common/Pool.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Pool {

class UsIntPool : public BasePool {
public:
    using Value = std::uintptr_t;

    explicit UsIntPool(std::uint32_t blockSize) : BasePool(blockSize, sizeof(Value)) {}

    // A new link key at the end of root's chain holding value; 0 (nothing made) for root 0.
    std::uint32_t AddValue(std::uint32_t root, Value value);
    // The first link key of root's chain holding value, or 0 (also for root 0).
    std::uint32_t FindValue(std::uint32_t root, Value value) const;
    Value GetLinkValue(std::uint32_t link) const;
    void SetLinkValue(std::uint32_t link, Value value);
    void DebugPrint() const;

protected:
    void PrintLinkLine_(std::uint32_t n, std::uint32_t link) const override;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Pool
