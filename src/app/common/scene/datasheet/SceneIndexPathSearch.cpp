/*
 * Serves the map's path graph, split into blocks of nodes and edges, and runs a resumable search
 * over it that takes the lowest-scored open node next. Slot 0 owns the Registry and the other
 * slots borrow it; parseMeshNodeBinary sizes it and fills in the names before registerBlock checks
 * blocks against them. A caller claims a slot with a key, steps it and releases it, while expand
 * writes scores into the block's array for that slot and resetDynamicInfo clears them. The
 * accessors take no lock, whereas the node queries lock the registry, so code using accessors must
 * hold the lock already.
 */
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>

#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kNameSize = 16;
constexpr std::uint32_t kEntryPointSize = 64;
constexpr std::uint32_t kMapTableBytes = 2048;
constexpr std::uint32_t kNodeSize = 32;
constexpr std::uint32_t kEdgeSize = 16;
constexpr std::uint32_t kNameRecordSize = 28;  // the name and 12 bytes nobody reads
constexpr std::uint32_t kTablesFrom = 16;       // block offsets count from here
constexpr std::uint32_t kEdgeClosed = 2;
constexpr std::uint32_t kRayMask = 0x80060000u;
constexpr std::uint32_t kGroundMask = 2;

// One version for all slots, -1 while no file has been read. findNodeFromMeshUnlocked answers
// kNone unless it is 2 to 6.
std::atomic<std::int32_t> gMeshMapVersion{-1};
std::atomic<PathRaycastFn> gRaycast{nullptr};
std::atomic<PathBlockNameFn> gNameHook{nullptr};
std::atomic<LoadedPathBlocksFn> gOfferLoaded{nullptr};

// Built byte by byte, so the records need no alignment in the file and the result does not depend
// on the host's byte order.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
float leFloat(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The converted form of the file is little-endian, like every host the game runs on.
std::uint32_t wordAt(const std::uint8_t* p, bool bigEndian) { return bigEndian ? be32(p) : le32(p); }

FixedName nameAt(const std::uint8_t* p) {
    return FixedName::fromText(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 15));
}

// The block number is the id's top 12 bits, the record index its low 16: 0x00300012 is block 3,
// index 18. The signed shift turns ids from 0x80000000 up into negative numbers, which block()
// refuses.
std::int32_t blockOfId(std::uint32_t id) { return std::int16_t(std::int32_t(id) >> 20); }

void logAbsentOnce(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) debugPrintf("[PathSearch] %s is absent\n", what);
}
std::atomic<bool> gSaidRay{false}, gSaidNames{false}, gSaidOffer{false};

// A hit counts only when the hook reports one and names a shape. Without the hook the answer is a
// miss, so callers that would read a miss as a clear view test gRaycast themselves.
bool castRay(const Vector& origin, const Vector& direction, float length, std::uint32_t mask, PathRayHit* hit) {
    PathRaycastFn cast = gRaycast.load();
    *hit = PathRayHit{};
    if (!cast) {
        logAbsentOnce(gSaidRay, "the layout collision ray");
        return false;
    }
    return cast(origin, direction, length, mask, hit) && hit->shape != nullptr;
}

bool isNoKey(const FixedName& key) {
    static const FixedName kZero{};
    return std::memcmp(key.chars, kZero.chars, FixedName::kSize) == 0;
}

float dist2(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// ---- Records ----

Vector AppComPathSearchNode::position() const {
    return Vector(leFloat(bytes), leFloat(bytes + 4), leFloat(bytes + 8), 1.0f);
}
std::uint32_t AppComPathSearchNode::alternateNode() const { return le32(bytes + 12); }
// Signed and counted from its own position, byte 16 of the record; getEdge, expand and blockFits
// each add that 16.
std::int32_t AppComPathSearchNode::edgeListOffset() const { return std::int32_t(le32(bytes + 16)); }
// A signed byte, so a node has at most 127 edges; blockFits refuses blocks with a negative count.
std::int32_t AppComPathSearchNode::edgeCount() const { return std::int8_t(bytes[20]); }
std::uint32_t AppComPathSearchNode::attributes() const { return le32(bytes + 24); }

std::uint32_t AppComPathSearchEdge::flags() const { return le32(bytes); }
void AppComPathSearchEdge::setFlags(std::uint32_t flags) { putLe32(bytes, flags); }
std::uint32_t AppComPathSearchEdge::node0() const { return le32(bytes + 4); }
std::uint32_t AppComPathSearchEdge::node1() const { return le32(bytes + 8); }

void setPathRaycast(PathRaycastFn cast) { gRaycast.store(cast); }
void setPathBlockNameHook(PathBlockNameFn hook) { gNameHook.store(hook); }
void setLoadedPathBlocksOffer(LoadedPathBlocksFn offer) { gOfferLoaded.store(offer); }

// ---- Registry ----

struct SceneIndexPathSearch::Registry {
    std::int32_t blockCount = 0;
    std::vector<AttributeInfoToNodeId*> blocks;
    std::vector<std::uint32_t> collisionVersions;
    std::vector<FixedName> blockNames;
    std::vector<std::uint8_t*> entryPoints;
    std::vector<std::uint16_t> mapBlockTable;
    std::bitset<kSwitches> switchSet;
    std::shared_mutex lock;
    // Raised (under the lock) whenever the blocks change, so a search's open keys are rebuilt.
    std::atomic<std::uint32_t> generation{0};
};

// Only slot 0 creates a Registry. The other slots keep the pointer to slot 0, which therefore has
// to outlive them.
SceneIndexPathSearch::SceneIndexPathSearch(std::int32_t index, SceneIndexPathSearch* slot0)
    : index_(index), slot0_(index == 0 ? this : slot0) {
    if (index_ == 0) own_ = std::make_unique<Registry>();
    ThreadUtil::MutexEx::prepare(&ownerLock_);
    ThreadUtil::MutexEx::create(&ownerLock_);
}

SceneIndexPathSearch::~SceneIndexPathSearch() {
    if (index_ == 0) releaseBlocks();
    ThreadUtil::MutexEx::destroy(&ownerLock_);
}

std::int32_t SceneIndexPathSearch::meshMapVersion() { return gMeshMapVersion.load(); }
void SceneIndexPathSearch::resetMeshMapVersion() { gMeshMapVersion.store(-1); }

// Null for slots 1 and 2 until sizeRegistry lets them borrow, and again after releaseBlocks; the
// accessors then act as if there were no blocks.
inline SceneIndexPathSearch::Registry* SceneIndexPathSearch::reg() const {
    if (index_ == 0) return own_.get();
    return borrowing_ && slot0_ ? slot0_->own_.get() : nullptr;
}

bool SceneIndexPathSearch::loadMeshNodeBinary(std::uint8_t* data, std::uint32_t size, bool convertInPlace) {
    if (parseMeshNodeBinary(data, size, convertInPlace) == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "メッシュIdからエネミーパスノードId変換バイナリの読み込みに失敗");
        return false;
    }
    createOpenList(kOpenListCapacity);
    loadState_ = 2;
    return true;
}

// Reads the mesh-to-node file: a 32-byte header, n names of 16 bytes, n versions of 4, the map
// table, then n entry-point records of 64. Answers 1, or 0 for a file it refuses, and no byte of
// the buffer is rewritten before the file checks have passed. Slot 0 has to come first, because
// the other slots expect the words it has converted.
std::int32_t SceneIndexPathSearch::parseMeshNodeBinary(std::uint8_t* data, std::uint32_t size, bool convertInPlace) {
    if (!data || size < kHeaderSize || std::memcmp(data, "AIBN", 4) != 0) return 0;
    std::int32_t version = -1;
    for (std::int32_t v = 6; v >= 0; --v) {
        char tag[5];
        std::snprintf(tag, sizeof tag, "%04d", v);
        if (std::memcmp(data + 4, tag, 4) == 0) {
            version = v;
            break;
        }
    }
    if (version < 0) return 0;
    gMeshMapVersion.store(version);
    if (std::memcmp(data + 8, "MTNS", 4) != 0) return 0;
    // Slot 0 reads the stored (big-endian) words; slots 1 and 2 read them as slot 0 left them.
    const std::uint32_t headerSize = wordAt(data + 12, convertInPlace);
    // Also catches the wrong byte order: 16 read the other way round is 0x10000000, so converting
    // the same buffer twice stops here.
    if (headerSize != 16) return 0;
    if (version >= 2 && version <= 5) {
        // Earlier layouts of the conversion tool: refused like any other damaged file.
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[PathSearch] mesh-to-node version %04d is not read",
                         int(version));
        return 0;
    }
    if (version < 2) return 0;
    const std::uint32_t n = wordAt(data + 16, convertInPlace);
    // Each block takes 16 + 4 + 64 = 84 bytes, so 3 blocks need 32 + 252 + 2048 = 2332. The sum is
    // made in 64 bits so that a huge n cannot wrap round and pass, and n must also fit the signed
    // count used below.
    const std::uint64_t need = std::uint64_t(kHeaderSize) + 84ull * n + kMapTableBytes;
    if (need > size || n > 0x7FFFFFFFu) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "[PathSearch] mesh-to-node file of %u bytes names %u blocks", size, n);
        return 0;
    }
    // Everything fits: only now may slot 0 rewrite the file.
    if (convertInPlace) {
        putLe32(data + 12, headerSize);
        putLe32(data + 16, n);
    }
    const std::int32_t count = std::int32_t(n);
    // The names and versions go in before the blocks already loaded are offered: those
    // blocks are checked against them.
    sizeRegistry(count);
    Registry* r = reg();
    if (!r) return 0;
    const std::uint8_t* names = data + kHeaderSize;
    // The versions and the map table stay big-endian in the buffer and are decoded by each slot
    // that parses it; only header words and the entry points are rewritten.
    const std::uint8_t* versions = names + kNameSize * n;
    const std::uint8_t* table = versions + 4ull * n;
    std::uint8_t* entries = data + kHeaderSize + 20ull * n + kMapTableBytes;
    {
        std::unique_lock<std::shared_mutex> hold(r->lock);
        r->mapBlockTable.assign(kMapBlocks, 0xFFFF);
        for (std::int32_t k = 0; k < kMapBlocks; ++k)
            r->mapBlockTable[std::size_t(k)] = std::uint16_t(table[2 * k] << 8 | table[2 * k + 1]);
    }
    PathBlockNameFn hook = gNameHook.load();
    for (std::int32_t i = 0; i < count; ++i) {
        const FixedName name = nameAt(names + kNameSize * std::size_t(i));
        if (hook)
            hook(name, i);
        else
            logAbsentOnce(gSaidNames, "the attribute instances' path block index");
        std::uint8_t* record = entries + kEntryPointSize * std::size_t(i);
        if (convertInPlace)
            for (std::uint32_t w = 0; w < 16; ++w) putLe32(record + 4 * w, be32(record + 4 * w));
        std::unique_lock<std::shared_mutex> hold(r->lock);
        // The lock was dropped after sizeRegistry, so the size is tested again before each store.
        if (std::size_t(i) < r->blockNames.size()) {
            r->blockNames[std::size_t(i)] = name;
            r->collisionVersions[std::size_t(i)] = be32(versions + 4 * std::size_t(i));
            r->entryPoints[std::size_t(i)] = record;
        }
    }
    if (index_ == 0) offerLoadedBlocks();
    return 1;
}

void SceneIndexPathSearch::loadPathFiles(std::int32_t count) {
    sizeRegistry(count);
    if (index_ == 0) offerLoadedBlocks();
}

void SceneIndexPathSearch::offerLoadedBlocks() {
    if (LoadedPathBlocksFn offer = gOfferLoaded.load())
        offer(this);
    else
        logAbsentOnce(gSaidOffer, "the package loader's loaded path blocks");
}

// Slots 1 and 2 only note whether slot 0 has a registry to borrow. For slot 0 every table starts
// over: earlier block pointers are dropped without being deleted and all switches are cleared.
void SceneIndexPathSearch::sizeRegistry(std::int32_t count) {
    if (index_ != 0) {
        borrowing_ = slot0_ != nullptr && slot0_->own_ != nullptr;
        return;
    }
    Registry* r = own_.get();
    {
        std::unique_lock<std::shared_mutex> hold(r->lock);
        r->blocks.assign(std::size_t(count), nullptr);
        r->collisionVersions.assign(std::size_t(count), 0);
        r->blockNames.assign(std::size_t(count), FixedName{});
        r->entryPoints.assign(std::size_t(count), nullptr);
        r->mapBlockTable.assign(kMapBlocks, 0);
        r->switchSet.reset();
        // Set before any block registers: they are checked against it.
        r->blockCount = count;
        r->generation.fetch_add(1, std::memory_order_relaxed);
    }
}

// Checks the block's offsets and counts once, so that nodeRecord, edgeRecord and the map look-up
// can add them without testing the size again. Counts stop at 0x10000 because an id has 16 bits
// for the index. Ids inside the records are not covered; the accessors test those at each use.
bool SceneIndexPathSearch::blockFits(const AttributeInfoToNodeId& b) {
    const std::uint64_t size = b.pathSize;
    // Taken as signed and widened to 64 bits, a word of 0x80000000 or more shows up as negative
    // and is refused, and the sums below cannot overflow.
    const std::int64_t nameOffset = std::int32_t(b.values456[0]);
    const std::int64_t nodeOffset = std::int32_t(b.values456[1]);
    const std::int64_t edgeOffset = std::int32_t(b.values456[2]);
    const std::int64_t meshMapCount = std::int32_t(b.values123[0]);
    const std::int64_t nodeCount = std::int32_t(b.values123[1]);
    const std::int64_t edgeCount = std::int32_t(b.values123[2]);
    if (!b.pathData || nameOffset < 0 || nodeOffset < 0 || edgeOffset < 0 || meshMapCount < 0 || nodeCount < 0 ||
        edgeCount < 0 || nodeCount > 0x10000 || edgeCount > 0x10000)
        return false;
    auto fits = [size](std::int64_t at, std::int64_t bytes) {
        return std::uint64_t(kTablesFrom + at) + std::uint64_t(bytes) <= size;
    };
    if (!fits(nameOffset, kNameRecordSize + 2 * meshMapCount) || !fits(nodeOffset, kNodeSize * nodeCount) ||
        !fits(edgeOffset, kEdgeSize * edgeCount))
        return false;
    for (std::int64_t i = 0; i < nodeCount; ++i) {
        const std::uint8_t* node = b.pathData + kTablesFrom + nodeOffset + kNodeSize * i;
        const AppComPathSearchNode view{node};
        // An edge list is placed relative to byte 16 of its node, so it may lie before or after
        // it. For node 2, with the nodes at offset 64 and a list offset of 100, it starts at 16 +
        // 64 + 64 + 16 + 100 = 260.
        const std::int64_t list = kTablesFrom + nodeOffset + kNodeSize * i + 16 + view.edgeListOffset();
        if (view.edgeCount() < 0 || list < 0 || std::uint64_t(list) + 2ull * std::uint64_t(view.edgeCount()) > size)
            return false;
    }
    return true;
}

// Puts a block in its place, or clears the place when blk is null. A refused block is deleted
// here, so the caller must not use blk after false. Slots 1 and 2 answer true and do nothing, as
// they see the blocks through slot 0.
bool SceneIndexPathSearch::registerBlock(std::int32_t number, AttributeInfoToNodeId* blk) {
    if (index_ != 0) return true;
    Registry* r = own_.get();
    std::unique_lock<std::shared_mutex> hold(r->lock);
    const bool inRange = number >= 0 && number < r->blockCount && std::size_t(number) < r->blocks.size();
    if (blk) {
        // The order matters: the name is read from the block's data only after blockFits has shown
        // that it lies inside.
        bool accepted = inRange && blk->pathData && blk->pathSize >= kTablesFrom && blockFits(*blk);
        if (accepted) {
            const std::uint8_t* name = blk->pathData + kTablesFrom + std::int32_t(blk->values456[0]);
            accepted = FixedName::compare(nameAt(name), r->blockNames[std::size_t(number)]) == 0;
        }
        if (!accepted) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "存在しないBlockです。経路全体コンバートが必要です block<%d>", int(blk->block));
            delete blk;
            return false;
        }
    }
    if (!inRange) return true;
    r->blocks[std::size_t(number)] = blk;
    r->generation.fetch_add(1, std::memory_order_relaxed);
    if (!blk) return true;
    // A block whose version differs from the one in the mesh-to-node file stays registered, but
    // its mesh map is not used: version 0 makes findNodeFromMeshUnlocked search the nodes by
    // distance and rays instead.
    if (blk->version != r->collisionVersions[std::size_t(number)] || blk->version == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "経路とコリジョンのバージョンがずれていますよ[safe-modeで起動] block<%d>", int(blk->block));
        blk->version = 0;
    }
    return true;
}

AttributeInfoToNodeId* SceneIndexPathSearch::entryAt(std::int32_t number) { return block(number); }

// Slots 1 and 2 just stop borrowing. Slot 0 unlinks its list and empties the tables, and raises
// generation so that a slot holding cached open keys rebuilds them.
void SceneIndexPathSearch::releaseBlocks() {
    if (index_ != 0) {
        borrowing_ = false;
        return;
    }
    Registry* r = own_.get();
    std::unique_lock<std::shared_mutex> hold(r->lock);
    // The block objects stay with their resources; the loader deletes them.
    while (AttributeInfoToNodeId* b = head) {
        head = b->next;
        b->previous = b->next = nullptr;
    }
    head = tail = nullptr;
    count = 0;
    r->blockCount = 0;
    r->blocks.clear();
    r->collisionVersions.clear();
    r->blockNames.clear();
    r->entryPoints.clear();
    r->mapBlockTable.clear();
    r->switchSet.reset();
    r->generation.fetch_add(1, std::memory_order_relaxed);
}

void SceneIndexPathSearch::unloadPathData() {
    releaseBlocks();
    freeOpenList();
    loadState_ = 0;
}

// Closes or opens an edge for all slots, since the flag lies in the shared block data; slot 0
// alone may do it. It takes the exclusive lock and so uses getEdgeRecord, which takes none.
// Closing an edge with flags 0x300 gives 0x302.
bool SceneIndexPathSearch::setEdgeEnabled(std::uint32_t edge, bool enabled) {
    if (index_ != 0) return false;
    std::unique_lock<std::shared_mutex> hold(own_->lock);
    AppComPathSearchEdge e = getEdgeRecord(edge);
    if (!e) return false;
    e.setFlags(enabled ? e.flags() & ~kEdgeClosed : e.flags() | kEdgeClosed);
    return true;
}

// A set switch closes the edges that carry its number. Number 0 on an edge means no switch, so
// setting switch 0 changes no edge.
void SceneIndexPathSearch::setSwitch(std::int32_t k, bool set) {
    Registry* r = reg();
    if (!r || k < 0 || k >= kSwitches) return;
    std::unique_lock<std::shared_mutex> hold(r->lock);
    r->switchSet.set(std::size_t(k), set);
}

bool SceneIndexPathSearch::isEdgeOpen(std::uint32_t edge) {
    const AppComPathSearchEdge e = getEdgeRecord(edge);
    if (!e || (e.flags() & kEdgeClosed) != 0) return false;
    const std::uint32_t sw = (e.flags() >> 12) & 0xFFFu;
    Registry* r = reg();
    return !(sw != 0 && r && sw < std::uint32_t(kSwitches) && r->switchSet.test(sw));
}

// Locks slot 0's registry whichever slot is asked. A std::shared_mutex may not be taken twice by
// one thread, so a holder must use the accessors, not the queries that lock for themselves.
void SceneIndexPathSearch::lockShared() {
    if (Registry* r = slot0_ ? slot0_->own_.get() : nullptr) r->lock.lock_shared();
}
void SceneIndexPathSearch::unlockShared() {
    if (Registry* r = slot0_ ? slot0_->own_.get() : nullptr) r->lock.unlock_shared();
}

std::int32_t SceneIndexPathSearch::blockCount() const {
    Registry* r = reg();
    return r ? r->blockCount : 0;
}

AttributeInfoToNodeId* SceneIndexPathSearch::block(std::int32_t number) const {
    Registry* r = reg();
    if (!r || number < 0 || number >= r->blockCount || std::size_t(number) >= r->blocks.size()) return nullptr;
    return r->blocks[std::size_t(number)];
}

FixedName SceneIndexPathSearch::blockName(std::int32_t number) const {
    Registry* r = reg();
    if (!r || number < 0 || std::size_t(number) >= r->blockNames.size()) return FixedName{};
    return r->blockNames[std::size_t(number)];
}

std::uint32_t SceneIndexPathSearch::collisionVersion(std::int32_t number) const {
    Registry* r = reg();
    if (!r || number < 0 || std::size_t(number) >= r->collisionVersions.size()) return 0;
    return r->collisionVersions[std::size_t(number)];
}

std::uint16_t SceneIndexPathSearch::mapBlockEntry(std::int32_t mapBlock) const {
    Registry* r = reg();
    if (!r || mapBlock < 0 || std::size_t(mapBlock) >= r->mapBlockTable.size()) return 0xFFFF;
    return r->mapBlockTable[std::size_t(mapBlock)];
}

// A record holds four entries of 16 bytes, a node id and three floats, and ends at the first id of
// 0. All entries up to i are tested, so entry 2 is refused when entry 1 is empty.
bool SceneIndexPathSearch::entryPoint(std::int32_t number, std::int32_t i, std::uint32_t* node, Vector* position) const {
    Registry* r = reg();
    if (!r || number < 0 || std::size_t(number) >= r->entryPoints.size() || i < 0 || i >= 4) return false;
    const std::uint8_t* record = r->entryPoints[std::size_t(number)];
    if (!record) return false;
    for (std::int32_t k = 0; k <= i; ++k)
        if (le32(record + 16 * k) == 0) return false;
    const std::uint8_t* e = record + 16 * i;
    if (node) *node = le32(e);
    if (position) *position = Vector(leFloat(e + 4), leFloat(e + 8), leFloat(e + 12), 1.0f);
    return true;
}

// ---- Accessors ----

inline AttributeInfoToNodeId* SceneIndexPathSearch::blockOf(std::uint32_t id) const {
    if (id == kNone) return nullptr;
    return block(blockOfId(id));
}

// Null for kNone, an unknown block, an index past the block's count or an id with any of bits 16
// to 19 set. Callers wrap the result and test the wrapper, which is how they notice a bad id.
inline const std::uint8_t* SceneIndexPathSearch::nodeRecord(std::uint32_t node) const {
    AttributeInfoToNodeId* b = blockOf(node);
    const std::uint32_t i = node & 0xFFFFu;
    if (!b || (node & 0xF0000u) != 0 || i >= b->values123[1]) return nullptr;
    return b->pathData + kTablesFrom + std::int32_t(b->values456[1]) + kNodeSize * i;
}

AppComPathSearchNode SceneIndexPathSearch::getNode(std::uint32_t node) { return AppComPathSearchNode{nodeRecord(node)}; }

inline std::uint8_t* SceneIndexPathSearch::edgeRecord(std::uint32_t edge) const {
    AttributeInfoToNodeId* b = blockOf(edge);
    const std::uint32_t i = edge & 0xFFFFu;
    if (!b || (edge & 0xF0000u) != 0 || i >= b->values123[2]) return nullptr;
    // The resource's bytes belong to the relocated package, which the game may write: the
    // closed bit lives there so that all three slots see it.
    auto* data = const_cast<std::uint8_t*>(b->pathData);
    return data + kTablesFrom + std::int32_t(b->values456[2]) + kEdgeSize * i;
}

AppComPathSearchEdge SceneIndexPathSearch::getEdgeRecord(std::uint32_t edge) { return AppComPathSearchEdge{edgeRecord(edge)}; }

bool SceneIndexPathSearch::isValidNode(std::uint32_t node) { return nodeRecord(node) != nullptr; }

IndexPathSearchNodeDynamicInfo* SceneIndexPathSearch::getDynamicInfo(std::uint32_t node) { return dynamicInfoOf(node); }

// Each slot has its own array in the block, indexed like the node records, so the three searches
// can run over the same blocks without sharing scores.
inline IndexPathSearchNodeDynamicInfo* SceneIndexPathSearch::dynamicInfoOf(std::uint32_t node) const {
    // The node test of getNode, with the block looked up once: the search asks this for
    // every node it touches.
    if (index_ < 0 || index_ > 2) return nullptr;
    AttributeInfoToNodeId* b = blockOf(node);
    const std::uint32_t i = node & 0xFFFFu;
    if (!b || (node & 0xF0000u) != 0 || i >= b->values123[1]) return nullptr;
    return reinterpret_cast<IndexPathSearchNodeDynamicInfo*>(b->arrays[index_]) + i;
}

std::int32_t SceneIndexPathSearch::getEdgeCount(std::uint32_t node) {
    const AppComPathSearchNode n = getNode(node);
    return n ? n.edgeCount() : 0;
}

// The list stores 16-bit indexes; the node's top 12 bits are put in front, so an edge is always in
// its node's block. Node 0x00300012 with list entry 7 gives edge 0x00300007.
std::uint32_t SceneIndexPathSearch::getEdge(std::uint32_t node, std::int32_t i) {
    const AppComPathSearchNode n = getNode(node);
    if (!n || i < 0 || i >= n.edgeCount()) return kNone;
    const std::uint8_t* list = n.bytes + 16 + n.edgeListOffset();
    return (node & 0xFFF00000u) | le16(list + 2 * i);
}

std::uint32_t SceneIndexPathSearch::getOtherEnd(std::uint32_t edge, std::uint32_t node) {
    const AppComPathSearchEdge e = AppComPathSearchEdge{edgeRecord(edge)};
    if (!e) return kNone;
    return e.node0() == node ? e.node1() : e.node0();
}

std::uint32_t SceneIndexPathSearch::getNodeAttributes(std::uint32_t node) {
    const AppComPathSearchNode n = getNode(node);
    return n ? n.attributes() : 0;
}

// ---- Node queries ----

std::uint32_t SceneIndexPathSearch::getAlternateNode(std::uint32_t node) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    const AppComPathSearchNode n = getNode(node);
    return n ? n.alternateNode() : kNone;
}

bool SceneIndexPathSearch::isNodeRestricted(std::uint32_t node) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    const AppComPathSearchNode n = getNode(node);
    return n && (n.classBits() & 4) != 0;
}

std::uint32_t SceneIndexPathSearch::queryNodeAttributes(std::uint32_t node) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    return getNodeAttributes(node);
}

std::uint32_t SceneIndexPathSearch::totalNodeCount() {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    std::uint32_t total = 0;
    for (std::int32_t i = 0; i < blockCount(); ++i)
        if (const AttributeInfoToNodeId* b = block(i)) total += b->values123[1];
    return total;
}

bool SceneIndexPathSearch::queryValidNode(std::uint32_t node) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    return isValidNode(node);
}

bool SceneIndexPathSearch::getNodePosition(std::uint32_t node, Vector* out) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    const AppComPathSearchNode n = getNode(node);
    if (!n || !out) return false;
    *out = n.position();
    return true;
}

// Picks a random neighbour among the edges with bit 8 or 9 set and points from the node to it.
// Without one, the last edge with bit 10 or 11 decides: bit 10 set gives the direction from node0
// to node1, clear the opposite, whichever end this node is. The result is not normalised.
bool SceneIndexPathSearch::pickNodeExitDirection(std::uint32_t node, Vector* out) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    const AppComPathSearchNode n = getNode(node);
    if (!n || !out) return false;
    const Vector here = n.position();
    // Large enough without a test, as a node has at most 127 edges.
    std::uint32_t candidates[128];
    std::int32_t found = 0;
    std::uint32_t fallback = kNone;
    bool orientation = false;
    for (std::int32_t i = 0; i < n.edgeCount(); ++i) {
        const AppComPathSearchEdge e = getEdgeRecord(getEdge(node, i));
        if (!e || (e.node0() == node && e.node1() == node)) continue;
        const std::uint32_t other = e.node0() == node ? e.node1() : e.node0();
        if (!isValidNode(other)) continue;
        if ((e.flags() & 0xC00u) != 0) {
            fallback = other;
            orientation = ((e.flags() >> 10) & 1u) != 0;
            if (other == e.node0()) orientation = !orientation;
        }
        if ((e.flags() & 0x300u) != 0) candidates[found++] = other;
    }
    Vector to;
    if (found > 0) {
        to = getNode(candidates[Gf::randomIndex(found)]).position();
        *out = Vector(to.x - here.x, to.y - here.y, to.z - here.z, 0.0f);
        return true;
    }
    if (fallback == kNone) return false;
    to = getNode(fallback).position();
    *out = orientation ? Vector(to.x - here.x, to.y - here.y, to.z - here.z, 0.0f)
                       : Vector(here.x - to.x, here.y - to.y, here.z - to.z, 0.0f);
    return true;
}

// ---- Search ----

namespace {
// Attributes of 0 pass any mask. Otherwise one shared bit with required is enough and one shared
// bit with forbidden refuses: attributes 6 pass required 2 and forbidden 8, but not forbidden 4.
bool passesMasks(std::uint32_t a, std::uint32_t required, std::uint32_t forbidden) {
    if (a == 0) return true;
    if (required != 0 && (a & required) == 0) return false;
    if (forbidden != 0 && (a & forbidden) != 0) return false;
    return true;
}
}  // namespace

bool SceneIndexPathSearch::canTraverse(std::uint32_t edge, std::uint32_t from, std::uint32_t, std::uint32_t node,
                                       std::uint32_t required, std::uint32_t forbidden, std::int32_t allowance) {
    return traversable(edge, from, node, required, forbidden, allowance);
}

// Tests the entered node first, then the edge. A node with class bit value 4 counts as 1 against
// allowance, so 0 keeps the search out of such nodes and 1 lets it in. expand repeats these tests
// inline, so a change here belongs there too.
inline bool SceneIndexPathSearch::traversable(std::uint32_t edge, std::uint32_t from, std::uint32_t node,
                                              std::uint32_t required, std::uint32_t forbidden,
                                              std::int32_t allowance) const {
    const AppComPathSearchNode n{nodeRecord(node)};
    const AppComPathSearchEdge e = AppComPathSearchEdge{edgeRecord(edge)};
    if (!n || !e) return false;
    if (!passesMasks(n.attributes(), required, forbidden)) return false;
    if (std::int32_t((n.classBits() >> 2) & 1) > allowance) return false;
    const std::uint32_t flags = e.flags();
    const std::uint32_t sw = (flags >> 12) & 0xFFFu;
    Registry* r = reg();
    if ((sw != 0 && r && sw < std::uint32_t(kSwitches) && r->switchSet.test(sw)) || (flags & kEdgeClosed) != 0)
        return false;
    const std::uint32_t need = from == e.node1() ? 1u : 2u;
    return (e.directions() & need) != 0;
}

// Adds the lane rules to the tests of traversable: from a node with class bit value 2 the edge
// must lead to another such node, and bits 8 and 9 of the flags give the permission; otherwise
// bits 10 and 11 do. Flags 0x100 on a lane therefore allow only leaving node1.
bool SceneIndexPathSearch::canTraverseLanes(std::uint32_t edge, std::uint32_t from, std::uint32_t to,
                                            std::uint32_t node, std::uint32_t required, std::uint32_t forbidden,
                                            std::int32_t allowance) {
    const AppComPathSearchNode n = getNode(node);
    const AppComPathSearchEdge e = AppComPathSearchEdge{edgeRecord(edge)};
    const AppComPathSearchNode f = getNode(from);
    const AppComPathSearchNode t = getNode(to);
    if (!n || !e || !f || !t) return false;
    if (!passesMasks(n.attributes(), required, forbidden)) return false;
    if (std::int32_t((n.classBits() >> 2) & 1) > allowance) return false;
    const bool lane = (f.classBits() & 2) != 0;
    if (lane && (t.classBits() & 2) == 0) return false;
    const std::uint32_t flags = e.flags();
    const std::uint32_t sw = (flags >> 12) & 0xFFFu;
    Registry* r = reg();
    if ((sw != 0 && r && sw < std::uint32_t(kSwitches) && r->switchSet.test(sw)) || (flags & kEdgeClosed) != 0)
        return false;
    const std::uint32_t permissions = lane ? (flags >> 8) & 3u : (flags >> 10) & 3u;
    const std::uint32_t need = from == e.node1() ? 1u : 2u;
    return (permissions & e.directions() & need) != 0;
}

namespace {
// Written as a negated comparison so that NaN also becomes 0. The upper clamp comes before the
// conversion, because converting a double that is out of range is undefined.
IndexPathSearchScore truncScore(double v) {
    if (!(v >= 0.0)) return 0;
    if (v >= double(std::numeric_limits<IndexPathSearchScore>::max()))
        return std::numeric_limits<IndexPathSearchScore>::max();
    return IndexPathSearchScore(v);
}

// Costs a step by its angle to direction, which should have unit length. The cosine is moved from
// -1..1 to 0..1, cubed and scaled: along direction costs 10000, across it 0.5 cubed x 10000 =
// 1250, against it 0. The search thus prefers to move against direction.
inline IndexPathSearchScore directionalScore(const std::uint8_t* from, const std::uint8_t* to,
                                             const float* direction) {
    if (!from || !to) return 0;
    const float dx = leFloat(to) - leFloat(from), dy = leFloat(to + 4) - leFloat(from + 4),
                dz = leFloat(to + 8) - leFloat(from + 8);
    const float len2 = dx * dx + dy * dy + dz * dz;
    float c = 0.5f;  // coincident nodes: no direction, the middle cost
    if (len2 > 0.0f) {
        float inv = 1.0f / std::sqrt(len2);
        inv = inv * (1.5f - 0.5f * len2 * inv * inv);
        c = ((dx * direction[0] + dy * direction[1] + dz * direction[2]) * inv + 1.0f) * 0.5f;
    }
    return truncScore(double(10000.0f * c * c * c));
}

// The squared distance x 1000, not the distance: one edge of length 2 costs 4000, two edges of
// length 1 cost 2000, so routes of many short edges are cheaper.
inline IndexPathSearchScore lengthScore(const std::uint8_t* node0, const std::uint8_t* node1) {
    if (!node0 || !node1) return 0;
    // dist2 of the two positions, in its order.
    const float dx = leFloat(node0) - leFloat(node1), dy = leFloat(node0 + 4) - leFloat(node1 + 4),
                dz = leFloat(node0 + 8) - leFloat(node1 + 8);
    return truncScore(double((dx * dx + dy * dy + dz * dz) * 1000.0f));
}
}  // namespace

void SceneIndexPathSearch::edgeCost(std::uint32_t edge, IndexPathSearchScore* out) { *out = edgeScore(edge); }

inline IndexPathSearchScore SceneIndexPathSearch::edgeScore(std::uint32_t edge) const {
    const AppComPathSearchEdge e = AppComPathSearchEdge{edgeRecord(edge)};
    if (!e) return 0;
    return lengthScore(nodeRecord(e.node0()), nodeRecord(e.node1()));
}

void SceneIndexPathSearch::directionalCost(std::uint32_t from, std::uint32_t to, std::uint32_t,
                                           IndexPathSearchScore* out, const float* direction) {
    *out = directionalScore(nodeRecord(from), nodeRecord(to), direction);
}


float SceneIndexPathSearch::distance(std::uint32_t a, std::uint32_t b) {
    const AppComPathSearchNode na = getNode(a), nb = getNode(b);
    if (!na || !nb) return 0.0f;
    return std::sqrt(dist2(na.position(), nb.position()));
}

std::int32_t SceneIndexPathSearch::step(std::int32_t budget) { return stepAs(*this, budget); }

std::uint32_t SceneIndexPathSearch::takeFromOpen() {
    return popKeyed();
}

inline std::int64_t SceneIndexPathSearch::openKey(std::uint32_t node) {
    if (!nodeRecord(node)) return kInvalidKey;
    const IndexPathSearchNodeDynamicInfo* d = dynamicInfoOf(node);
    return d ? d->score : 0;
}

// Reads every key again from the nodes; the entries keep their places in the heap. The registry
// and its generation are noted so that checkOpenKeys can tell when a block change makes the keys
// out of date.
void SceneIndexPathSearch::refreshOpenKeys() {
    openKeys_.resize(open_.size());
    for (std::int32_t i = 0; i < openCount_; ++i) openKeys_[std::size_t(i)] = openKey(open_[std::size_t(i)]);
    Registry* r = reg();
    keysRegistry_ = r;
    keysGeneration_ = r ? r->generation.load(std::memory_order_relaxed) : 0;
    keysStale_ = false;
}

// Has to run before any heap move that compares keys. It rebuilds them after setScore or
// resetDynamicInfo, after the open list changed size and after blocks came or went.
inline void SceneIndexPathSearch::checkOpenKeys() {
    Registry* r = reg();
    if (keysStale_ || r != keysRegistry_ || openKeys_.size() != open_.size() ||
        (r && r->generation.load(std::memory_order_relaxed) != keysGeneration_))
        refreshOpenKeys();
}

// The base's sift-up and sift-down with the moving entry held aside: the same comparisons
// and the same final places as its swaps.
inline std::int32_t SceneIndexPathSearch::pushKeyed(std::uint32_t node, std::int64_t key) {
    checkOpenKeys();
    return pushFresh(node, key);
}

// For callers that have already run checkOpenKeys. The smallest key rises to the root; an equal
// key stays below its parent. A full list drops the node and answers the unchanged count.
inline std::int32_t SceneIndexPathSearch::pushFresh(std::uint32_t node, std::int64_t key) {
    if (openCount_ >= std::int32_t(open_.size())) return openCount_;
    std::uint32_t* ids = open_.data();
    std::int64_t* keys = openKeys_.data();
    std::int32_t i = openCount_++;
    while (i > 0) {
        const std::int32_t parent = (i - 1) / 2;
        if (!(key < keys[parent])) break;
        ids[i] = ids[parent];
        keys[i] = keys[parent];
        i = parent;
    }
    ids[i] = node;
    keys[i] = key;
    return openCount_;
}

// Takes the root and lets the last entry sink from there. Popping keys 3, 7, 5, 9 answers the node
// of 3: 9 is held aside, 5 is the smaller child and moves up, and the heap is 5, 7, 9. An empty
// list answers kNone.
inline std::uint32_t SceneIndexPathSearch::popKeyed() {
    if (openCount_ <= 0) return kNone;
    checkOpenKeys();
    std::uint32_t* ids = open_.data();
    std::int64_t* keys = openKeys_.data();
    const std::uint32_t root = ids[0];
    const std::int32_t count = --openCount_;
    const std::uint32_t node = ids[count];
    const std::int64_t key = keys[count];
    std::int32_t i = 0;
    for (;;) {
        const std::int32_t l = 2 * i + 1, r = l + 1;
        std::int32_t c;
        if (r < count)
            c = l + std::int32_t(!(keys[l] < keys[r]));  // ties go right; no branch to mispredict
        else if (l < count)
            c = l;
        else
            break;
        if (!(keys[c] < key)) break;
        ids[i] = ids[c];
        keys[i] = keys[c];
        i = c;
    }
    ids[i] = node;
    keys[i] = key;
    return root;
}

void SceneIndexPathSearch::setScore(std::uint32_t node, IndexPathSearchScore score) {
    if (IndexPathSearchNodeDynamicInfo* d = dynamicInfoOf(node)) {
        d->score = score;
        // The node may be in the heap under its old score, so the cached keys are read again
        // before the next heap move.
        if (openCount_ > 0) keysStale_ = true;
    }
}

// Closes n and puts its unseen neighbours in the open list with parent, edge and score. It does
// the work of getEdge, getOtherEnd, the traversal tests and the cost functions in one pass, so it
// must stay in step with them. A node is scored when first reached and not rescored here when
// another edge leads to it.
void SceneIndexPathSearch::expand(std::uint32_t n) {
    Registry* r = reg();
    if (index_ < 0 || index_ > 2 || !r) {
        expandAs(*this, n);
        return;
    }
    AttributeInfoToNodeId* nb = blockOf(n);
    const std::uint32_t ni = n & 0xFFFFu;
    // An invalid node has no dynamic info and no edges: nothing to do.
    if (!nb || (n & 0xF0000u) != 0 || ni >= nb->values123[1]) return;
    const std::uint8_t* nrec = nb->pathData + kTablesFrom + std::int32_t(nb->values456[1]) + kNodeSize * ni;
    IndexPathSearchNodeDynamicInfo* dn = reinterpret_cast<IndexPathSearchNodeDynamicInfo*>(nb->arrays[index_]) + ni;
    // Closed before the edges are walked, so an edge leading back to n finds it seen.
    dn->state = kClosed;
    const AppComPathSearchNode nv{nrec};
    const std::int32_t count = nv.edgeCount();
    const std::uint8_t* list = nrec + 16 + nv.edgeListOffset();
    // An edge id carries its node's block bits, so its record lies in n's block.
    const std::uint32_t high = n & 0xFFF00000u;
    std::uint8_t* edges = const_cast<std::uint8_t*>(nb->pathData) + kTablesFrom + std::int32_t(nb->values456[2]);
    const std::uint32_t edgeCount = nb->values123[2];
    const IndexPathSearchScore base = dn->score;  // n is closed: no edge of its own changes it
    checkOpenKeys();  // nothing below changes the registry
    const std::int32_t mode = mode_;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t ei = le16(list + 2 * k);
        if (ei >= edgeCount) continue;  // no record: no other end
        const std::uint32_t e = high | ei;
        const AppComPathSearchEdge ev{edges + kEdgeSize * ei};
        const std::uint32_t node0 = ev.node0(), node1 = ev.node1();
        const std::uint32_t o = node0 == n ? node1 : node0;
        AttributeInfoToNodeId* ob = (o & 0xFFF00000u) == high ? nb : blockOf(o);
        const std::uint32_t oi = o & 0xFFFFu;
        if (!ob || (o & 0xF0000u) != 0 || oi >= ob->values123[1]) continue;
        // A node seen before is passed whatever its traversal test says (no test has an
        // effect), so its state is read first and its record only when it is unseen.
        IndexPathSearchNodeDynamicInfo* d = reinterpret_cast<IndexPathSearchNodeDynamicInfo*>(ob->arrays[index_]) + oi;
        if (d->state != kUnseen) continue;
        const std::uint8_t* orec = ob->pathData + kTablesFrom + std::int32_t(ob->values456[1]) + kNodeSize * oi;
        const AppComPathSearchNode ov{orec};
        // The traversal test of the entered node o (canTraverse / canTraverseLanes).
        if (!passesMasks(ov.attributes(), requiredAttributes_, forbiddenAttributes_)) continue;
        if (std::int32_t((ov.classBits() >> 2) & 1) > restrictedAllowance_) continue;
        bool lane = false;
        if (mode == 2) {
            lane = (nv.classBits() & 2) != 0;
            if (lane && (ov.classBits() & 2) == 0) continue;
        }
        const std::uint32_t flags = ev.flags();
        const std::uint32_t sw = (flags >> 12) & 0xFFFu;
        if ((sw != 0 && sw < std::uint32_t(kSwitches) && r->switchSet.test(sw)) || (flags & kEdgeClosed) != 0)
            continue;
        // Mode 0 grows backwards: it leaves o; the away modes leave n.
        const std::uint32_t from = mode == 0 ? o : n;
        const std::uint32_t need = from == node1 ? 1u : 2u;
        std::uint32_t permissions = ev.directions();
        if (mode == 2) permissions &= lane ? (flags >> 8) & 3u : (flags >> 10) & 3u;
        if ((permissions & need) == 0) continue;
        IndexPathSearchScore cost;
        if (mode == 0) {
            const std::uint8_t* r0 = node0 == n ? nrec : node0 == o ? orec : nodeRecord(node0);
            const std::uint8_t* r1 = node1 == n ? nrec : node1 == o ? orec : nodeRecord(node1);
            cost = lengthScore(r0, r1);
        } else {
            cost = directionalScore(nrec, orec, direction_);
        }
        const IndexPathSearchScore score = addScores(base, cost);
        d->score = score;
        d->parent = n;
        d->parentEdge = e;
        d->state = kOpen;
        // resetDynamicInfo clears only this range, so a node written without widening it would
        // keep its state into the next search.
        ob->dirty[index_] = 1;
        if (o < ob->dirtyFirst[index_]) ob->dirtyFirst[index_] = o;
        if (o > ob->dirtyLast[index_]) ob->dirtyLast[index_] = o;
        // pushFresh is enough here: the keys were checked before the loop, and each entry brings
        // its own key.
        pushFresh(o, score);
    }
}

// The key is taken from the stored score, so the score has to be set before the node is added.
std::int32_t SceneIndexPathSearch::addToOpen(std::uint32_t node) {
    if (AttributeInfoToNodeId* b = blockOf(node); b && index_ >= 0 && index_ <= 2) {
        b->dirty[index_] = 1;
        if (node < b->dirtyFirst[index_]) b->dirtyFirst[index_] = node;
        if (node > b->dirtyLast[index_]) b->dirtyLast[index_] = node;
    }
    return pushKeyed(node, openKey(node));
}

// Sets the range to this one node instead of widening it, so it belongs before any other node of
// the block is touched; later touches widen it.
void SceneIndexPathSearch::markTouched(std::uint32_t node) {
    if (AttributeInfoToNodeId* b = blockOf(node); b && index_ >= 0 && index_ <= 2) {
        b->dirty[index_] = 1;
        b->dirtyFirst[index_] = b->dirtyLast[index_] = node;
    }
}

// Clears this slot's 16-byte records between the lowest and highest touched node of each dirty
// block instead of whole arrays. First 5 and last 9 clear 80 bytes from byte 80. The ids carry the
// block number, so only their low 16 bits are used.
void SceneIndexPathSearch::resetDynamicInfo() {
    keysStale_ = true;
    Registry* r = reg();
    if (!r || index_ < 0 || index_ > 2) return;
    for (AttributeInfoToNodeId* b : r->blocks) {
        if (!b || !b->dirty[index_]) continue;
        const std::uint32_t nodes = b->values123[1];
        const std::uint32_t first = b->dirtyFirst[index_] & 0xFFFFu;
        std::uint32_t last = b->dirtyLast[index_] & 0xFFFFu;
        if (last >= nodes) last = nodes ? nodes - 1 : 0;
        if (nodes && first <= last)
            std::memset(b->arrays[index_] + 16ull * first, 0, 16ull * (last - first + 1));
        b->dirty[index_] = 0;
        b->dirtyFirst[index_] = b->dirtyLast[index_] = 0;
    }
}

// ---- Slot ownership ----

bool SceneIndexPathSearch::acquire(const FixedName& key) {
    ThreadUtil::MutexExLock hold(&ownerLock_);
    if (ownerState_ != kOwnerFree) return false;
    ownerKey_ = key;
    ownerState_ = kOwnerHeld;
    return true;
}

// Pass lockHeld when the calling thread already holds ownerLock_; it is then neither taken nor
// dropped here. Another key than the owner's changes nothing.
void SceneIndexPathSearch::release(const FixedName& key, bool lockHeld) {
    if (!lockHeld) ThreadUtil::MutexEx::lock(&ownerLock_);
    if (!isNoKey(ownerKey_) && FixedName::compare(ownerKey_, key) == 0) {
        ownerState_ = kOwnerFree;
        ownerKey_ = FixedName{};
    }
    if (!lockHeld) ThreadUtil::MutexEx::unlock(&ownerLock_);
}

bool SceneIndexPathSearch::ownerMatches(const FixedName& key) {
    ThreadUtil::MutexExLock hold(&ownerLock_);
    return FixedName::compare(ownerKey_, key) == 0;
}

std::int32_t SceneIndexPathSearch::ownerState() {
    ThreadUtil::MutexExLock hold(&ownerLock_);
    return ownerState_;
}

bool SceneIndexPathSearch::beginBetween(std::uint32_t start, std::uint32_t goal, std::int32_t ignored,
                                        const FixedName& key, std::uint32_t required, std::uint32_t forbidden,
                                        std::int32_t allowance) {
    if (!acquire(key)) return false;
    startBetween(start, goal, ignored, required, forbidden, allowance);
    return true;
}

bool SceneIndexPathSearch::beginAway(std::uint32_t start, const float direction[4], std::int32_t laneFlag,
                                     float minDist, const FixedName& key, std::uint32_t required,
                                     std::uint32_t forbidden, std::uint32_t exclusion, std::int32_t allowance) {
    if (!acquire(key)) return false;
    startFrom(start, direction, laneFlag, minDist, required, forbidden, exclusion, allowance);
    return true;
}

// 5 tells a caller that the slot is not held under its key; nothing is stepped then. The owner
// lock covers only the comparison, not the step.
std::int32_t SceneIndexPathSearch::stepOwned(std::int32_t budget, const FixedName& key) {
    if (!ownerMatches(key)) return 5;
    return step(budget);
}

// ---- Node look-up ----

const void* SceneIndexPathSearch::castForGroundMesh(const Vector& origin, const Vector& direction, float length,
                                                    std::int32_t* meshIndex, std::int32_t* blk, PathRayHit* out) {
    *meshIndex = -1;
    *blk = -1;
    PathRayHit hit;
    if (!castRay(origin, direction, length, kGroundMask, &hit)) return nullptr;
    if (hit.shapeType == 8) {
        *meshIndex = hit.triangle & 0xFFFF;
        *blk = hit.pathBlock;
    }
    if (out) *out = hit;
    return hit.shape;
}

std::uint32_t SceneIndexPathSearch::findNodeFromMesh(std::int32_t meshIndex, std::int32_t blk, const Vector& position) {
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    return findNodeFromMeshUnlocked(meshIndex, blk, position);
}

// The caller holds the registry lock. For a block of version 0 it answers the nearest node in
// clear view; otherwise the mesh map leads to the last node of a run and the nearest node of that
// run is taken.
std::uint32_t SceneIndexPathSearch::findNodeFromMeshUnlocked(std::int32_t meshIndex, std::int32_t blkNumber,
                                                             const Vector& position) {
    const std::int32_t version = gMeshMapVersion.load();
    if (version < 2 || version > 6) return kNone;
    AttributeInfoToNodeId* b = slot0_->block(blkNumber);
    if (!b) return kNone;
    const std::uint32_t base = std::uint32_t(blkNumber) << 20;
    const std::uint32_t nodes = b->values123[1];
    if (b->version == 0) {
        float best = 10000000.0f;
        std::uint32_t found = kNone;
        const Vector raised(position.x, position.y + 0.45f, position.z, position.w);
        for (std::uint32_t i = 0; i < nodes; ++i) {
            const Vector p = getNode(base | i).position();
            const float sq = dist2(position, p);
            // Both tests come before the ray so that it is cast only for nodes that would win:
            // nearer than the best so far and less than 15 units away (225 = 15 squared).
            if (!(sq < best) || !(sq < 225.0f)) continue;
            const float d2 = dist2(raised, p);
            if (d2 <= 0.0001f) continue;
            const float d = std::sqrt(d2);
            const Vector dir((p.x - raised.x) / d, (p.y - raised.y) / d, (p.z - raised.z) / d, 0.0f);
            PathRayHit hit;
            if (!gRaycast.load()) {
                logAbsentOnce(gSaidRay, "the layout collision ray");
                return kNone;
            }
            if (castRay(raised, dir, d, kRayMask, &hit)) continue;
            best = sq;
            found = base | i;
        }
        return found;
    }
    const std::uint8_t* map = b->pathData + kTablesFrom + std::int32_t(b->values456[0]) + kNameRecordSize;
    const std::int64_t mapCount = std::int32_t(b->values123[0]);
    // The map is shifted by one, so mesh 41 reads entry 42. An entry with the top bit set points
    // to another entry, once only: 0x8005 leads to entry 5, and if that holds 0x0012 the node is
    // 18. 0x7FFF means no node.
    std::int64_t j = std::int64_t(meshIndex) + 1;
    if (j < 0 || j >= mapCount) return kNone;
    std::uint16_t v = le16(map + 2 * j);
    if (v & 0x8000u) {
        j = v & 0x7FFF;
        // The redirect is an index like the first one: outside the map there is no node.
        if (j >= mapCount) return kNone;
        v = le16(map + 2 * j);
        if (v & 0x8000u) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "指定された開始ノードのIdが無効な値です。経路探索失敗");
            return kNone;
        }
    }
    if (v == 0x7FFF) return kNone;
    const std::uint32_t last = base | v;
    // An index past the end is reported and answered with the block's last node, or kNone for a
    // block without nodes.
    if (v >= nodes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "地形コリジョンメッシュId[%d]から検索されたエネミーパスノードId[%d]は無効な値です。"
                         "バイナリが正常なものか確認してください。",
                         int(j), int(last));
        return nodes ? base | (nodes - 1) : kNone;
    }
    std::uint32_t run = getNode(last).meshRunLength();
    // The run ends at v. For v 18 and length 4 it is nodes 15 to 18; a stored 0 stands for 8, so
    // 11 to 18; for v 2 and length 8 it is cut to 0 to 2.
    if (run == 0) run = 8;
    // Only nodes of the block are compared: the run may reach before node 0.
    const std::uint32_t first = std::uint32_t(v) + 1 >= run ? std::uint32_t(v) + 1 - run : 0;
    std::uint32_t bestNode = last;
    float best = std::numeric_limits<float>::infinity();
    for (std::uint32_t i = first; i <= v; ++i) {
        const float sq = dist2(position, getNode(base | i).position());
        if (sq < best) {
            best = sq;
            bestNode = base | i;
        }
    }
    return bestNode;
}

// Without the ray hook nothing counts as visible. The plain test fails on any hit; with
// checkHeights three parallel rays start 0, 0.5 and 1 below origin and only a surface facing the
// ray blocks, as its normal then has a negative product with the direction.
bool SceneIndexPathSearch::visibleFrom(const Vector& origin, std::uint32_t node, bool checkHeights) {
    const AppComPathSearchNode n = getNode(node);
    if (!n || !gRaycast.load()) return false;
    const Vector p = n.position();
    const float d2 = dist2(origin, p);
    if (d2 <= 0.0001f) return false;
    const float d = std::sqrt(d2);
    const Vector dir((p.x - origin.x) / d, (p.y - origin.y) / d, (p.z - origin.z) / d, 0.0f);
    PathRayHit hit;
    if (!checkHeights) return !castRay(origin, dir, d, kRayMask, &hit);
    static const float kDrops[3] = {0.0f, 0.5f, 1.0f};
    for (float drop : kDrops) {
        const Vector from(origin.x, origin.y - drop, origin.z, origin.w);
        if (castRay(from, dir, d, kRayMask, &hit) &&
            dir.x * hit.normal.x + dir.y * hit.normal.y + dir.z * hit.normal.z < 0.0f)
            return false;
    }
    return true;
}

// Takes the node of the hit mesh if it can be seen from 0.45 above position. Otherwise, unless
// noProbe is set, it looks across the three edges of the ground triangle and takes a visible node
// found there. When that finds none the answer is kNone with checkHeights, else the first node,
// seen or not.
std::uint32_t SceneIndexPathSearch::findStartNode(std::int32_t meshIndex, std::int32_t blk, const Vector& position,
                                                  const PathRayHit* groundHit, bool checkHeights, std::int32_t,
                                                  bool noProbe) {
    if (!groundHit) return kNone;
    // Held over the rays as well, so the ray hook must not call the queries that take this lock.
    std::shared_lock<std::shared_mutex> hold(slot0_->own_->lock);
    const std::uint32_t n = findNodeFromMeshUnlocked(meshIndex, blk, position);
    if (n == kNone) return kNone;
    const Vector origin(position.x, position.y + 0.45f, position.z, position.w);
    if (visibleFrom(origin, n, checkHeights)) return n;
    if (noProbe) return kNone;
    std::uint32_t kept[3];
    std::int32_t keptCount = 0;
    if (groundHit->hasCorners) {
        const Vector* c = groundHit->corners;
        const Vector g((c[0].x + c[1].x + c[2].x) * 0.33333334f, (c[0].y + c[1].y + c[2].y) * 0.33333334f,
                       (c[0].z + c[1].z + c[2].z) * 0.33333334f, 1.0f);
        for (int k = 0; k < 3; ++k) {
            const Vector& a = c[k];
            const Vector& b = c[(k + 1) % 3];
            const Vector m((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f);
            // The edge's middle pushed 5 per cent further from the centre and raised 0.1, so that
            // a ray down lands beyond the edge. With corners (0,0,0), (3,0,0), (0,0,3) the centre
            // is (1,0,1) and the first edge gives (1.525, 0.1, -0.05), just outside.
            const Vector s(m.x + 0.05f * (m.x - g.x), m.y + 0.05f * (m.y - g.y) + 0.1f, m.z + 0.05f * (m.z - g.z),
                           1.0f);
            std::int32_t mesh, probeBlock;
            if (!castForGroundMesh(s, Vector(0.0f, -1.0f, 0.0f, 0.0f), 1.0f, &mesh, &probeBlock)) continue;
            const std::uint32_t cand = findNodeFromMeshUnlocked(mesh, probeBlock, origin);
            bool known = cand == kNone || cand == n;
            for (std::int32_t q = 0; q < keptCount; ++q) known = known || kept[q] == cand;
            if (!known && keptCount < 3) kept[keptCount++] = cand;
        }
    }
    for (std::int32_t q = keptCount - 1; q >= 0; --q)
        if (visibleFrom(origin, kept[q], checkHeights)) return kept[q];
    return checkHeights ? kNone : n;
}

}  // namespace vireo::scene
