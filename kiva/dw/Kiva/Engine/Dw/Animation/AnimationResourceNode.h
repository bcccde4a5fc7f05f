// The resource node of a motion binary ("mtb"): it holds the binary in a movable block,
// checks it once at attach and builds MotionCurveContainers from it, re-pointing its own
// container's curves whenever the block moves. A binary that fails the check (or has no
// motion-binary magic) gives empty containers, as an old one does, with a report naming the
// node. Builds run under one process-wide lock; rebinding runs on the thread that moves
// blocks and takes no lock.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {

class MotionCurveContainer;
struct MotionBinaryView;

// The process-wide lock of container builds: made when there is none (module start-up, an
// attach, a build), deleted at module shutdown.
void CreateMotionBuildLock();
void DeleteMotionBuildLocks();
bool HasMotionBuildLock();

// A caller's allocator for nodes and curve blocks.
class IAnimationAllocator {
public:
    virtual ~IAnimationAllocator() = default;
    virtual void* AllocateTagged(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag& tag) = 0;
    virtual void* Allocate(std::size_t size) = 0;  // null when exhausted
    virtual void Free(void* block) = 0;
};

struct AnimationAllocatorHolder {
    IAnimationAllocator* allocator = nullptr;
};

// Curve blocks up to this size come from a caller's allocator; larger ones from the global
// space, with a request to convert the binary again.
constexpr std::uint32_t kAllocatorBlockLimit = 8192;

class AnimationResourceNode final
    : public SceneGraph::NodeTrait<AnimationResourceNode, SceneGraph::Resource::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    enum Flags : std::uint8_t {
        kCallerHandle = 1 << 0,       // the node never frees the data handle
        kBlockFromAllocator = 1 << 1, // the last curve block came from the allocator
        kStreamBigEndian = 1 << 3,    // the packed joint stream is not converted yet
        kOwnsContainer = 1 << 4,      // the node builds its container at attach and owns it
    };

    AnimationResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint8_t flags,
                          IAnimationAllocator* allocator);
    ~AnimationResourceNode() override;

    // Checks the length bytes of the handle's data, sizes the curve block, builds the own
    // container when the node owns one and listens to the handle. Once, after the name.
    void Attach(std::size_t length);

    // A new container in a new curve block; null when the block or a curve cannot be had.
    // Give it back with ReleaseCurveContainer unless it is the node's own.
    MotionCurveContainer* BuildCurveContainer();
    void ReleaseCurveContainer(MotionCurveContainer* container);  // null ignored
    // Re-points container and its curves at the handle's current data.
    void RebindCurves(MotionCurveContainer* container);

    std::uint16_t GetHeaderTrackCount() const;  // 0 for a refused binary
    MotionCurveContainer* GetContainer() const { return container_; }
    const unsigned char* GetData() const { return data_; }
    std::uint32_t GetCurveBlockSize() const { return sizeWord_ & 0x07FFFFFFu; }
    std::uint8_t GetFlags() const { return flags_; }
    bool IsRefused() const { return refused_; }
    IAnimationAllocator* GetAllocator() const { return allocator_; }
    // The movable block of the motion data; null once the node has let it go.
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetHandle() const { return handle_; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                          std::uint32_t userValue) override;

    // Destroys a node the factory made from a caller's allocator and gives its memory back.
    static void DestroyWithAllocator(AnimationResourceNode* node, IAnimationAllocator* allocator);

private:
    MotionCurveContainer* BuildEmpty(bool withView);
    void FreeBlock(void* block, bool fromAllocator);
    // The packed stream's address and size, moving it below the 16-byte boundary once.
    void LocatePackedStream(MotionCurveContainer* container, const MotionBinaryView& view, bool mayMove);
    // Checks the still unconverted packed stream once, at attach; a stream that fails is dropped.
    void CheckPackedStream(const MotionBinaryView& view);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    const unsigned char* data_ = nullptr;
    MotionCurveContainer* container_ = nullptr;
    std::uint32_t blockSize_ = 0;
    unsigned char* blockBase_ = nullptr;
    unsigned char* blockCursor_ = nullptr;
    IAnimationAllocator* allocator_;
    std::uint8_t flags_;
    std::uint32_t sizeWord_ = 0;
    bool refused_ = false;
    bool streamMoved_ = false;  // the unaligned packed stream has been moved down
    bool streamRefused_ = false;  // the packed stream failed its check: containers go without
    std::uint32_t streamSize_ = 0;
};

// Makes animation resource nodes; register it for "mtb". The tree build's extra word carries
// no allocator on this build: pass a holder through the typed calls instead.
class AnimationResourceNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;

    // Copies the bytes into a movable block (alignment 128) of the resource separate heap.
    // With an allocator the node comes from it, is not auto-deleting and does not build at
    // attach. Null when the node or the block cannot be had.
    AnimationResourceNode* CreateFromMemory(const std::uint32_t* type, const char* name, const void* data,
                                            std::uint32_t size, const AnimationAllocatorHolder* holder);
    // On the caller's handle, which the node never frees. With an allocator the node keeps it
    // and builds at attach only when characters 2-5 of the name read "f_fa".
    AnimationResourceNode* CreateOnHandle(const std::uint32_t* type, const char* name,
                                          ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                          const AnimationAllocatorHolder* holder);
};

inline constexpr std::uint32_t kTypeMotion = SceneGraph::Resource::MakeTypeCode("mtb");

}  // namespace Varn::Kiva::Engine::Dw::Animation
