// libFuzzer entry over layout binaries: the input is a whole lyb image. It goes through the
// resource node (header swap and check on a private copy), the one-time chunk check, and a
// walk of every record through the chunk view: header object, texts, class chains, folder
// children and the instance, divide-map and settings fields. Nothing may read outside the copy.
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;

int Quiet(const char*, int) { return 0; }

volatile std::uint64_t sink;

void Take(const char* text) {
    if (text) sink = sink + std::strlen(text);
}

void Walk(const L::ChunkView& chunk) {
    L::LayoutHeaderObject header;
    if (!L::ReadHeaderObject(chunk, &header)) return;
    Take(header.package), Take(header.text), Take(header.group), Take(header.project), Take(header.projectVersion);
    for (std::uint32_t i = 0; i < header.recordCount; ++i) {
        const std::uint32_t record = L::GetRecord(chunk, header, i);
        Take(L::GetRecordName(chunk, record));
        sink = sink + L::GetRecordClassCrc(chunk, record);
        for (const char* path : {L::kClassSettings, L::kClassBaseObject, L::kClassInstance, L::kClassUnitTree,
                                 L::kClassSharedFolder, L::kClassDivideMapFolder, L::kClassDrawEnv})
            sink = sink + L::RecordIsOfClass(chunk, record, path);
        const std::uint32_t children = L::GetFolderChildCount(chunk, record);
        for (std::uint32_t c = 0; c < children && c < 4096; ++c) sink = sink + L::GetFolderChild(chunk, record, c);
        L::LayoutInstanceRecord instance;
        if (L::ReadInstanceRecord(chunk, record, &instance)) sink = sink + instance.baseObject;
        std::int16_t block[3];
        if (L::ReadDivideMapCoordinate(chunk, record, block)) sink = sink + std::uint16_t(block[0]);
        L::LayoutSettingsRecord settings;
        if (L::ReadSettingsRecord(chunk, record, &settings))
            for (std::uint32_t e = 0; e < settings.tableCount; ++e) {
                std::uint32_t key = 0, value = 0;
                if (L::GetSettingsEntry(chunk, settings, e, &key, &value)) sink = sink + key + value;
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
        return Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayFuzz"), true);
    }();
    if (!ready || size > (1u << 20)) return 0;
    Lay::Resource::LayoutResourceNodeFactory factory;
    SG::ReferencePtr<SG::Resource::ResourceNode> out;
    const std::uint32_t code = Lay::Resource::GetLayoutResourceTypeCode();
    factory.CreateNodeFromMemory(out, &code, "fuzz.lyb", data, std::uint32_t(size), 0);
    auto* node = SG::DownCast<Lay::Resource::LayResourceNode>(out.Get());
    if (!node || node->GetDataCount() == 0) return 0;
    const L::ChunkView chunk = L::OpenLayoutChunk(node->GetData(0), node->GetDataSize(0), "fuzz.lyb");
    if (!chunk.IsEmpty()) Walk(chunk);
    // A second open sees the marked chunk and must agree.
    const L::ChunkView again = L::OpenLayoutChunk(node->GetData(0), node->GetDataSize(0), "fuzz.lyb");
    if (again.IsEmpty() != chunk.IsEmpty()) __builtin_trap();
    return 0;
}
