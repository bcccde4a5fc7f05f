// The actor resolver an effect is created through: its creator (a layout, a cutscene, the
// game's simple effects) names the actors the effect's data asks for and the memory category
// its effects live in. The answers here are those of a creator that resolves nothing; the
// construction of an effect asks slots 1 and 2, the others are kept for the creators.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class IActor;
}

namespace Varn::Kiva::Engine::Vfx::Kax {

class Leaf {
public:
    static constexpr std::uint32_t kDefaultCategory = 97;

    virtual ~Leaf() = default;
    // The actor of that name (terminated; length without the terminator); null: none, which
    // the effect logs as a bind error.
    virtual IVfxObject::IActor* GetActor(const char*, std::int32_t) { return nullptr; }
    // The memory category of the effects made through this resolver.
    virtual std::uint32_t GetMemoryCategory() const { return kDefaultCategory; }
    virtual std::uint32_t GetQuery3() const { return 0; }
    virtual std::uint32_t GetQuery4() const { return 128; }
    virtual bool GetQuery5() const { return false; }
    virtual void* Get6(std::uintptr_t, std::uintptr_t) const { return nullptr; }
    virtual bool GetQuery7() const { return false; }
    virtual bool GetQuery8() const { return false; }
    // The creator's kind (the layout's, the cutscene's): also its allocation kind.
    virtual std::uint32_t GetKind() const = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
