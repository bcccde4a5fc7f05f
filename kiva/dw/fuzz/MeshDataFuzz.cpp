// libFuzzer entry over mesh and model data: the input is converted as one stream record, set
// as one envelope and read as sub-stream data, then read as model data whose parts' meshes
// are all built (without a device: buffers are made empty), on the data's handle and without,
// and finally built whole by a model node with its arena. Each use gets an exact copy, so a
// read past it is one past the allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

int Quiet(const char*, int) { return 0; }

std::uint32_t BuildParts(std::vector<std::uint8_t>& bytes, bool onHandle) {
    R::ChunkTree tree(bytes.data(), std::uint32_t(bytes.size()));
    Alt::Handle handle(bytes.data(), std::uint32_t(bytes.size()));
    std::uint32_t sum = 0;
    for (const R::ChunkView& holder : {tree.root, tree.root.FindChild("MDLC")}) {
        for (std::uint32_t p = 0; p < 4; ++p) {
            const R::ChunkView part = holder.FindChild("MDL", p);
            if (!part.IsValid()) break;
            const std::uint32_t count = part.CountChildren("MESH");
            R::MeshContainer container(part, std::int32_t(count));
            for (std::uint32_t j = 0; j < count && j < 8; ++j)
                sum += R::BuildMesh(container, part, j, onHandle ? &handle : nullptr, nullptr);
            for (const R::Mesh* mesh : container.meshes) {
                sum += std::uint32_t(mesh->vertexBuffers.size() + mesh->streams.entries.size());
                for (const R::Mesh::Envelope& e : mesh->envelopes) sum += e.GetMember(e.memberCount - 1);
            }
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    std::vector<std::uint8_t> record(data, data + size);
    std::uint32_t sum = std::uint32_t(R::ConvertStreamToNative(record.data(), std::uint32_t(record.size())));
    const R::StreamRecord view(record.data(), std::uint32_t(record.size()));
    if (view.IsValid())
        for (std::int32_t i = 0; i < view.GetElementCount(); ++i) sum += R::StreamElementSize(view.GetElement(i));
    R::Mesh::Envelope envelope;
    sum += envelope.Set(data, std::uint32_t(size)) + envelope.GetMember(0);

    std::vector<std::uint8_t> streams(data, data + size);
    {
        Alt::Handle handle(streams.data(), std::uint32_t(streams.size()));
        std::vector<std::uint8_t> videoMemory(4096);
        Alt::Handle vram(videoMemory.data(), std::uint32_t(videoMemory.size()));
        const std::uint32_t type = R::kTypeMeshSubStream;
        R::MeshSubStreamNode* node = R::MeshSubStreamNode::Create(&type, "fuzz", &handle, &vram);
        if (node) sum += std::uint32_t(node->GetStreamCount());
        delete node;
    }

    std::vector<std::uint8_t> model(data, data + size);
    sum += BuildParts(model, true);
    std::vector<std::uint8_t> copy(data, data + size);
    sum += BuildParts(copy, false);

    // The whole model node, its arena open while it builds.
    static const bool context = R::CreateFixedMemoryContext();
    (void)context;
    std::vector<std::uint8_t> store(size + 16);
    auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.data()) + 15) & ~std::uintptr_t(15));
    std::copy(data, data + size, aligned);
    {
        Alt::Handle handle(aligned, std::uint32_t(size));
        const std::uint32_t type = R::kTypeModel;
        ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<R::ModelResourceNode> node(
            R::ModelResourceNode::CreateOnHandle(&type, "fuzz", &handle, nullptr));
        if (node) sum += std::uint32_t(node->GetContainers().size() + node->GetDependencies().size()) + node->GetGrid().valid;
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    return 0;
}
