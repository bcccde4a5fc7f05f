// libFuzzer entry over whole layout builds: the input is a lyb image. It becomes a layout
// resource node; a layout is set up from it (every record by its class, unit trees expanded
// under the placing instances), every block it has data for is rebuilt at once and once in
// steps, one block is released with its rebindable base objects, instances are looked up by
// layout name and sound-effect blend boxes are searched at each placed sound effect, and the
// layout is finalised and destroyed. Nothing may read outside the node's copy or leak.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;

int Quiet(const char*, int) { return 0; }

class IPlainObject : public L::ILayoutBaseObject {};
class PlainObject : public L::LayoutBaseObject<IPlainObject> {
public:
    explicit PlainObject(std::int32_t type) : type_(type) {}
    std::int32_t GetType() override { return type_; }

private:
    std::int32_t type_;
};

class PlainCreator : public L::LayoutBaseObjectCreator {
public:
    PlainCreator(std::int32_t type, const char* path) : LayoutBaseObjectCreator(type, path) {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) PlainObject(GetType());
    }
};

// The fuzz input drives plain objects of these types in place of the built-in ones.
void Replace(L::ILayoutObjectFactory* factory, std::int32_t type, const char* path) {
    if (L::ILayoutBaseObjectCreator* old = factory->FindCreator(type)) {
        factory->UnregisterCreator(type);
        delete old;
    }
    factory->RegisterCreator(new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) PlainCreator(type, path));
}

bool Setup(void*) {
    if (!Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayFuzz"), true))
        return false;
    auto* factory = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory;
    if (!factory) return false;
    Replace(factory, 1, "BaseObjects/BG/BGChipBaseObject");
    Replace(factory, 8, "BaseObjects/TriggerBox/TriggerBoxBaseObject");
    Replace(factory, 6, "BaseObjects/SE/SEBaseObject");
    Lay::SetLayoutObjectFactory(factory);
    Lay::SetLayoutWorld(new (Lay::LayTag("Kiva.Lay.Layout.World")) L::LayoutWorld);
    return Lay::GetLayoutWorld() != nullptr;
}

bool Start() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    return Lay::InitializeLayoutSystem(&Setup, nullptr) == 0;
}

void SearchBlendBoxes(L::ILayoutManager* layout) {
    Lay::FindInstanceObject("fuzz.lyb", "Always");
    const L::LayoutInstanceList* sounds = layout->GetInstanceObjectsOfType(6);
    if (!sounds) return;
    for (std::uint32_t i = 0; i < sounds->GetCount(); ++i) {
        ::Varn::Kiva::Engine::Math::Vector at;
        (*sounds)[i]->GetLocalTranslation(&at);
        Lay::SEBlendResult result;
        Lay::FindSEBlendAtPosition(at, &result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Start();
    if (!ready || size > (1u << 20)) return 0;
    Lay::Resource::LayoutResourceNodeFactory nodes;
    SG::ReferencePtr<SG::Resource::ResourceNode> node;
    const std::uint32_t code = Lay::Resource::GetLayoutResourceTypeCode();
    nodes.CreateNodeFromMemory(node, &code, "fuzz.lyb", data, std::uint32_t(size), 0);
    if (!node.Get()) return 0;
    L::ILayoutWorld* world = Lay::GetLayoutWorld();
    auto* layout = static_cast<L::LayoutManager*>(world->CreateLayout());
    if (!layout) return 0;
    if (layout->SetupFromNode(node.Get(), nullptr)) {
        Lay::Common::TDynamicArray<L::LayoutBlockCoordinate> coordinates;
        layout->GetBlockCoordinates(&coordinates);
        for (const L::LayoutBlockCoordinate& c : coordinates) {
            layout->RebuildBlock(c);
            bool success = false;
            layout->ResetRebuildBlockAsync();
            for (int step = 0; step < 8 && !layout->RebuildBlockAsync(&success, c); ++step) {
            }
            layout->GetBlockResource(c);
        }
        if (coordinates.GetCount()) {
            Lay::Common::TDynamicArray<L::ReleaseBlockAndRebindableInfo_*> rebindable;
            layout->ReleaseBlockAndCollectRebindable(coordinates[0], &rebindable);
            for (L::ReleaseBlockAndRebindableInfo_* info : rebindable) delete info;
        }
        SearchBlendBoxes(layout);
        const std::uint32_t step = 1;
        layout->Update(&step);
        layout->PostUpdate();
        layout->Finalize();
    }
    world->DestroyLayout(layout);
    return 0;
}
