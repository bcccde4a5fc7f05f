// libFuzzer entry over the resource package reader and the tree build: the input is a whole
// package image. It is parsed twice (the second parse sees the converted image), every answer
// of the reader is read, the tree is built, searched and walked for references, then freed.
// Nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData;

void Quiet(const char*, int) {}

void ReadAll(const ResourceData& data) {
    volatile std::uint64_t sink = data.GetRootType();
    for (std::uint32_t i = 0; i < data.GetCount(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(data.GetData(i));
        const std::uint32_t size = data.GetSize(i);
        if (size) sink = sink + bytes[0] + bytes[size - 1];
        sink = sink + std::strlen(data.GetEntryName(i)) + data.GetType(i) + data.GetIdHalf(i, 0) + data.GetIdHalf(i, 1);
        (void)data.FindData(data.GetEntryName(i), 1);
    }
}

class Listener : public R::IReferenceRequestListener {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static Alt::ISpace* heap = [] {
        SG::logCallback = &Quiet;
        Alt::ISpace* space = Alt::createSystemHeapSpace("FuzzResourceHeap");
        Alt::SetResourceSeparateHeap(space);
        return space;
    }();
    (void)heap;
    if (size > 0xFFFFFFFFu) return 0;
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(image.get(), input, size);

    ResourceData first(image.get(), std::uint32_t(size));
    ReadAll(first);
    ResourceData second(image.get(), std::uint32_t(size));
    ReadAll(second);

    SG::ResourceAsyncManager manager;
    SG::ReferencePtr<R::ResourceNode> root(R::BuildResourceTree(nullptr, FixedName::fromText("fuzz"), &second));
    if (root) {
        const std::uint32_t any = 0;
        (void)root->FindAllNodes(&any, false);
        (void)root->FindResource(&any, FixedName::fromText("a"), false);
        Listener listener;
        root->RequestReferences(&listener);
    }
    root.Reset();
    manager.Update();
    return 0;
}
