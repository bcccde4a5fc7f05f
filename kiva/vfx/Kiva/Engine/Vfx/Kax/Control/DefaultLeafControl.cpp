/*
 * Builds the control table for leaves that bring none of their own, in one aligned allocation. The
 * constructor looks up the three root modules in the context and hands them to
 * CreateLeafParamsHeader_, which lays out header, entries and parameter blocks at offsets fixed at
 * compile time. The destructor gives the block back.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>

#include <cstddef>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

namespace {

// Rounds up with a mask, so the alignment must be a power of two: 20 with 16 gives 35 & ~15 = 32.
constexpr std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// Each offset builds on the one before, so a new entry or parameter block must be added to this
// chain as well as to the count.
constexpr std::size_t kEntriesEnd = sizeof(LeafControlTable) + 3 * sizeof(LeafControlEntry);
constexpr std::size_t kLifeAt = AlignUp(kEntriesEnd, 16);
constexpr std::size_t kMatrixAt = AlignUp(kLifeAt + sizeof(LeafLifeParameter), 16);
constexpr std::size_t kColorAt = AlignUp(kMatrixAt + sizeof(MatrixLeafParameter), 16);
constexpr std::size_t kBlockSize = AlignUp(kColorAt + sizeof(ColorLeafParameter), 16);

}  // namespace

DefaultLeafControl::DefaultLeafControl(Context* context)
    : life_(context->FindControlModule(Context::kRootControlNames[0])),
      matrix_(context->FindControlModule(Context::kRootControlNames[1])),
      color_(context->FindControlModule(Context::kRootControlNames[2])) {
    table_ = CreateLeafParamsHeader_(life_, matrix_, color_);
    if (!table_) Common::Io::StopProgram("[DefaultLeafControl] alloc error.");
}

// One Free is enough: entries and parameters lie inside the block and need no destructors.
DefaultLeafControl::~DefaultLeafControl() { Common::Memory::Free(table_); }

LeafControlTable* DefaultLeafControl::CreateLeafParamsHeader_(const ControlModule* life, const ControlModule* matrix,
                                                              const ControlModule* color) {
    char* block = static_cast<char*>(
        Common::Memory::Malloc(kBlockSize, Common::Memory::kCategoryKax, 16,
                               "Varn::Kiva::Engine::Vfx::Kax::Control::DefaultLeafControl::CreateLeafParamsHeader_",
                               __FILE__, __LINE__));
    if (!block) return nullptr;
    auto* table = new (block) LeafControlTable;
    table->count = 3;
    auto* lifeParameter = new (block + kLifeAt) LeafLifeParameter;
    auto* matrixParameter = new (block + kMatrixAt) MatrixLeafParameter{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}};
    auto* colorParameter = new (block + kColorAt) ColorLeafParameter{{1, 1, 1, 1}};
    LeafControlEntry* entries = table->Entries();
    // The parameter pointers aim into this same block, so the table cannot be copied or moved byte
    // by byte.
    new (&entries[0]) LeafControlEntry{kLifeControlId, lifeParameter, life};
    new (&entries[1]) LeafControlEntry{kMatrixControlId, matrixParameter, matrix};
    new (&entries[2]) LeafControlEntry{kColorControlId, colorParameter, color};
    return table;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
