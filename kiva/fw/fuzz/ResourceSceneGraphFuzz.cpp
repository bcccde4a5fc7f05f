// libFuzzer entry over the world's resource scene graph: the input is one block of resource
// data as a loader hands it over. The graph reads its header, copies it into the resource
// heap and builds a node (a test kind, the layout kind, a plain copy or a whole package),
// which is searched and removed again. Nothing may read outside the input.
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = ::Varn::Kiva::Engine::Memory;

void QuietGraph(const char*, int) {}
int QuietEngine(const char*, int) { return 0; }

struct Setup {
    Setup() {
        SG::logCallback = &QuietGraph;
        ::Varn::Kiva::Engine::engineLogCallback = &QuietEngine;
        heap = Alt::createSystemHeapSpace("FuzzResourceHeap");
        Alt::SetResourceSeparateHeap(heap);
        manager = new (Mem::MakeTag("Fuzz")) SG::ResourceAsyncManager();
        graph = new SO::ResourceSceneGraph();
        // Kinds a few of the tests' blocks name go to plain factories.
        for (const char* kind : {"tst", "phb", "fbib"})
            R::GetResourceFactorySet()->RegisterFactory(R::MakeTypeCode(kind),
                                                        new (Mem::MakeTag("Fuzz")) R::DefaultResourceNodeFactory());
    }
    Alt::ISpace* heap = nullptr;
    SG::ResourceAsyncManager* manager = nullptr;
    SO::ResourceSceneGraph* graph = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static Setup setup;
    if (size > 0xFFFFFFFFu) return 0;
    SO::ResourceSceneGraph& graph = *setup.graph;
    R::ResourceNode* node =
        graph.CreateNodeFromBytes(FixedName::fromText("fuzz"), "fuzz", size ? input : nullptr, std::uint32_t(size),
                                  nullptr);
    if (node) {
        volatile std::uintptr_t sink = reinterpret_cast<std::uintptr_t>(graph.FindNodeBelow(FixedName::fromText("a"), 0, node));
        sink = sink + reinterpret_cast<std::uintptr_t>(graph.FindChild("fuzz", nullptr));
        (void)sink;
        graph.RemoveNode(node);
    }
    setup.manager->Update();
    return 0;
}
