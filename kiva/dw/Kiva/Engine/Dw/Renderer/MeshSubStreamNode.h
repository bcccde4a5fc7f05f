// The resource node of sub-stream data ("msst", Formats/stream.txt): extra vertex streams in
// the stream-record layout that a model instance puts in place of a model's stream of the
// same tag. Each stream's buffer is a sub-block of the data (inline) or of the video-memory
// handle; a stream that does not fit its data, or that lies in video memory with no place
// there, gets the 4-byte dummy buffer with a report. Made on the loading thread.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/MeshStream.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

inline constexpr std::uint32_t kTypeMeshSubStream = SceneGraph::Resource::MakeTypeCode("msst");

class MeshSubStreamNode final : public SceneGraph::NodeTrait<MeshSubStreamNode, SceneGraph::Resource::ResourceNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    // A node over the data's handle (and the video-memory handle, or null) for type "msst";
    // null for any other type code, no data, or no memory. The node keeps the handles.
    static MeshSubStreamNode* Create(const std::uint32_t* type, const char* name,
                                     ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data,
                                     ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram);
    ~MeshSubStreamNode() override;  // frees the buffers and their sub-blocks

    std::int32_t GetStreamCount() const { return std::int32_t(tags_.size()); }
    std::uint16_t GetTag(std::int32_t i) const { return tags_[std::size_t(i)]; }
    RenderInterface::VertexBuffer* GetBuffer(std::int32_t i) const { return buffers_[std::size_t(i)]; }

private:
    MeshSubStreamNode() = default;
    void ReadStreams();

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram_ = nullptr;
    std::vector<std::uint16_t> tags_;
    std::vector<RenderInterface::VertexBuffer*> buffers_;
    std::vector<SubBlockSource*> sources_;
};

// "msst": nodes on the package's block only (from memory: nothing is made).
class MeshSubStreamNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
