// The context's default leaf control: the control list of leaves that bring no table of their
// own. It holds the three root modules (found by name; null when the context lacks one) and a
// leaf control table in one 16-byte aligned block: the life (-3), matrix (-1) and colour (-2)
// entries with their default parameter blocks. Built once per module registration.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

struct ControlModule;

inline constexpr std::int16_t kMatrixControlId = -1;
inline constexpr std::int16_t kColorControlId = -2;
inline constexpr std::int16_t kLifeControlId = -3;

struct LeafControlEntry {
    std::int16_t controlId = 0;
    const void* parameter = nullptr;
    const ControlModule* module = nullptr;
};

// A leaf control table: the count, then count entries right after the header.
struct alignas(LeafControlEntry) LeafControlTable {
    std::uint32_t count = 0;
    LeafControlEntry* Entries() { return reinterpret_cast<LeafControlEntry*>(this + 1); }
    const LeafControlEntry* Entries() const { return reinterpret_cast<const LeafControlEntry*>(this + 1); }
    // The entry of a control id, or null.
    const LeafControlEntry* Find(std::int16_t controlId) const {
        for (std::uint32_t i = 0; i < count; ++i)
            if (Entries()[i].controlId == controlId) return &Entries()[i];
        return nullptr;
    }
};
static_assert(sizeof(LeafControlTable) % alignof(LeafControlEntry) == 0, "entries follow the header aligned");

struct LeafLifeParameter {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::uint8_t enabled = 1;
};

struct alignas(16) MatrixLeafParameter {
    float translation[4];  // w not set
    float rotation[4];
    float scale[4];
};

struct alignas(16) ColorLeafParameter {
    float rgba[4];
};

class DefaultLeafControl : public Common::Object {
public:
    // Stops with "[DefaultLeafControl] alloc error." when the table cannot be allocated.
    explicit DefaultLeafControl(Context* context);
    ~DefaultLeafControl() override;
    DefaultLeafControl(const DefaultLeafControl&) = delete;
    DefaultLeafControl& operator=(const DefaultLeafControl&) = delete;

    // Valid while this object lives.
    const LeafControlTable* GetTable() const { return table_; }
    const ControlModule* GetLifeModule() const { return life_; }
    const ControlModule* GetMatrixModule() const { return matrix_; }
    const ControlModule* GetColorModule() const { return color_; }

    // The table's one block (null when the allocation fails).
    static LeafControlTable* CreateLeafParamsHeader_(const ControlModule* life, const ControlModule* matrix,
                                                    const ControlModule* color);

private:
    const ControlModule* life_;
    const ControlModule* matrix_;
    const ControlModule* color_;
    LeafControlTable* table_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
