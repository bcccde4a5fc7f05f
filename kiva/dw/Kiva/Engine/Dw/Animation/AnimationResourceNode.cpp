/*
 * Turns the bytes of a motion binary into a resource node that builds curve containers from them.
 * The factory creates the node, names it and calls Attach, which checks the binary, works out the
 * size of one block and starts listening to the handle. BuildCurveContainer later lays the
 * container, its records and its curve pointers out in such a block, under a lock shared by all
 * nodes. Curves are bound to the binary's address, so a moved handle leads to RebindCurves. A
 * refused binary still gives a node, whose containers are empty.
 */
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>

#include <plat/os/Sync.h>

#include <atomic>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using SceneGraph::Log;
using Byte = unsigned char;

VIREO_REGISTER_NODE_TYPE(AnimationResourceNode, &SceneGraph::Resource::ResourceNode::typeInfo);

namespace {

// Rounded up to a multiple of 16, so 100 bytes would become 112. Attach sizes the block with this
// value and BuildCurveContainer starts its cursor there, so both must use the same one.
constexpr std::size_t kContainerBytes = (sizeof(MotionCurveContainer) + 15) & ~std::size_t(15);
constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.Animation");

// Every container build, from any thread, runs under this lock. It is made at module start-up
// or by the first attach, whichever comes first, and deleted at module shutdown.
std::atomic<plat::os::CriticalSection*> gBuildLock{nullptr};

plat::os::CriticalSection& BuildLock() {
    plat::os::CriticalSection* lock = gBuildLock.load(std::memory_order_acquire);
    if (lock) return *lock;
    auto* made = new plat::os::CriticalSection();
    // When the exchange fails it loads the winner's pointer into lock, which is what the last line
    // returns.
    if (gBuildLock.compare_exchange_strong(lock, made, std::memory_order_acq_rel)) return *made;
    delete made;  // another thread made it first
    return *lock;
}

// A binary with no header tracks is handled as one track whose targets are its \"Curve\" chunks;
// TargetsOf counts them by the same rule.
const char* TrackTypeName(const MotionBinaryView& view, std::uint32_t track) {
    return view.TrackCount() == 0 ? "Curve" : view.GetTrackName(track);
}

std::uint32_t TargetsOf(const MotionBinaryView& view, std::uint32_t track) {
    return view.TrackCount() == 0 ? view.CurveCount() : view.CountChunks(view.GetTrackName(track));
}

}  // namespace

void CreateMotionBuildLock() { BuildLock(); }

// The pointer is cleared as it is taken, so a second call deletes null, and a later BuildLock
// makes a new lock. No build may be running at this point.
void DeleteMotionBuildLocks() { delete gBuildLock.exchange(nullptr, std::memory_order_acq_rel); }

bool HasMotionBuildLock() { return gBuildLock.load(std::memory_order_acquire) != nullptr; }

// Only stores its arguments; the node has no data until Attach has run.
AnimationResourceNode::AnimationResourceNode(Alt::IHandle* handle, std::uint8_t flags, IAnimationAllocator* allocator)
    : handle_(handle), allocator_(allocator), flags_(flags) {}

AnimationResourceNode::~AnimationResourceNode() {
    // The block's origin is read before the container object ends.
    const bool ownBlockFromAllocator = container_ && container_->blockFromAllocator;
    // Only the object ends here. Its memory is released at the end, using the origin saved above,
    // because the container can no longer be asked.
    if ((flags_ & kOwnsContainer) && container_) container_->~MotionCurveContainer();
    if (handle_ && registration_) handle_->RemoveListener(registration_);
    registration_ = nullptr;
    // A handle supplied by the caller stays with the caller. One that was already released is null
    // by now through OnHandleReleased.
    if (handle_ && !(flags_ & kCallerHandle) && data_) {
        if (Alt::ISpace* space = handle_->GetSpace()) space->FreeHandle(handle_);
    }
    handle_ = nullptr;
    if ((flags_ & kOwnsContainer) && container_) FreeBlock(container_, ownBlockFromAllocator);
    container_ = nullptr;
}

// For nodes placed in an allocator's memory: the destructor is called by hand and the memory goes
// back to the allocator, which must be the one it came from. A null node is ignored.
void AnimationResourceNode::DestroyWithAllocator(AnimationResourceNode* node, IAnimationAllocator* allocator) {
    if (!node) return;
    node->~AnimationResourceNode();
    allocator->Free(node);
}

void AnimationResourceNode::Attach(std::size_t length) {
    // The low 27 bits hold the curve block size; the upper five bits are kept as they are.
    sizeWord_ &= ~0x07FFFFFFu;
    container_ = nullptr;
    data_ = handle_ ? static_cast<const Byte*>(handle_->GetAddress()) : nullptr;
    BuildLock();

    // The view is later opened from the address alone, without a length, so this is where the
    // binary is held against its real size. Code that walks the chunks runs only if no reason to
    // refuse came back.
    const std::string why = CheckMotionBinary(data_, data_ ? length : 0);
    refused_ = !why.empty();
    if (refused_) {
#ifndef VIREO_FUZZ_BUILD  // quiet there: the fuzz build refuses most of its inputs
        Log(2, "[Animation] motion \"%s\" refused (%s); it plays as an empty motion", GetName(), why.c_str());
#endif
    } else if (GetMotionBinaryVersion(data_) >= kFirstSupportedVersion) {
        // Versions below the supported one get no size here; BuildCurveContainer gives them an
        // empty container.
        const MotionBinaryView view = MotionBinaryView::Open(data_);
        const std::uint32_t tracks = view.TrackCount();
        std::uint64_t targets = 0, channels = 0;
        const bool subNames = (view.Flags() & kHeaderSubNames) != 0;
        // With no header tracks the loop still runs once, for the single implied track.
        for (std::uint32_t t = 0; t < (tracks ? tracks : 1); ++t) {
            const std::uint32_t n = TargetsOf(view, t);
            targets += n;
            if (view.Version() < kFirstLongChunkVersion) {
                for (std::uint32_t k = 0; k < n; ++k)
                    channels += MotionTarget(view.FindChunk(TrackTypeName(view, t), k), subNames).GetChannelCount();
            }
        }
        // From this version on the header carries the channel total, so the chunks need not be
        // opened one by one as above.
        if (view.Version() >= kFirstLongChunkVersion) channels = ReadLE16(data_ + kChannelTotalOffset);
        // The terms mirror the cursor steps in BuildCurveContainer: 2 tracks, 5 targets and 12
        // channels take the rounded container, 2 track records, 5 target records, 5 channel sets
        // and 12 curve pointers. A change to one side needs the same change on the other, or the
        // build runs past its block. The sum is 64-bit so that a large total reaches the limit
        // test unwrapped.
        const std::uint64_t size = kContainerBytes + sizeof(TrackRecord) * (tracks ? tracks : 1) +
                                   (sizeof(TargetRecord) + sizeof(ChannelSet)) * targets + sizeof(ICurve*) * channels;
        // The size has to fit the 27 bits of sizeWord_; a larger one would spill into the bits
        // kept above them.
        if (size > 0x07FFFFFFu) {
            refused_ = true;
#ifndef VIREO_FUZZ_BUILD
            Log(2, "[Animation] motion \"%s\" refused (curve block of %llu bytes); it plays as an empty motion",
                GetName(), static_cast<unsigned long long>(size));
#endif
        } else {
            sizeWord_ |= std::uint32_t(size);
        }
        CheckPackedStream(view);
    }
    // The build reads both the block size and the verdict on the packed stream, so it comes after
    // them.
    if (flags_ & kOwnsContainer) container_ = BuildCurveContainer();
    // Registered last, so that a move callback finds the address and the node's own container
    // already in place.
    if (handle_) registration_ = handle_->AddListener(this, 0);
}

std::uint16_t AnimationResourceNode::GetHeaderTrackCount() const {
    // A refused motion reports 0, the same as a binary without header tracks, and BindMotion
    // accepts 0 for any skeleton.
    if (refused_ || !data_) return 0;
    return MotionBinaryView::Open(data_).TrackCount();
}

// Makes a container without curves. With a view it keeps the binary and its header track count,
// for versions too old to build; without one it has 0 tracks, so BindMotion adds none.
MotionCurveContainer* AnimationResourceNode::BuildEmpty(bool withView) {
    void* block;
    if (allocator_) {
        block = allocator_->Allocate(sizeof(MotionCurveContainer));
        flags_ |= kBlockFromAllocator;
    } else {
        block = Mem::GetGlobalSpace()->Allocate(sizeof(MotionCurveContainer), kNodeTag);
        flags_ &= ~kBlockFromAllocator;
    }
    if (!block) return nullptr;
    const std::uint16_t tracks = withView ? MotionBinaryView::Open(data_).TrackCount() : 0;
    auto* container = new (block) MotionCurveContainer(nullptr, withView ? data_ : nullptr, 1.0f, tracks, false);
    container->blockFromAllocator = allocator_ != nullptr;
    blockSize_ = sizeof(MotionCurveContainer);
    blockBase_ = blockCursor_ = static_cast<Byte*>(block);
    return container;
}

// The origin is passed in and not read from flags_, because flags_ describes the latest block
// built while each container records its own. A block from the allocator must not reach
// Mem::FreeBlock.
void AnimationResourceNode::FreeBlock(void* block, bool fromAllocator) {
    if (fromAllocator && allocator_) allocator_->Free(block);
    else if (!fromAllocator) Mem::FreeBlock(block);
}

// Returns null when memory runs out. Attach stores the result if the node owns its container;
// otherwise it belongs to the caller, who gives it back through ReleaseCurveContainer.
MotionCurveContainer* AnimationResourceNode::BuildCurveContainer() {
    plat::os::ScopedCriticalSection guard(BuildLock());
    if (refused_ || !data_) return BuildEmpty(false);
    const MotionBinaryView view = MotionBinaryView::Open(data_);
    if (view.Version() < kFirstSupportedVersion) {
        MotionCurveContainer* container = BuildEmpty(true);
        Log(3, "this mtb virsion is not safe : %s!!!!!!!!!", GetName());
        return container;
    }

    const std::uint32_t size = GetCurveBlockSize();
    void* block;
    bool fromAllocator = false;
    // A block over the limit comes from the global space even when there is an allocator, so its
    // origin has to be remembered separately.
    if (allocator_ && size <= kAllocatorBlockLimit) {
        block = allocator_->Allocate(size);
        fromAllocator = true;
    } else {
        block = Mem::GetGlobalSpace()->Allocate(size, kNodeTag);
        if (allocator_)
            Log(3, "%sがバイナリが古くてメモリを多く消費してます　コンバートしなおしてください", GetName());
    }
    if (!block) return nullptr;
    flags_ = std::uint8_t(fromAllocator ? flags_ | kBlockFromAllocator : flags_ & ~kBlockFromAllocator);
    blockSize_ = size;
    blockBase_ = static_cast<Byte*>(block);
    Byte* cursor = blockBase_ + kContainerBytes;

    const std::uint16_t tracks = view.TrackCount();
    // The constructor gets the address of the cursor and can move it on; the first target record
    // goes wherever it leaves it. As in Attach, no header tracks means one track.
    auto* container = new (block) MotionCurveContainer(&cursor, data_, view.EndFrame(), tracks ? tracks : 1,
                                                        (view.Flags() & kHeaderAdditive) != 0);
    container->blockFromAllocator = fromAllocator;
    const bool subNames = (view.Flags() & kHeaderSubNames) != 0;
    bool failed = false;
    for (std::uint32_t t = 0; t < (tracks ? tracks : 1u) && !failed; ++t) {
        const char* type = TrackTypeName(view, t);
        const std::uint32_t targets = TargetsOf(view, t);
        // A track's target records lie together, followed by one channel set per target with its
        // curve pointers right behind it. Two targets with 3 and 1 channels give two records, a
        // set, 3 pointers, a set, 1 pointer.
        container->GetTracks()[t].targets = reinterpret_cast<TargetRecord*>(cursor);
        cursor += sizeof(TargetRecord) * targets;
        for (std::uint32_t k = 0; k < targets && !failed; ++k) {
            const Byte* chunk = view.FindChunk(type, k);
            const MotionTarget target(chunk, subNames);
            const std::uint16_t n = target.GetChannelCount();
            std::uint16_t mask = target.GetChannelMask();
            auto* set = reinterpret_cast<ChannelSet*>(cursor);
            cursor += sizeof(ChannelSet);
            *set = ChannelSet{reinterpret_cast<ICurve**>(cursor), n, 0};
            cursor += sizeof(ICurve*) * n;
            // The set is attached before it has curves, so a partly filled one already belongs to
            // the container if a failure destroys it.
            container->AddTarget(t, chunk, set);
            const Byte* record = target.FirstRecord();
            for (std::uint16_t c = 0; c < n; ++c) {
                // Nothing else in this loop advances mask or record: this call and CreateCurve
                // move them on, so the channels must be taken in order, with each call made once.
                const char* name = ResolveChannelName(mask, view, record);
                ICurve* curve = CreateCurve(name, record, data_);
                if (!curve) {
                    failed = true;
                    break;
                }
                // The count grows only once a curve exists, so after a failure at the third
                // channel it is 2 and covers no unset pointer.
                set->curves[set->count++] = curve;
            }
        }
    }
    blockCursor_ = cursor;
    if (failed) {
        Log(3, "[Animation] motion \"%s\": no memory for its curves", GetName());
        container->~MotionCurveContainer();
        FreeBlock(container, fromAllocator);
        return nullptr;
    }
    LocatePackedStream(container, view, true);
    // The conversion changes the binary in place. Clearing the flag keeps a second build on this
    // node from converting the same bytes again, and the build lock keeps two builds from doing it
    // at once.
    if (container->GetPackedStream() && (flags_ & kStreamBigEndian)) {
        auto* stream = const_cast<Byte*>(container->GetPackedStream());
        if (view.Flags() & kHeaderPackedLayoutA) ConvertPackedJointStreamA(stream);
        else ConvertPackedJointStreamB(stream);
        flags_ &= ~kStreamBigEndian;
    }
    return container;
}

void AnimationResourceNode::CheckPackedStream(const MotionBinaryView& view) {
    streamRefused_ = false;
    const Byte* spu = FindPackedStreamChunk(view);
    // The stream is checked only while it is still to be converted. Its size is the big-endian
    // word at the start of the chunk, and its data begins 16 bytes in.
    if (!spu || !(flags_ & kStreamBigEndian)) return;
    const std::string why = CheckPackedJointStream(spu + 16, ReadBE32(spu), (view.Flags() & kHeaderPackedLayoutA) != 0);
    if (why.empty()) return;
    // Only the stream is dropped: LocatePackedStream then finds none, while the curves are built
    // as usual.
    streamRefused_ = true;
#ifndef VIREO_FUZZ_BUILD
    Log(2, "[Animation] motion \"%s\": packed joint stream dropped (%s); its curves still play", GetName(), why.c_str());
#endif
}

void AnimationResourceNode::LocatePackedStream(MotionCurveContainer* container, const MotionBinaryView& view,
                                               bool mayMove) {
    const Byte* spu = streamRefused_ ? nullptr : FindPackedStreamChunk(view);
    if (!spu) return;
    const Byte* stream = spu + 16;
    std::uint32_t size = ReadBE32(spu);
    // In the older versions the stream may start off a 16-byte boundary and is shifted down to
    // one: data at an address ending in 0x34 moves 4 bytes to 0x30. Later versions use it where it
    // lies.
    if (view.Version() < kFirstLongChunkVersion) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(stream);
        const Byte* aligned = stream - (address & 15);
        if (streamMoved_) {
            // Moved once already: the size word may be overwritten, and the bytes are in place.
            size = streamSize_;
        } else if (aligned != stream && mayMove) {
            // Source and target can overlap, hence memmove. The shift is at most 15 bytes and
            // stays inside the 16 bytes before the data, but a shift of 14 starts 2 bytes into the
            // chunk and overwrites half of the size word, so the size is kept in streamSize_.
            std::memmove(const_cast<Byte*>(aligned), stream, size);
            streamMoved_ = true;
            streamSize_ = size;
        }
        stream = aligned;
    }
    container->SetPackedStream(stream, size);
}

void AnimationResourceNode::ReleaseCurveContainer(MotionCurveContainer* container) {
    if (!container) return;
    // Read before the destructor runs, since FreeBlock needs it afterwards.
    const bool fromAllocator = container->blockFromAllocator;
    container->~MotionCurveContainer();
    FreeBlock(container, fromAllocator);
}

// Points an existing container at the binary's current address without allocating. It walks
// tracks, targets and channels in the same order as the build, so that each curve meets its own
// record again.
void AnimationResourceNode::RebindCurves(MotionCurveContainer* container) {
    if (!container || !handle_) return;
    data_ = static_cast<const Byte*>(handle_->GetAddress());
    if (refused_ || GetMotionBinaryVersion(data_) < kFirstSupportedVersion) return;
    container->SetView(data_);
    const MotionBinaryView& view = container->GetView();
    const bool subNames = (view.Flags() & kHeaderSubNames) != 0;
    for (std::uint32_t t = 0; t < container->GetTrackCount(); ++t) {
        const char* type = TrackTypeName(view, t);
        for (std::uint32_t k = 0; k < container->GetTargetCount(t); ++k) {
            const Byte* chunk = view.FindChunk(type, k);
            container->SetTargetChunk(t, k, chunk);
            const MotionTarget target(chunk, subNames);
            std::uint16_t mask = target.GetChannelMask();
            const Byte* record = target.FirstRecord();
            ChannelSet* set = container->GetCurve(t, k);
            for (std::uint16_t c = 0; c < set->count; ++c) {
                const char* name = ResolveChannelName(mask, view, record);
                ++record;  // the encoding byte
                // Rebind takes record past the curve's data, as CreateCurve does in the build, so
                // skipping a curve would misplace the ones after it.
                set->curves[c]->Rebind(name, record, data_);
            }
        }
    }
    // Moving is not allowed here: an earlier shift travelled with the binary's bytes, and only the
    // stream's address needs renewing.
    LocatePackedStream(container, view, false);
}

void AnimationResourceNode::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t) {
    if (!handle_) return;
    data_ = static_cast<const Byte*>(handle_->GetAddress());
    // The node keeps no list of containers built for callers, so only its own is rebound here.
    if ((flags_ & kOwnsContainer) && container_) RebindCurves(container_);
}

void AnimationResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    // With both pointers cleared, the destructor neither removes a listener from the released
    // handle nor frees it again.
    handle_ = nullptr;
    registration_ = nullptr;
}

// ---- factory

namespace {

// The allocator supplies the node's own memory, while kept is the one the node later uses for
// curve blocks; kept may be null when allocator is not.
AnimationResourceNode* NewNode(IAnimationAllocator* allocator, Alt::IHandle* handle, std::uint8_t flags,
                               IAnimationAllocator* kept) {
    if (allocator) {
        void* memory = allocator->AllocateTagged(sizeof(AnimationResourceNode), kNodeTag);
        if (!memory) return nullptr;
        auto* node = ::new (memory) AnimationResourceNode(handle, flags, kept);
        // The memory belongs to the allocator, so the node must not delete itself;
        // DestroyWithAllocator ends it.
        node->SetAutoDelete(false);
        return node;
    }
    return new (kNodeTag) AnimationResourceNode(handle, flags, kept);
}

void Name(AnimationResourceNode* node, const std::uint32_t* type, const char* name) {
    node->SetName(name);
    // A null type falls back to the motion type.
    node->SetResourceType(type ? *type : kTypeMotion);
}

}  // namespace

AnimationResourceNode* AnimationResourceNodeFactory::CreateFromMemory(const std::uint32_t* type, const char* name,
                                                                      const void* data, std::uint32_t size,
                                                                      const AnimationAllocatorHolder* holder) {
    IAnimationAllocator* allocator = holder ? holder->allocator : nullptr;
    Alt::ISpace* space = Alt::GetResourceSeparateHeap();
    Alt::IHandle* handle = space ? space->AllocateHandle(size, 128, "Kiva.Dw.Animation.ResourceNode") : nullptr;
    if (!handle) {
        Log(3, "[Animation] no movable block for motion \"%s\" (%u bytes)", name ? name : "", size);
        return nullptr;
    }
    // The bytes are copied, so the caller's data need not outlive this call.
    std::memcpy(handle->GetAddress(), data, size);
    std::uint8_t flags = AnimationResourceNode::kStreamBigEndian;
    // Without an allocator the node builds and owns its container during Attach. With one it
    // builds none, and whoever needs a container calls BuildCurveContainer.
    if (!allocator) flags |= AnimationResourceNode::kOwnsContainer;
    AnimationResourceNode* node = NewNode(allocator, handle, flags, nullptr);
    if (!node) {
        // No node exists to take over the handle, so it is freed here.
        space->FreeHandle(handle);
        return nullptr;
    }
    Name(node, type, name);  // before attaching: the reports name the node
    node->Attach(size);
    return node;
}

AnimationResourceNode* AnimationResourceNodeFactory::CreateOnHandle(const std::uint32_t* type, const char* name,
                                                                    Alt::IHandle* handle,
                                                                    const AnimationAllocatorHolder* holder) {
    IAnimationAllocator* allocator = holder ? holder->allocator : nullptr;
    // With an allocator, only names with \"f_fa\" as characters 3 to 6 are built at once:
    // \"01f_fa\" passes, \"f_fa01\" does not. The length test comes first so that the comparison
    // stays inside the name.
    const bool build = !allocator || (name && std::strlen(name) >= 6 && std::memcmp(name + 2, "f_fa", 4) == 0);
    std::uint8_t flags = AnimationResourceNode::kCallerHandle | AnimationResourceNode::kStreamBigEndian;
    if (build) flags |= AnimationResourceNode::kOwnsContainer;
    // The node keeps the allocator only when it builds its own container, whose block then comes
    // from there if it is small enough.
    AnimationResourceNode* node = NewNode(allocator, handle, flags, build ? allocator : nullptr);
    if (!node) return nullptr;
    Name(node, type, name);
    // A null handle still gives a node, attached with length 0.
    node->Attach(handle ? handle->GetSize() : 0);
    return node;
}

void AnimationResourceNodeFactory::CreateNodeFromMemory(
    SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out, const std::uint32_t* type, const char* name,
    const void* data, std::uint32_t size, std::int32_t) {
    // Without a holder the node comes from the normal heap and owns its container. On failure out
    // is assigned null.
    out = CreateFromMemory(type, name, data, size, nullptr);
}

SceneGraph::Resource::ResourceNode* AnimationResourceNodeFactory::CreateNode(const std::uint32_t* type,
                                                                             const char* name, Alt::IHandle* handle,
                                                                             std::int32_t) {
    return CreateOnHandle(type, name, handle, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
