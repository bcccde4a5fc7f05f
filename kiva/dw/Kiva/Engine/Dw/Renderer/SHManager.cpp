/*
 * Finds the ambient light at a point from sets of light probes joined into tetrahedra.
 * LightProbeSet is a checked view over bytes it does not own, and SHManager groups such views into
 * blocks: one for positions and cells, and up to two for coefficients that are blended by weight.
 * Lookup chooses blocks by their bounds, Locate walks from cell to cell towards the point, and
 * ProbeCoefficients supplies the values that are mixed. UpdateDrawable keeps the cell found as the
 * start of the next walk and derives a dominant light from the result. Since the views hold raw
 * addresses, they must be rebuilt when the data moves and dropped before it is freed.
 */
#include <Kiva/Engine/Dw/Renderer/SHManager.h>

#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// A tetrahedron record holds four corner probes at byte 0, four neighbour cells at 8, three rows
// of three half floats at 16, 24 and 32, and its priority at 38. A hull face record holds its
// tetrahedron at byte 0 and a normal of three half floats at 2.
constexpr std::uint32_t kTetrahedronSize = 40;
constexpr std::uint32_t kHullFaceSize = 8;
// 28 half floats, 56 bytes a probe.
constexpr std::uint32_t kCoefficientBytes = SHCoefficients::kFloats * 2;
// Cell ids keep the cell index in their low 16 bits.
constexpr std::uint32_t kMaxCells = 0x10000;

// These readers assemble little-endian values byte by byte, so the data needs no alignment and the
// host's byte order does not matter.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24); }
float F32(const std::uint8_t* p) {
    const std::uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
float Half(const std::uint8_t* p) { return ProbeHalfToFloat(U16(p)); }

bool Contains(const Aabb& box, const Vector& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}

// Works on integers because the old and new addresses may belong to different allocations, where
// plain pointer arithmetic is undefined. A negative delta works through unsigned wrap-around.
const std::uint8_t* Moved(const std::uint8_t* p, std::int32_t delta) {
    return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(std::intptr_t(delta)));
}

// Block 3, cell 5 gives 0x00030005; Lookup and GetCellPriority split it again.
std::int32_t CellId(std::int32_t blockId, std::uint32_t cell) {
    return std::int32_t(std::uint32_t(blockId) << 16 | cell);
}

void ToBlock(const float in[SHCoefficients::kFloats], SHCoefficients* out) {
    for (int i = 0; i < SHCoefficients::kFloats; ++i) out->v[i / 4][i % 4] = in[i];
}

}  // namespace

// Rebiases the exponent from 15 to 127 and widens the mantissa from 10 to 23 bits: 0x3C00 has
// exponent 15, which becomes 127, giving 1.0. Exponent 0 yields a signed zero, so denormals are
// flushed, and exponent 31 yields infinity even for a NaN pattern, since its mantissa is dropped.
float ProbeHalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = std::uint32_t(half >> 15) << 31;
    const std::uint32_t exponent = (half >> 10) & 31u;
    std::uint32_t bits = sign;
    if (exponent == 31) {
        bits |= 0x7F800000u;
    } else if (exponent != 0) {
        bits |= (exponent - 15 + 127) << 23 | std::uint32_t(half & 0x3FFu) << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Accepts the data only if the whole of it fits in size; otherwise it returns with bytes_ unset,
// which the accessors that test it treat as empty. Nothing is copied, so the bytes must outlive
// the view. The size is summed in 64 bits so that large counts cannot wrap. Four probes with
// coefficients, one tetrahedron and its four hull faces need 4 x 68 + 40 + 4 x 8 = 344 bytes after
// the header.
LightProbeSet::LightProbeSet(const void* data, std::uint32_t size) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    if (!b || size < kHeaderSize || std::memcmp(b, "BLPO", 4) != 0 || b[4] != kVersion || U16(b + 6) == 0) return;
    const std::uint8_t kind = b[5];
    const std::uint32_t probes = U32(b + 8), cells = U32(b + 12), tetrahedra = U32(b + 20);
    std::uint64_t needed = kHeaderSize;
    switch (kind) {
    case kPositionsWithCoefficients:
    case kPositionsOnly:
        if (kind == kPositionsOnly && probes == 0) return;
        // The first test keeps cells - tetrahedra below from wrapping; the second keeps each cell
        // index within the 16 bits an id has for it.
        if (tetrahedra > cells || cells > kMaxCells) return;
        needed += std::uint64_t(probes) * (kind == kPositionsOnly ? 12u : 12u + kCoefficientBytes) +
                  std::uint64_t(tetrahedra) * kTetrahedronSize + std::uint64_t(cells - tetrahedra) * kHullFaceSize;
        break;
    case kCoefficientsOnly:
        needed += std::uint64_t(probes) * kCoefficientBytes;
        break;
    default:
        return;
    }
    if (needed > size) return;
    bytes_ = b;
    size_ = size;
    probeCount_ = probes;
    // A set of coefficients alone has no cells, so the two counts in its header are ignored.
    if (kind != kCoefficientsOnly) {
        cellCount_ = cells;
        tetrahedronCount_ = tetrahedra;
    }
}

// This and the other header readers do not test bytes_, so they may be called on a valid set only.
std::uint16_t LightProbeSet::GetDefaultId() const { return U16(bytes_ + 6); }
std::uint32_t LightProbeSet::GetSetId() const { return U32(bytes_ + 16); }

// Distance between consecutive probes: 68, 12 or 56 bytes. The cell records start right after the
// last probe.
std::uint32_t LightProbeSet::RecordSize() const {
    switch (GetKind()) {
    case kPositionsWithCoefficients: return 12 + kCoefficientBytes;
    case kPositionsOnly: return 12;
    default: return kCoefficientBytes;
    }
}

// Gives w = 0, while the overload that takes two vectors gives w = 1.
void LightProbeSet::GetBounds(Aabb& out) const {
    out.min = Vector(F32(bytes_ + 24), F32(bytes_ + 28), F32(bytes_ + 32), 0.0f);
    out.max = Vector(F32(bytes_ + 36), F32(bytes_ + 40), F32(bytes_ + 44), 0.0f);
}

// Also refuses a negative probe, so the -1 that marks an absent corner can be passed in without a
// test.
bool LightProbeSet::GetPosition(std::int32_t probe, Vector& out) const {
    if (!bytes_ || GetKind() == kCoefficientsOnly || probe < 0 || std::uint32_t(probe) >= probeCount_) return false;
    const std::uint8_t* p = bytes_ + kHeaderSize + std::uint32_t(probe) * RecordSize();
    out = Vector(F32(p), F32(p + 4), F32(p + 8), 1.0f);
    return true;
}

bool LightProbeSet::GetCoefficients(std::int32_t probe, float out[SHCoefficients::kFloats]) const {
    if (!bytes_ || GetKind() == kPositionsOnly || probe < 0 || std::uint32_t(probe) >= probeCount_) return false;
    const std::uint8_t* p = bytes_ + kHeaderSize + std::uint32_t(probe) * RecordSize();
    // In a combined record the coefficients follow the three position floats.
    if (GetKind() == kPositionsWithCoefficients) p += 12;
    for (int i = 0; i < SHCoefficients::kFloats; ++i) out[i] = Half(p + 2 * i);
    return true;
}

// Decodes either kind of cell into one form, so that Locate can walk over both. Indices below the
// tetrahedron count are tetrahedra and the rest are hull faces. A face stores only its tetrahedron
// and normal; its corners are recovered from that tetrahedron.
bool LightProbeSet::GetCell(std::uint32_t index, Cell& out) const {
    if (!bytes_ || index >= cellCount_) return false;
    const std::uint8_t* tetrahedra = bytes_ + kHeaderSize + probeCount_ * RecordSize();
    out = Cell{};
    if (index < tetrahedronCount_) {
        const std::uint8_t* t = tetrahedra + index * kTetrahedronSize;
        for (int i = 0; i < 4; ++i) {
            out.corners[i] = std::int16_t(U16(t + 2 * i));
            out.neighbours[i] = std::int16_t(U16(t + 8 + 2 * i));
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out.rows[r][c] = Half(t + 16 + 8 * r + 2 * c);
        out.priority = U16(t + 38);
        return true;
    }
    const std::uint8_t* face = tetrahedra + tetrahedronCount_ * kTetrahedronSize + (index - tetrahedronCount_) * kHullFaceSize;
    const std::int16_t owner = std::int16_t(U16(face));
    if (owner < 0 || std::uint32_t(owner) >= tetrahedronCount_) return false;
    const std::uint8_t* t = tetrahedra + std::uint32_t(owner) * kTetrahedronSize;
    // The face's corners are those of its tetrahedron not opposite it.
    int found = 0;
    // Neighbour i lies across the side opposite corner i, so the corner whose neighbour is this
    // face is the one to leave out. With corners 4, 7, 9, 12 and neighbours 2, 3, 30, 5, face 30
    // has corners 4, 7 and 12.
    for (int i = 0; i < 4 && found < 3; ++i)
        if (std::int16_t(U16(t + 8 + 2 * i)) != std::int32_t(index)) out.corners[found++] = std::int16_t(U16(t + 2 * i));
    if (found < 3) return false;
    // A fourth corner of -1 is how Locate tells a face from a tetrahedron. The owner sits in the
    // fourth neighbour place because Locate makes the fourth weight negative when the point is
    // behind the face, which leads the walk back inside.
    out.corners[3] = -1;
    out.neighbours[0] = out.neighbours[1] = out.neighbours[2] = -1;
    out.neighbours[3] = owner;
    for (int i = 0; i < 3; ++i) out.normal[i] = Half(face + 2 + 2 * i);
    out.priority = SHManager::kHullFacePriority;
    return true;
}

void LightProbeSet::GetBounds(Vector& min, Vector& max) const {
    min = Vector(F32(bytes_ + 24), F32(bytes_ + 28), F32(bytes_ + 32), 1.0f);
    max = Vector(F32(bytes_ + 36), F32(bytes_ + 40), F32(bytes_ + 44), 1.0f);
}

// An unknown probe gives the zero vector, which cannot be told from a probe at the origin; use
// GetPosition where that matters.
Vector LightProbeSet::GetProbePosition(std::int32_t probe) const {
    Vector p;
    if (!GetPosition(probe, p)) return Vector(0.0f, 0.0f, 0.0f, 0.0f);
    p.w = 0.0f;
    return p;
}

// Reads into a local array first, so out is untouched on failure.
bool LightProbeSet::GetProbeCoefficients(std::int32_t probe, Vector out[7]) const {
    float values[SHCoefficients::kFloats];
    if (!GetCoefficients(probe, values)) return false;
    for (int i = 0; i < 7; ++i) out[i] = Vector(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
    return true;
}

// Null for hull faces as well as for indices out of range. HullFace is its counterpart, so at most
// one of the two returns a record for a given cell.
const std::uint8_t* LightProbeSet::Tetrahedron(std::uint32_t cell) const {
    if (!bytes_ || cell >= tetrahedronCount_) return nullptr;
    return bytes_ + kHeaderSize + probeCount_ * RecordSize() + cell * kTetrahedronSize;
}

const std::uint8_t* LightProbeSet::HullFace(std::uint32_t cell) const {
    if (!bytes_ || cell < tetrahedronCount_ || cell >= cellCount_) return nullptr;
    return bytes_ + kHeaderSize + probeCount_ * RecordSize() + tetrahedronCount_ * kTetrahedronSize +
           (cell - tetrahedronCount_) * kHullFaceSize;
}

// Start of the tetrahedron records, with the hull faces directly behind them.
const std::uint8_t* LightProbeSet::GetCells() const {
    if (!bytes_ || cellCount_ == 0) return nullptr;
    return bytes_ + kHeaderSize + probeCount_ * RecordSize();
}

// Fills out with -1 first, so places without a probe, and all four on failure, read as absent. A
// face's probes are found by the same opposite-corner rule as in GetCell.
bool LightProbeSet::GetCellProbes(std::uint32_t cell, std::int16_t out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = -1;
    if (const std::uint8_t* t = Tetrahedron(cell)) {
        for (int i = 0; i < 4; ++i) out[i] = std::int16_t(U16(t + 2 * i));
        return true;
    }
    const std::uint8_t* face = HullFace(cell);
    if (!face) return false;
    const std::uint8_t* t = Tetrahedron(U16(face));
    if (!t) return false;
    // A face its tetrahedron names nowhere would give four probes; the fourth place is -1.
    int found = 0;
    for (int i = 0; i < 4 && found < 3; ++i)
        if (U16(t + 8 + 2 * i) != cell) out[found++] = std::int16_t(U16(t + 2 * i));
    return true;
}

bool LightProbeSet::GetCellNeighbours(std::uint32_t cell, std::int16_t out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = -1;
    if (const std::uint8_t* t = Tetrahedron(cell)) {
        for (int i = 0; i < 4; ++i) out[i] = std::int16_t(U16(t + 8 + 2 * i));
        return true;
    }
    const std::uint8_t* face = HullFace(cell);
    if (!face) return false;
    // Same place as in GetCell: a face's only neighbour is the tetrahedron behind it.
    out[3] = std::int16_t(U16(face));
    return true;
}

// An index out of range also gives 0, so 0 does not prove that the cell exists.
std::uint16_t LightProbeSet::GetCellFlags(std::uint32_t cell) const {
    if (const std::uint8_t* t = Tetrahedron(cell)) return U16(t + 38);
    return HullFace(cell) ? std::uint16_t(SHManager::kHullFacePriority) : std::uint16_t(0);
}

// For a tetrahedron, the stored 3x3 part of the transform that Locate uses, padded to 4x4. For a
// face, row 0 is the normal, rows 1 and 2 are zero, and row 3 keeps what the caller had in it.
bool LightProbeSet::GetCellMatrix(std::uint32_t cell, Math::Matrix44& out) const {
    if (const std::uint8_t* t = Tetrahedron(cell)) {
        for (int r = 0; r < 3; ++r) out[r] = Vector(Half(t + 16 + 8 * r), Half(t + 18 + 8 * r), Half(t + 20 + 8 * r), 0.0f);
        out[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    const std::uint8_t* face = HullFace(cell);
    if (!face) return false;
    out[0] = Vector(Half(face + 2), Half(face + 4), Half(face + 6), 0.0f);
    out[1] = out[2] = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    return true;
}

// Unregisters from the handle unless the handle is already going away, in which case
// OnHandleReleased has cleared listener.
SHManager::Block::~Block() {
    if (listener && listenedHandle) listenedHandle->RemoveListener(listener);
}

SHManager::SHManager() = default;

// The blocks belong to the manager; the probe bytes and the handles do not.
SHManager::~SHManager() {
    for (Block* block : blocks_) delete block;
}

// Data with positions creates a block, while coefficients alone are attached to an existing one
// and dropped if there is none, so positions must be added first. A negative id means the id
// stored in the data. Invalid data is ignored without a report.
void SHManager::AddData(std::int32_t id, Alt::IHandle* handle, const void* data, std::uint32_t size) {
    const LightProbeSet probeData(data, size);
    if (!probeData.IsValid()) return;
    if (id < 0) id = probeData.GetDefaultId();
    Block* block = FindBlock(id);
    // The key that RemoveData and the move and release calls compare with later: the handle if
    // there is one, otherwise the data address.
    const void* owner = handle ? static_cast<const void*>(handle) : data;
    if (probeData.GetKind() == LightProbeSet::kCoefficientsOnly) {
        if (block) AttachSet(*block, probeData, owner);
        return;
    }
    if (!block) {
        block = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.SH")) Block();
        if (!block) return;
        blocks_.push_back(block);
    } else if (block->positions.IsValid()) {
        return;  // a block takes its positions once
    }
    // Also reached by an existing block whose positions failed to validate after a move; it is
    // filled again and keeps its coefficient sets.
    block->id = id;
    block->weight = 0.0f;
    block->positions = probeData;
    block->owner = owner;
    probeData.GetBounds(block->bounds);
    // The box is widened so that a point slightly outside the probes still reaches Locate, where a
    // hull face can light it.
    const Vector margin(kBoundsMargin, kBoundsMargin, kBoundsMargin, 1.0f);
    block->bounds.min = Vector(block->bounds.min.x - margin.x, block->bounds.min.y - margin.y,
                               block->bounds.min.z - margin.z, block->bounds.min.w - margin.w);
    block->bounds.max = Vector(block->bounds.max.x + margin.x, block->bounds.max.y + margin.y,
                               block->bounds.max.z + margin.z, block->bounds.max.w + margin.w);
    if (probeData.GetKind() == LightProbeSet::kPositionsOnly && handle && !block->listener) {
        // The handle is kept beside the listener because the block's destructor needs both to
        // unregister.
        block->listener = handle->AddListener(this, 0);
        block->listenedHandle = handle;
    }
}

// Keeps the last two sets: after A, B and C are attached in turn, the pairs are A/A, A/B and B/C.
// The first set takes both places, so the blend gives it at any weight. The weight is not changed
// here, so at weight 1 a new set shows in full at once unless the caller sets the weight first.
void SHManager::AttachSet(Block& block, const LightProbeSet& set, const void* owner) {
    // Probes are matched between sets by index alone, so a set with another id or probe count
    // cannot be blended and is refused.
    if (block.positions.IsValid() &&
        (block.positions.GetSetId() != set.GetSetId() || block.positions.GetProbeCount() != set.GetProbeCount()))
        return;
    if (block.toSet.IsValid()) {
        block.fromSet = block.toSet;
        block.fromOwner = block.toOwner;
    } else {
        block.fromSet = set;
        block.fromOwner = owner;
    }
    block.toSet = set;
    block.toOwner = owner;
}

// Later blocks move down by one, so a loop over blocks_ must not advance after this call.
void SHManager::DestroyBlockAt(std::size_t index) {
    Block* block = blocks_[index];
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(index));
    delete block;
}

void SHManager::RemoveData(const void* owner) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Block& block = *blocks_[i];
        // When one of the two sets goes, the other takes both places, so blending still works and
        // no view of the removed data remains. When both go, the block keeps its cells but has no
        // coefficients to blend.
        const bool from = block.fromOwner == owner, to = block.toOwner == owner;
        if (from && to) {
            block.fromSet = block.toSet = LightProbeSet();
            block.fromOwner = block.toOwner = nullptr;
        } else if (from) {
            block.fromSet = block.toSet;
            block.fromOwner = block.toOwner;
        } else if (to) {
            block.toSet = block.fromSet;
            block.toOwner = block.fromOwner;
        }
        if (block.owner == owner) {
            DestroyBlockAt(i);
            return;
        }
    }
}

// The weight is not clamped: 0 shows the older set, 1 the newer one, and values outside that range
// extrapolate. An unknown block is ignored.
void SHManager::SetBlockWeight(std::int32_t blockId, float weight) {
    if (Block* block = FindBlock(blockId)) block->weight = weight;
}

// Sets only the constant term, kept in w of the first three vectors, so the default light is the
// same from every direction.
void SHManager::SetDefaultColour(const float rgb[3]) {
    default_ = SHCoefficients{};
    for (int c = 0; c < 3; ++c) default_.v[c].w = rgb[c];
}

// Ids are unique, because AddData makes a block only when this finds none.
SHManager::Block* SHManager::FindBlock(std::int32_t id) const {
    for (Block* block : blocks_)
        if (block->id == id) return block;
    return nullptr;
}

std::int32_t SHManager::GetBlockId(std::size_t index) const {
    return index < blocks_.size() ? blocks_[index]->id : -1;
}
std::uint32_t SHManager::GetBlockCellCount(std::size_t index) const {
    return index < blocks_.size() ? blocks_[index]->positions.GetCellCount() : 0;
}
std::uint32_t SHManager::GetBlockProbeCount(std::size_t index) const {
    return index < blocks_.size() ? blocks_[index]->positions.GetProbeCount() : 0;
}

// Returns -1 when the id names no cell of a valid block.
std::int32_t SHManager::GetCellPriority(std::uint32_t cellId) const {
    const Block* block = FindBlock(std::int32_t(cellId >> 16));
    LightProbeSet::Cell cell;
    if (!block || !block->positions.IsValid() || !block->positions.GetCell(cellId & 0xFFFFu, cell)) return -1;
    return cell.priority;
}

// Coefficients stored with the positions are used as they are, and the weight is ignored.
// Otherwise the two attached sets are mixed: 2 and 4 at weight 0.25 give 2.5. Fails when either
// set lacks the probe, as when none is attached.
bool SHManager::ProbeCoefficients(const Block& block, std::int32_t probe, float out[SHCoefficients::kFloats]) const {
    if (probe < 0) return false;
    if (block.positions.GetKind() == LightProbeSet::kPositionsWithCoefficients)
        return block.positions.GetCoefficients(probe, out);
    float from[SHCoefficients::kFloats], to[SHCoefficients::kFloats];
    if (!block.fromSet.GetCoefficients(probe, from) || !block.toSet.GetCoefficients(probe, to)) return false;
    for (int i = 0; i < SHCoefficients::kFloats; ++i) out[i] = from[i] * (1.0f - block.weight) + to[i] * block.weight;
    return true;
}

// Walks from start through neighbouring cells until one contains the point, then writes its mixed
// coefficients and priority and returns its id. Returns -1, with both outputs untouched, on bad
// data or when the walk leaves the mesh.
std::int32_t SHManager::Locate(const Block& block, const Vector& point, std::uint32_t start, SHCoefficients* out,
                               std::int32_t* priority) const {
    const LightProbeSet& data = block.positions;
    if (!data.IsValid() || data.GetCellCount() == 0) return -1;
    std::uint32_t c = start;
    // No walk needs more steps than there are cells, so the limit also ends one that goes round in
    // a circle.
    for (std::uint32_t step = 0; step < data.GetCellCount(); ++step) {
        LightProbeSet::Cell cell;
        if (!data.GetCell(c, cell)) return -1;
        const bool tetrahedron = cell.corners[3] >= 0;
        Vector corner[4];
        for (int i = 0; i < (tetrahedron ? 4 : 3); ++i)
            if (!data.GetPosition(cell.corners[i], corner[i])) return -1;
        float w[4];
        if (tetrahedron) {
            // Barycentric weights relative to the last corner: the stored matrix gives the first
            // three, and the fourth is what remains to 1. At the last corner itself d is zero, so
            // the weights are 0, 0, 0, 1.
            const float d[3] = {point.x - corner[3].x, point.y - corner[3].y, point.z - corner[3].z};
            for (int i = 0; i < 3; ++i) w[i] = d[0] * cell.rows[0][i] + d[1] * cell.rows[1][i] + d[2] * cell.rows[2][i];
            w[3] = 1.0f - w[0] - w[1] - w[2];
            // Rounding can make a weight slightly negative on a shared side. Without this snap to
            // zero, two neighbours could each send the walk to the other.
            for (float& weight : w)
                if (std::fabs(weight) < kWeightEpsilon) weight = 0.0f;
        } else {
            // A face accepts points on the side its normal points to, which lets it light points
            // outside the mesh.
            Vector toPoint(point.x - corner[0].x, point.y - corner[0].y, point.z - corner[0].z, 0.0f);
            toPoint.normalize3(toPoint);
            const float facing = toPoint.x * cell.normal[0] + toPoint.y * cell.normal[1] + toPoint.z * cell.normal[2];
            float distance[3], sum = 0.0f;
            for (int i = 0; i < 3; ++i) sum += distance[i] = point.distance3(corner[i]);
            if (facing < 0.0f || !(sum > 0.0f)) {
                w[0] = w[1] = w[2] = 0.0f;
                // The point is behind the face: the negative fourth weight fails the test below
                // and selects the tetrahedron as the next cell.
                w[3] = -1.0f;
            } else {
                // Nearer corners weigh more, and the weights sum to 1 because the distance shares
                // do. Distances 1, 1 and 2 give 0.375, 0.375 and 0.25.
                for (int i = 0; i < 3; ++i) w[i] = (1.0f - distance[i] / sum) * 0.5f;
                w[3] = 0.0f;
            }
        }
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f) {
            float sum[SHCoefficients::kFloats] = {};
            for (int i = 0; i < 4; ++i) {
                if (i == 3 && w[3] == 0.0f) break;
                float probe[SHCoefficients::kFloats];
                // A probe without coefficients is left out and the other weights are not rescaled.
                // A block with no sets attached therefore still reports the cell, with all
                // coefficients zero.
                if (!ProbeCoefficients(block, cell.corners[i], probe)) continue;
                for (int k = 0; k < SHCoefficients::kFloats; ++k) sum[k] += w[i] * probe[k];
            }
            ToBlock(sum, out);
            *priority = cell.priority;
            return CellId(block.id, c);
        }
        // Leaves through the side opposite the lowest weight, the one the point is farthest
        // beyond: weights 0.7, -0.4, 0.9, -0.2 lead to neighbour 1. On a tie the higher index
        // wins.
        int across = 3;
        if (w[1] > w[0] && w[0] < w[2] && w[0] < w[3])
            across = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            across = 1;
        else if (w[2] < w[3])
            across = 2;
        // A negative neighbour means that nothing lies beyond that side.
        const std::int32_t next = cell.neighbours[across];
        if (next < 0 || std::uint32_t(next) >= data.GetCellCount()) return -1;
        c = std::uint32_t(next);
    }
    return -1;
}

// Always writes out: the override if one is set, otherwise the best cell's light, otherwise the
// default. Returns the cell to pass as startCell next time, or -1 when no block has the point.
std::int32_t SHManager::Lookup(SHCoefficients* out, const Vector& point, std::int32_t startCell) const {
    if (override_) {
        *out = *override_;
        // The start cell is handed back unchanged, so walks resume from it once the override is
        // gone.
        return startCell;
    }
    const Block* first = nullptr;
    std::uint32_t start = 0;
    if (startCell >= 0) {
        first = FindBlock(startCell >> 16);
        start = std::uint32_t(startCell) & 0xFFFFu;
    }
    // Without a usable start block, the first one whose box holds the point is walked from cell 0.
    if (!first) {
        start = 0;
        for (const Block* block : blocks_)
            if (Contains(block->bounds, point)) {
                first = block;
                break;
            }
    }
    std::int32_t best = -1, bestPriority = kFailedPriority;
    SHCoefficients found;
    std::int32_t priority = 0;
    // The block remembered from last time may no longer hold the point, so its box is tested here
    // too.
    if (first && Contains(first->bounds, point)) {
        const std::int32_t cell = Locate(*first, point, start, &found, &priority);
        if (cell >= 0) {
            *out = found;
            best = cell;
            bestPriority = priority;
            // Priority 0 ends the search at once, which spares a drawable that stays in such a
            // cell from walking the other blocks.
            if (priority == 0) return best;
        }
    }
    for (const Block* block : blocks_) {
        if (block == first || !Contains(block->bounds, point)) continue;
        const std::int32_t cell = Locate(*block, point, 0, &found, &priority);
        // A lower number wins, and on equal priority the block found earlier stays.
        if (cell >= 0 && priority < bestPriority) {
            *out = found;
            best = cell;
            bestPriority = priority;
        }
    }
    if (best < 0) *out = default_;
    return best < 0 ? -1 : best;
}

// Leaves drawables without the flag untouched. The lookup must come first, since the dominant
// light is taken from the coefficients it writes.
void SHManager::UpdateDrawable(DrawableNode* drawable) const {
    if (!drawable || !(drawable->flags & kShLitFlag)) return;
    SHState& state = drawable->sh;
    state.lastCell = Lookup(&state.coefficients, drawable->GetReferencePoint(), state.lastCell);
    ExtractDominantLight(state.coefficients, state.dominantColour, state.dominantDirection);
}

// Reduces the coefficients to one directional light: first its direction, then for each colour
// channel the strength that fits them best.
void SHManager::ExtractDominantLight(const SHCoefficients& sh, float colour[4], float direction[4]) {
    const Vector* a = sh.v;
    // The linear terms of red, green and blue are joined with the Rec. 709 luminance weights, so
    // all channels share one direction.
    Vector d(0.2126f * a[0].x + 0.7152f * a[1].x + 0.0722f * a[2].x,
             0.2126f * a[0].y + 0.7152f * a[1].y + 0.0722f * a[2].y,
             0.2126f * a[0].z + 0.7152f * a[1].z + 0.0722f * a[2].z, 0.0f);
    d.normalize3(d);
    constexpr float k = 2.956793f;
    // The basis functions evaluated in that direction, as a unit light from there would produce
    // them.
    const float y0 = 0.28209f * k;
    const float y1x = 0.4886f * d.x * k, y1y = 0.4886f * d.y * k, y1z = 0.4886f * d.z * k;
    const float yxy = 1.09255f * d.x * d.y * k, yyz = 1.09255f * d.y * d.z * k, yxz = 1.09255f * d.x * d.z * k;
    const float yzz = 0.31539f * (3.0f * d.z * d.z - 1.0f) * k;
    const float yxx = 0.54627f * (d.x * d.x - d.y * d.y) * k;
    // Squared length of that basis. The constant term alone contributes about 0.70, which keeps
    // the division below away from zero.
    const float norm = y0 * y0 + y1x * y1x + y1y * y1y + y1z * y1z + yxy * yxy + yyz * yyz + yxz * yxz + yzz * yzz +
                       yxx * yxx;
    for (int c = 0; c < 3; ++c) {
        const Vector& A = sh.v[c];
        const Vector& B = sh.v[3 + c];
        // Projects the channel onto the basis. The factors on B and v[6] undo the scaling of the
        // packed form, and B.w / 3 puts back the part that was folded out of the constant term.
        // The result is not clamped and can be negative.
        const float sum = y0 * (A.w + B.w / 3.0f) + y1x * A.x + y1y * A.y + y1z * A.z + yxy * 0.57735f * B.x +
                          yyz * 0.57735f * B.y + yxz * 0.57735f * B.z + yzz * 0.66666f * B.w +
                          yxx * 1.1547f * sh.v[6][c];
        colour[c] = sum / norm * 3.1415927f;
    }
    colour[3] = 1.0f;
    direction[0] = d.x;
    direction[1] = d.y;
    direction[2] = d.z;
    direction[3] = 1.0f;
}

// Rebuilds the view at the new address. The constructor reads the header again, so the bytes must
// already be there; if they fail to validate, Locate finds nothing in the block. The bounds are a
// copy and stay as they are.
void SHManager::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t delta) {
    for (Block* block : blocks_) {
        if (block->owner != handle || !block->positions.IsValid()) continue;
        block->positions = LightProbeSet(Moved(block->positions.Bytes(), delta), block->positions.Size());
    }
}

void SHManager::OnHandleReleased(Alt::IHandle* handle, std::uint32_t) {
    // The index advances only when nothing was erased, because the next block has moved into this
    // place.
    for (std::size_t i = 0; i < blocks_.size();) {
        if (blocks_[i]->owner == handle) {
            blocks_[i]->listener = nullptr;  // the record goes with the handle
            DestroyBlockAt(i);
        } else {
            ++i;
        }
    }
}

// AttachSet registers no listener, so the owner of coefficient data must call this itself, once
// for each move and after the bytes are in place. A second call for the same move would shift the
// addresses again.
void SHManager::MoveCoefficientSets(const void* owner, std::int32_t delta) {
    for (Block* block : blocks_) {
        // Each place is tested on its own, since one owner may hold either or both.
        if (block->fromOwner == owner && block->fromSet.IsValid())
            block->fromSet = LightProbeSet(Moved(block->fromSet.Bytes(), delta), block->fromSet.Size());
        if (block->toOwner == owner && block->toSet.IsValid())
            block->toSet = LightProbeSet(Moved(block->toSet.Bytes(), delta), block->toSet.Size());
        // A set that no longer validates is detached; the other one takes both places.
        if (!block->fromSet.IsValid()) {
            block->fromSet = block->toSet;
            block->fromOwner = block->toOwner;
        }
        if (!block->toSet.IsValid()) {
            block->toSet = block->fromSet;
            block->toOwner = block->fromOwner;
        }
        // With neither set left, the owner keys are cleared too, so that later calls cannot match
        // them.
        if (!block->toSet.IsValid()) block->fromOwner = block->toOwner = nullptr;
    }
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
