// libFuzzer entry over the item directory and attribute tables of mesh collision data as the
// layout's physics bridge reads them: the input is the mesh data, whose total size (header
// word 8) is set to the input's length as the mesh check guarantees. Every column of a table
// the bridge accepts is read whole; columns past the count must answer nothing.
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace DK = ::Varn::Kiva::Engine::Lay::Default::External::Kinet;
namespace Mem = ::Varn::Kiva::Engine::Memory;

int Quiet(const char*, int) { return 0; }

volatile std::uint64_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DK::LayPhysicsManager* manager = [] {
        ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
        Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayFuzz"), true);
        return new (Lay::LayTag("Kiva.Lay.Extrn.Kinet")) DK::LayPhysicsManager();
    }();
    if (!manager || size < 128 || size > (1u << 20)) return 0;
    std::vector<std::uint64_t> block(size / 8 + 1);
    auto* mesh = reinterpret_cast<unsigned char*>(block.data());
    std::memcpy(mesh, data, size);
    const std::uint32_t total = std::uint32_t(size);
    std::memcpy(mesh + 8, &total, 4);

    if (const void* table = manager->FindAttributeTable(mesh)) {
        const std::uint32_t count = manager->GetAttributeColumnCount(table);
        for (std::uint32_t i = 0; i < count && i < 4096; ++i) {
            if (const char* name = manager->GetAttributeColumnName(table, i)) sink = sink + std::strlen(name);
            const auto* bytes = static_cast<const unsigned char*>(manager->GetAttributeColumnData(table, i));
            const std::uint32_t n = manager->GetAttributeColumnSize(table, i);
            for (std::uint32_t b = 0; bytes && b < n; ++b) sink = sink + bytes[b];
            sink = sink + manager->GetAttributeColumnStride(table, i) + manager->GetAttributeColumnFlag(table, i);
        }
        if (manager->GetAttributeColumnName(table, count) || manager->GetAttributeColumnData(table, count) ||
            manager->GetAttributeColumnSize(table, count) || manager->GetAttributeColumnFlag(table, count))
            __builtin_trap();
    }
    for (std::uint16_t kind : {std::uint16_t(30), std::uint16_t(12), std::uint16_t(0)}) {
        std::int32_t position = 0;
        for (int round = 0; round < 64; ++round) {
            const auto* item = static_cast<const unsigned char*>(manager->FindMeshItem(mesh, kind, &position));
            if (!item) break;
            if (item < mesh || item > mesh + size) __builtin_trap();
            sink = sink + *item;
            ++position;
        }
    }
    return 0;
}
