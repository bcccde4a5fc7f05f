// Camera binaries ("ccb", CameraBinaryFormat.txt) as scene-graph resource nodes in a movable
// block of the resource separate heap. The image is checked once when the node is made: a
// damaged one gets no node. The node follows its block when it moves.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

inline constexpr std::uint32_t kCameraRecordSize = 80;

// True when every offset, size, count and node list of the image lies inside size bytes.
bool CheckCameraBinary(const void* data, std::uint32_t size);

class CameraResourceNode
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<CameraResourceNode, SGR::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

    // Copies length bytes into a block (alignment 16) the node owns. Null, with a level-3
    // report for a damaged image, when the image fails its check or memory cannot be had.
    static CameraResourceNode* CreateCopy(std::uint32_t typeCode, const char* name, const void* data,
                                          std::uint32_t length);
    // Over a block the node never frees; the block's size bounds the check.
    static CameraResourceNode* CreateOnBlock(std::uint32_t typeCode, const char* name,
                                             ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block);
    ~CameraResourceNode() override;

    // The binary's current address; null once the block is released.
    const std::uint8_t* GetData() const { return data_; }
    std::uint32_t GetLength() const { return length_; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    bool OwnsBlock() const { return ownsBlock_; }
    std::int32_t GetMemorySize() const override { return 0; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                          std::uint32_t userValue) override;

private:
    CameraResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, std::uint32_t length, bool owns);
    void Initialise(std::uint32_t typeCode, const char* name);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t length_;
    bool ownsBlock_;
};

class CameraResourceNodeFactory final : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SGR::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
    SGR::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                  ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                  std::int32_t extra) override;
};

inline constexpr std::uint32_t kTypeCamera = SGR::MakeTypeCode("ccb");

}  // namespace Varn::Kiva::Engine::Cut::Plugins
