/*
 * Turns the entries of a package into scene graph nodes and keeps one pooled record for each node
 * it builds. The builder maps an entry's letters to a kind, picks the factory by that kind and
 * attaches the node to the effect or world graph where the kind calls for it. A container files
 * finished records by hash for lookup and chains them by pool index for release in reverse order.
 * Teardown runs releaseResources before clear, because records return their sub-handles to the
 * data block that clear gives up.
 */
#include <app/common/loader/PackedResource.h>

#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include "LoaderLocal.h"
#include <util/lib_sys/GlobalNew.h>

#include <atomic>
#include <cstring>
#include <new>

namespace vireo::loader {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kRoleMotion = 29;
constexpr const char* kSubHandleLabel = "Vireo.Loader";
constexpr std::uint32_t kMotionVersionOffset = 8;

struct KindRow {
    const char* name;
    const char* typeText;
};
// The row's position is the kind number that the functions below test, so rows cannot be reordered
// alone. Kinds 2, 13 and 15 share the type text "acb" and therefore the same factory.
const KindRow kKinds[kPackKindCount] = {
    {"MIGA", "mtb"}, {"MCC", "mcb"}, {"ACC", "acb"},   {"SCH", "scb"},  {"CCF", "ccb"},   {"VEFF", "veff"},
    {"VTEX", "vtex"}, {"VMDL", "vmdl"}, {"VLEF", "leaf"}, {"VLNS", "vins"}, {"TXB", "txb"}, {"PHX", "phb"},
    {"AEF", nullptr}, {"EMB", "acb"}, {"BSB", "bsb"},   {nullptr, "acb"}, {nullptr, "pab"}, {nullptr, "fab"},
};

PackBuildServices gServices;
// These count constructed objects, not occupied pool slots: the temporary key in findResource is
// included while it lives.
std::atomic<std::int32_t> gLive{0};
std::atomic<std::int32_t> gHighest{0};

template <class T, std::uint32_t Capacity>
using PoolOf = RecordPool<sizeof(T), alignof(T), Capacity>;
PoolOf<PackedResourceData, kPackResourcePoolSize> gResourcePool;
PoolOf<PackedResourceDataContainer, kPackContainerPoolSize> gContainerPool;

bool isEffectKind(std::int32_t kind) {
    return kind >= 5 && kind <= 9;
}

// Kinds whose node may be built over a sub-handle of the data block; the builder also needs a
// block and a factory that takes handles.
bool isInPlaceKind(std::int32_t kind) {
    return (kind >= 0 && kind <= 11) || kind == 14 || kind == 16 || kind == 17;
}

// Kinds whose nodes are hung under the world graph, from which releaseResources detaches them
// again.
bool isWorldKind(std::int32_t kind) {
    return kind == 10 || kind == 13 || kind == 15;
}

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Bounded formatting of a name for reports (a FixedName may fill all 16 bytes).
struct NameText {
    explicit NameText(const FixedName& n) {
        std::memcpy(text, n.chars, 15);
        text[15] = 0;
    }
    char text[16];
};

}  // namespace

RecordPoolBase& packResourcePool() {
    return gResourcePool;
}

RecordPoolBase& packContainerPool() {
    return gContainerPool;
}

// --- Kinds ---

std::int32_t getPackResourceKind(const char* letters) {
    // At most the first two letters decide, in lower case: "mtb" gives 0, "mcb" gives 1 and "txbh"
    // gives 10. The second is read only when the first is not the terminator, so an empty text
    // answers -1.
    if (!letters) return -1;
    const char a = letters[0];
    const char b = a ? letters[1] : 0;
    switch (a) {
    case 'm': return (b == 'i' || b == 't') ? 0 : 1;
    case 'a': return b == 'e' ? 12 : 2;
    case 's': return 3;
    case 'c': return 4;
    case 'l': return 8;
    case 'f': return 17;
    case 'v':
        switch (b) {
        case 'e': return 5;
        case 't': return 6;
        case 'a': case 'm': return 7;
        case 'l': return 8;
        case 'i': return 9;
        default: return -1;
        }
    case 't': return b == 'x' ? 10 : b == 'p' ? 15 : -1;
    case 'p': return b == 'h' ? 11 : b == 'a' ? 16 : -1;
    case 'e': return b == 'm' ? 13 : -1;
    case 'b': return b == 's' ? 14 : -1;
    default: return -1;
    }
}

const char* getPackResourceKindName(std::int32_t kind) {
    if (kind < 0 || kind >= kPackKindCount || !kKinds[kind].name) return "???";
    return kKinds[kind].name;
}

std::uint32_t getPackResourceTypeCode(std::int32_t kind) {
    if (kind < 0 || kind >= kPackKindCount || !kKinds[kind].typeText) return 0;
    return SGR::MakeTypeCode(kKinds[kind].typeText);
}

// Unpacks the code from its high byte and skips leading zeros: 0x006D7462 becomes "mtb", hence
// kind 0. The letters "acb" come back as kind 2, so kinds 13 and 15 cannot be recovered from that
// text.
std::int32_t getPackResourceKindFromCode(std::uint32_t code) {
    char letters[5] = {};
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        if (c || n) letters[n++] = c;
    }
    return getPackResourceKind(letters);
}

// --- PackResourceAllocator ---

struct PackResourceAllocator::Page {
    // The address of the next free byte in space, not an offset.
    std::uintptr_t cursor;
    Page* next;
    alignas(16) unsigned char space[kPageSpace];
};

// Takes the first page with room, starting with the newest, and adds a page when none has any.
// Single allocations are not given back; releasePages frees them all together, so no pointer from
// here may be used after it.
void* PackResourceAllocator::Allocate(std::uint32_t size, std::uint32_t alignment) {
    if (size > kPageSpace) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "PackResourceAllocator : 明らかにサイズがでかい (%d)",
                         static_cast<int>(size));
        return nullptr;
    }
    if (alignment == 0) alignment = 4;
    auto tryPage = [&](Page* page) -> void* {
        // Needs a power-of-two alignment. A cursor at 0x1005 with alignment 16 gives 0x1010;
        // taking 10 bytes there moves the cursor to 0x101C, the next multiple of 4.
        const std::uintptr_t aligned = (page->cursor + alignment - 1) & ~std::uintptr_t(alignment - 1);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(page->space) + kPageSpace;
        // The first test has to come first: with aligned past the end, the unsigned difference
        // would wrap to a huge room.
        if (aligned > end || end - aligned < size) return nullptr;
        page->cursor = (aligned + size + 3) & ~std::uintptr_t(3);
        return reinterpret_cast<void*>(aligned);
    };
    for (Page* page = pages_; page; page = page->next) {
        if (void* p = tryPage(page)) return p;
    }
    void* memory = allocateTagged(sizeof(Page), "Vireo.Loader.PackResource");
    if (!memory) {
        VIREO_LOADER_REPORT(kRoleProgrammer,
                         "PackResourceAllocator : no page for %d bytes", static_cast<int>(size));
        return nullptr;
    }
    auto* page = static_cast<Page*>(memory);
    page->cursor = reinterpret_cast<std::uintptr_t>(page->space);
    page->next = pages_;
    pages_ = page;
    // Can still answer null when a large alignment pushes the request past the end; the new page
    // stays in the list for later requests.
    return tryPage(page);
}

void PackResourceAllocator::releasePages() {
    while (Page* page = pages_) {
        // The link is read before the page that holds it is deleted. pages_ ends as null, so a
        // second call does nothing.
        pages_ = page->next;
        ::operator delete(page);
    }
}

std::uint32_t PackResourceAllocator::pageCount() const {
    std::uint32_t n = 0;
    for (Page* p = pages_; p; p = p->next) ++n;
    return n;
}

// --- PackedResourceData ---

PackedResourceData::PackedResourceData(std::uint32_t size, std::int32_t kind)
    : flags_(static_cast<std::uint32_t>(kind) | (kPackChainNone << 6)), size_(size | 0x80000000u) {
    // The kind sits in flags_ below the chain index, which starts at bit 6; a value outside the
    // table could spill into the index.
    if (kind < 0 || kind >= kPackKindCount) plat::os::fatal("packed resource of kind %d", kind);
    const std::int32_t live = ++gLive;
    std::int32_t highest = gHighest.load();
    // A failed exchange reloads highest, so the loop ends as soon as this thread, or another one,
    // has stored a value at least as large as live.
    while (live > highest && !gHighest.compare_exchange_weak(highest, live)) {
    }
}

PackedResourceData::~PackedResourceData() {
    // The peak starts afresh once no record is left, so highestCount covers the time since the
    // last empty moment.
    if (--gLive == 0) gHighest = 0;
    // The sub-handle goes back to the block it was cut from, which must still exist here.
    if (handle_ && owner_) owner_->ReleaseSubHandle(handle_);
}

bool PackedResourceData::isEqual(const PackedResourceData* key) const {
    return kind() == key->kind() && name_ == key->name_;
}

PackedResourceData* PackedResourceData::create(std::uint32_t size, std::int32_t kind) {
    void* memory = gResourcePool.allocate();
    return memory ? new (memory) PackedResourceData(size, kind) : nullptr;
}

void PackedResourceData::destroy() {
    this->~PackedResourceData();
    // The slot is freed after the destructor has run, because from then on another thread may be
    // given the same memory.
    gResourcePool.free(this);
}

std::int32_t PackedResourceData::liveCount() {
    return gLive.load();
}

std::int32_t PackedResourceData::highestCount() {
    return gHighest.load();
}

// --- PackedResourceDataContainer ---

PackedResourceDataContainer::PackedResourceDataContainer(const char* type, const FixedName& name) : name_(name) {
    if (type) {
        // At most three letters are copied, leaving the last byte of the four-letter space
        // untouched.
        for (int i = 0; i < 3 && type[i]; ++i) reinterpret_cast<char*>(&type_)[i] = type[i];
    }
}

PackedResourceDataContainer::~PackedResourceDataContainer() {
    clear();
    allocator_.releasePages();
}

bool PackedResourceDataContainer::isEqual(const PackedResourceDataContainer* key) const {
    // A type of 0 on either side matches every type, which allows a search by name alone.
    if (type_ != 0 && key->type_ != 0 && type_ != key->type_) return false;
    return name_ == key->name_;
}

// Links the record into its hash bucket and into a chain from newest to oldest. After adding A, B
// and C, lastAdded_ is C, C holds B's pool index, B holds A's, and A holds kPackChainNone. Records
// must come from create, since one outside the pool has no index and ends the process as soon as
// another is added after it.
void PackedResourceDataContainer::addResource(PackedResourceData* record) {
    buckets_[record->getHash() & (kPackBuckets - 1)].pushBack(record);
    std::uint32_t previous = kPackChainNone;
    if (lastAdded_) {
        const std::int32_t index = gResourcePool.indexOf(lastAdded_);
        if (index < 0) plat::os::fatal("packed resource container %s: a record outside the pool", name_.c_str());
        previous = static_cast<std::uint32_t>(index);
    }
    record->setChainIndex(previous);
    lastAdded_ = record;
}

PackedResourceData* PackedResourceDataContainer::findResource(std::int32_t kind, const FixedName& name) {
    // A throwaway key on the stack, outside the pool; its size of 0 plays no part because isEqual
    // compares kind and name.
    PackedResourceData key(0, kind);
    key.setName(name);
    return Gf::findInBucket(buckets_[key.getHash() & (kPackBuckets - 1)], &key);
}

// Gives up both blocks and takes their sizes off the memory counts. Nulled pointers and categories
// of -1 keep a second call, such as the destructor's, from subtracting twice. Records and nodes
// are left alone.
void PackedResourceDataContainer::clear() {
    AppGameMemoryStateChecker* checker = loaderMemoryChecker();
    if (dataBlock) {
        HandleReleaseBatch::release(dataBlock);
        dataBlock = nullptr;
        if (mainCategory >= 0 && mainCategory <= 11) {
            // The top bit of dataSize is not part of the byte count and is masked off.
            if (checker) checker->addMainMemory(mainCategory, -static_cast<std::int32_t>(dataSize & 0x7fffffff));
            mainCategory = -1;
        }
    }
    if (textureBlock) {
        HandleReleaseBatch::release(textureBlock);
        textureBlock = nullptr;
    }
    // Does not depend on textureBlock: the category alone tells whether video memory is still
    // charged.
    if (videoCategory >= 0) {
        if (checker && videoCategory <= 11) checker->addVideoMemory(videoCategory, -static_cast<std::int32_t>(textureSize));
        videoCategory = -1;
    }
}

// Works in two passes: nodes are unloaded from newest to oldest, then the records are destroyed.
// Destroying records during the first pass would lose the chain index leading to the next one.
void PackedResourceDataContainer::releaseResources() {
    for (PackedResourceData* r = lastAdded_; r;) {
        if (ResourceNode* node = r->node()) {
            // A node under the world's resource graph leaves it before the record's reference goes.
            if (node->GetParent()) node->Detach();
            unloadResourceNode(node);
            r->setNode(nullptr);
        }
        const std::uint32_t previous = r->chainIndex();
        r = previous == kPackChainNone ? nullptr : static_cast<PackedResourceData*>(gResourcePool.recordAt(previous));
    }
    for (Gf::GfList& bucket : buckets_) {
        while (bucket.head) {
            auto* record = static_cast<PackedResourceData*>(static_cast<Gf::GfHashedNodeBase<PackedResourceData>*>(
                bucket.head));
            // The list links live inside the record, so it leaves the bucket before its memory
            // goes back to the pool.
            bucket.remove(record);
            record->destroy();
        }
    }
    lastAdded_ = nullptr;
}

std::uint32_t PackedResourceDataContainer::resourceCount() const {
    std::uint32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) n += bucket.count;
    return n;
}

// Appends to out without clearing it, in bucket order rather than the order of adding, and answers
// how many names were appended.
std::int32_t PackedResourceDataContainer::collectResourceNames(std::vector<FixedName>* out) const {
    std::int32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) {
        for (const Gf::GfListNode* node = bucket.head; node; node = node->next, ++n)
            out->push_back(static_cast<const PackedResourceData*>(node)->name());
    }
    return n;
}

PackedResourceDataContainer* PackedResourceDataContainer::create(const char* type, const FixedName& name) {
    void* memory = gContainerPool.allocate();
    return memory ? new (memory) PackedResourceDataContainer(type, name) : nullptr;
}

void PackedResourceDataContainer::destroy() {
    this->~PackedResourceDataContainer();
    gContainerPool.free(this);
}

// --- The builder ---

void setPackBuildServices(const PackBuildServices& services) {
    // Copied without a lock, so it must not run while another thread is building, which reads
    // these fields one by one.
    gServices = services;
}

PackBuildServices getPackBuildServices() {
    return gServices;
}

PackedResourceData* buildPackedResourceFromEntry(std::uint8_t* package, std::uint32_t size, std::uint32_t index,
                                                 const FixedName& packageName, MovableHandle* dataBlock,
                                                 MovableHandle* textureBlock, PackResourceAllocator* allocator,
                                                 std::int32_t flag) {
    // Entry offsets are used only after the package passes as relocated; the index is checked
    // before the directory is read for its letters.
    if (!package || !ds::XkqPackage::isRelocated(package, size)) return nullptr;
    if (index >= ds::XkqPackage::entryCount(package, size)) return nullptr;
    FixedName name;
    std::uint32_t offset = 0, dataSize = 0;
    if (!ds::XkqPackage::entryAt(package, size, index, &name, &offset, &dataSize)) return nullptr;
    if (offset == 0 || dataSize == 0) return nullptr;
    char letters[5] = {};
    // The four letters may fill their field without a terminator; the fifth, zeroed byte supplies
    // it.
    std::memcpy(letters, package + ds::kXkqHeaderSize + index * ds::kXkqEntrySize + 24, 4);
    return buildPackedResourceData(package + offset, dataSize, name, letters, packageName, dataBlock, textureBlock,
                                   allocator, flag);
}

// Null does not always mean failure: it is also the answer for kind 12, which is handed to the
// game, and for effect kinds while effects are off. On success the caller gets a record whose node
// carries a reference, ready for addResource.
PackedResourceData* buildPackedResourceData(const std::uint8_t* data, std::uint32_t size, const FixedName& entryName,
                                            const char* letters, const FixedName& packageName,
                                            MovableHandle* dataBlock, MovableHandle* textureBlock,
                                            PackResourceAllocator* allocator, std::int32_t flag) {
    const NameText entry(entryName), package(packageName);
    const std::int32_t kind = getPackResourceKind(letters);
    if (kind < 0) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] %s/%s: no resource kind \"%.4s\"",
                         package.text, entry.text, letters ? letters : "");
        return nullptr;
    }
    if (kind == 0) {
        // The version is 4 bytes at offset 8, so 12 bytes are the least that can be read; 11 would
        // run past the entry.
        if (size < kMotionVersionOffset + 4) {
            VIREO_LOADER_REPORT(kRoleMotion, "[Loader] MTB <%s/%s> too short (%u bytes)",
                             package.text, entry.text, size);
            return nullptr;
        }
        if (readLe32(data + kMotionVersionOffset) < kMotionMinVersion) {
            VIREO_LOADER_REPORT(kRoleMotion, "MTBのバージョンが古いです <%s/%s>", package.text,
                             entry.text);
            return nullptr;
        }
    }
    if (kind == 12) {
        if (gServices.registerGameEffect) gServices.registerGameEffect(entryName, data);
        return nullptr;
    }
    // Tested before a record is taken, so there is nothing to give back.
    if (isEffectKind(kind) && !(gServices.effectsEnabled && gServices.effectsEnabled())) return nullptr;

    PackedResourceData* record = PackedResourceData::create(size, kind);
    if (!record) record = PackedResourceData::create(size, kind);
    if (!record) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] %s/%s: pack resources exhausted (%u)",
                         package.text, entry.text, kPackResourcePoolSize);
        return nullptr;
    }
    SGR::ResourceFactorySet* factories = gServices.factories ? gServices.factories : SGR::GetResourceFactorySet();
    const std::uint32_t type = getPackResourceTypeCode(kind);
    SGR::IResourceNodeFactory* factory = factories ? factories->GetFactory(&type) : nullptr;
    // For failures between taking the record and storing its node. Destroying the record also
    // returns a sub-handle already stored in it.
    auto refuse = [&](const char* why) -> PackedResourceData* {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] %s/%s (%s): %s", package.text,
                         entry.text, getPackResourceKindName(kind), why);
        record->destroy();
        return nullptr;
    };
    if (!factory) return refuse("no factory for its type");

    ResourceNode* node = nullptr;
    if (dataBlock && isInPlaceKind(kind) && factory->TakesHandle()) {
        const auto* base = static_cast<const std::uint8_t*>(dataBlock->GetAddress());
        // The whole entry must lie in the block: for one spanning 0x1000 to 0x2000, data at 0x1F00
        // with 0x200 bytes ends at 0x2100 and is refused. The offset below relies on this test.
        if (data < base || data + size > base + dataBlock->GetSize()) return refuse("outside its data block");
        MovableHandle* sub =
            dataBlock->CreateSubHandle(static_cast<std::uint32_t>(data - base), size, 16, kSubHandleLabel);
        if (!sub) return refuse("no sub-handle");
        // Stored before the node is made, so that refuse gives the sub-handle back if the factory
        // fails.
        record->setHandle(sub, dataBlock);
        node = factory->CreateNode(&type, entry.text, sub, 0);
    } else {
        SG::ReferencePtr<ResourceNode> holder;
        factory->CreateNodeFromMemory(holder, &type, entry.text, data, size, 0);
        node = holder.Get();
        // The holder drops its reference at the end of this block, which could otherwise free the
        // node.
        if (node) node->AddRef();  // carried past the holder
    }
    if (!node) return refuse("the factory made no node");
    (void)textureBlock;
    (void)allocator;
    node->SetResourceId(SGR::NameKey(entry.text));

    // Only the low 31 bits are the count. A node from the memory path already carries the
    // reference added above, so one is added only where the count is still zero.
    if (!(node->GetCountWord() & 0x7fffffff)) node->AddRef();  // the record's reference
    if (isEffectKind(kind)) {
        if (gServices.addToEffectGraph) gServices.addToEffectGraph(node);
        const bool ready = gServices.residentReady && gServices.residentReady();
        if (ready) {
            // Entries of kind 9 whose names start with "ev_" are not queued for building here.
            // Before the residents are ready this exception does not apply, and every effect node
            // is built at once.
            const bool eventInstance = kind == 9 && std::strncmp(entry.text, "ev_", 3) == 0;
            if (!eventInstance && gServices.pushEffectBuild) gServices.pushEffectBuild(kind, node, flag);
        } else {
            node->Build();
        }
    } else if (isWorldKind(kind) && gServices.worldGraph) {
        // The temporary pointer drops its reference after this statement; the record's own was
        // taken earlier and is separate from the graph's.
        gServices.worldGraph->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    // The name must be in place before addResource, which chooses the bucket by hash; a
    // findResource key of the same kind and name has to reach the same bucket.
    record->setName(entryName);
    record->setNode(node);
    return record;
}

}  // namespace vireo::loader
