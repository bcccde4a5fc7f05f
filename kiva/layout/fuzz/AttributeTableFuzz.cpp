// libFuzzer entry over attribute tables. The first byte chooses the source: even, the rest
// is a host table (big-endian header, columns, rows) given to an attribute object through
// its table resolver; odd, the rest is a chunk whose record at offset 4 is an attribute
// record with its column, row and named-value tables. Every query runs over every column
// and a spread of rows; nothing may read outside the input.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;

constexpr Mem::AllocTag kTag = Mem::MakeTag("Fuzz.Attribute");

int Quiet(const char*, int) { return 0; }

Alt::ISpace* gHeap = nullptr;
SG::ResourceAsyncManager* gManager = nullptr;
SG::Resource::ResourceNode* gTable = nullptr;

SG::Resource::ResourceNode* Resolve(const char*) { return gTable; }

bool Start() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    if (!Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "AttrFuzz"), true))
        return false;
    gHeap = Alt::createSystemHeapSpace("AttrFuzzHeap");
    if (!gHeap) return false;
    Alt::SetResourceSeparateHeap(gHeap);
    gManager = new (kTag) SG::ResourceAsyncManager();
    L::AttributeTableResolver = &Resolve;
    return gManager != nullptr;
}

void Query(L::AttributeBaseObject* a) {
    const std::uint32_t columns = a->GetColumnCount();
    const std::uint32_t limit = columns < 64 ? columns : 64;
    for (std::int32_t c = -1; c <= std::int32_t(limit); ++c) {
        (void)a->GetColumnName(c);
        (void)a->GetColumnWord(c);
        const std::uint32_t rows = a->GetRowCount(c);
        const std::uint32_t probe[] = {0, 1, 2, rows / 2, rows - 1, rows, rows + 1, 0xFFFF, 0xFFFFFFFFu};
        for (std::uint32_t r : probe) (void)a->GetValue(c, r);
    }
    const char* names[] = {"DrawEnv", "ShadowID", "plumless", "", nullptr};
    for (const char* n : names) {
        (void)a->FindColumn(n);
        (void)a->GetNamedValue(n ? n : "x");
        (void)a->GetValueByName(n, 3);
    }
    (void)a->GetRowData();
    (void)a->GetCollisionResourceName();
    (void)a->GetTypeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Start();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    auto* a = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::AttributeBaseObject;
    if (!a) return 0;
    const std::uint8_t* body = data + 1;
    const auto length = std::uint32_t(size - 1);
    if ((data[0] & 1) == 0) {
        auto* node = new (kTag) SG::Resource::ResourceNode();
        node->AddRef();
        node->SetName("btable");
        gTable = new (kTag) SG::Resource::ResourceNode();
        gTable->AddRef();
        if (length) {
            Alt::IHandle* handle = gHeap->AllocateHandle(length, 16, "AttrFuzz");
            if (handle) {
                std::memcpy(handle->GetAddress(), body, length);
                gTable->SetDataHandle(handle);
            }
        }
        a->SetCollisionNode(node);
        Query(a);
        gTable->Release();
        gTable = nullptr;
        node->Release();
        delete a;  // drops its reference on the collision node
        gManager->Update();
    } else {
        a->SetData(L::ChunkView(body, length), 4);
        Query(a);
        delete a;
    }
    return 0;
}
