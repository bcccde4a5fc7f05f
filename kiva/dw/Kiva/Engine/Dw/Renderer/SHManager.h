// Light probes: drawables are lit with spherical-harmonics coefficients blended from the
// corners of the probe tetrahedron (or hull face) holding their reference point. The probe
// blocks come from "BLPO" data (Formats/blpo.txt) that the background and field loaders add;
// a block of positions only blends two coefficient sets by a weight the game sets. Every
// count is checked against the data's size when data is added or moved, and every index when
// it is read, so damaged data fails its cells instead of reading past it. Nothing is locked:
// loaders and the main pass call on the thread that runs the frame.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/SHCoefficients.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableNode;

// IEEE binary16 without subnormals: exponent 31 is an infinity of the half's sign, exponent
// 0 a signed zero.
float ProbeHalfToFloat(std::uint16_t half);

// A read-only view of "BLPO" data whose counts fit its size.
class LightProbeSet {
public:
    static constexpr std::uint8_t kVersion = 8;
    static constexpr std::uint32_t kHeaderSize = 48;
    enum Kind : std::uint8_t { kPositionsWithCoefficients = 0, kPositionsOnly = 1, kCoefficientsOnly = 2 };

    LightProbeSet() = default;
    // Invalid (IsValid false) unless the magic, version, non-zero id, a kind-1 probe count and
    // every table the counts describe fit in size bytes.
    LightProbeSet(const void* data, std::uint32_t size);

    bool IsValid() const { return bytes_ != nullptr; }
    const std::uint8_t* Bytes() const { return bytes_; }
    std::uint32_t Size() const { return size_; }
    std::uint8_t GetKind() const { return bytes_[5]; }
    std::uint16_t GetDefaultId() const;
    std::uint32_t GetProbeCount() const { return probeCount_; }
    std::uint32_t GetCellCount() const { return cellCount_; }
    std::uint32_t GetTetrahedronCount() const { return tetrahedronCount_; }
    std::uint32_t GetSetId() const;
    void GetBounds(::Varn::Kiva::Engine::Math::Aabb& out) const;
    // False for an index past the probes or data without positions.
    bool GetPosition(std::int32_t probe, ::Varn::Kiva::Engine::Math::Vector& out) const;
    // The probe's 28 coefficients; false past the probes or without coefficients.
    bool GetCoefficients(std::int32_t probe, float out[SHCoefficients::kFloats]) const;

    struct Cell {
        std::int16_t corners[4];     // corner 3 negative: a hull face
        std::int16_t neighbours[4];  // across the face opposite each corner; negative: none
        float rows[3][3];            // a tetrahedron's barycentric matrix
        float normal[3];             // a hull face's outward normal
        std::int32_t priority;       // 0 best; hull faces 4
    };
    // False when the cell is past the count or a hull face's tetrahedron is not one; corner and
    // neighbour indices are the caller's to check.
    bool GetCell(std::uint32_t index, Cell& out) const;

    // The read-only accessors. Cells 0 to T - 1 are tetrahedra, T + f hull face f. Every index
    // is checked: a probe or cell past the counts, and any cell of a kind-2 set, answers empty
    // (zeros, -1 entries, false).
    // Bounds minimum and maximum, w 1.
    void GetBounds(::Varn::Kiva::Engine::Math::Vector& min, ::Varn::Kiva::Engine::Math::Vector& max) const;
    // (x, y, z, 0); zero for kind 2.
    ::Varn::Kiva::Engine::Math::Vector GetProbePosition(std::int32_t probe) const;
    // The seven coefficient vectors; kind 1 (or a probe past the count) writes nothing: false.
    bool GetProbeCoefficients(std::int32_t probe, ::Varn::Kiva::Engine::Math::Vector out[7]) const;
    // The first tetrahedron's record; null for kind 2 or a set without cells.
    const std::uint8_t* GetCells() const;
    // A tetrahedron's four probes; a hull face's probes of its tetrahedron whose opposite
    // neighbour is not the face (at most three) and then -1 in the places left.
    bool GetCellProbes(std::uint32_t cell, std::int16_t out[4]) const;
    // A tetrahedron's neighbours; a hull face's (-1, -1, -1, its tetrahedron).
    bool GetCellNeighbours(std::uint32_t cell, std::int16_t out[4]) const;
    // A tetrahedron's flag word; 4 for a hull face; 0 when empty.
    std::uint16_t GetCellFlags(std::uint32_t cell) const;
    // A tetrahedron's barycentric rows as rows 0-2 (w 0) and row 3 (0, 0, 0, 1); a hull face's
    // projection row as row 0, rows 1 and 2 zero (row 3 left as it was). False when empty.
    bool GetCellMatrix(std::uint32_t cell, ::Varn::Kiva::Engine::Math::Matrix44& out) const;

private:
    std::uint32_t RecordSize() const;
    const std::uint8_t* Tetrahedron(std::uint32_t cell) const;  // null past T
    const std::uint8_t* HullFace(std::uint32_t cell) const;     // null before T or past C
    const std::uint8_t* bytes_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t probeCount_ = 0, cellCount_ = 0, tetrahedronCount_ = 0;
};

class SHManager : public DwRendererMemoryObject,
                  public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static constexpr std::uint32_t kShLitFlag = 0x80000;  // culling flag of drawables lit by probes
    static constexpr std::int32_t kHullFacePriority = 4;
    static constexpr std::int32_t kFailedPriority = 5;
    static constexpr float kBoundsMargin = 5.0f;
    static constexpr float kWeightEpsilon = 0.005f;

    struct Block : public DwRendererMemoryObject {
        Block() = default;
        // Unregisters the listener it holds.
        ~Block() override;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        std::int32_t id = 0;
        float weight = 0.0f;
        ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener = nullptr;
        ::Varn::Kiva::Engine::Memory::Alternative::IHandle* listenedHandle = nullptr;
        LightProbeSet positions;
        const void* owner = nullptr;  // the handle that owns the positions, or the data itself
        LightProbeSet fromSet, toSet;
        const void* fromOwner = nullptr;
        const void* toOwner = nullptr;
        ::Varn::Kiva::Engine::Math::Aabb bounds{};
    };

    SHManager();
    ~SHManager() override;  // destroys every block
    SHManager(const SHManager&) = delete;
    SHManager& operator=(const SHManager&) = delete;

    // Adds size bytes of probe data owned by handle (null: the data is its own owner). A
    // negative id takes the data's. Invalid data, coefficients without a block of positions
    // and positions for a block that has some change nothing. A kind-1 block listens to its
    // handle's moves and release.
    void AddData(std::int32_t id, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, const void* data,
                 std::uint32_t size);
    // The first block whose positions owner is this goes; sets it owned are detached from
    // every block on the way (the other set of a pair takes both places).
    void RemoveData(const void* owner);
    void SetBlockWeight(std::int32_t blockId, float weight);
    // Non-null: every lookup gives this block; the pointer is kept until cleared.
    void SetOverrideCoefficients(const SHCoefficients* coefficients) { override_ = coefficients; }
    // The default becomes a uniform ambient colour.
    void SetDefaultColour(const float rgb[3]);
    const SHCoefficients& GetDefaultCoefficients() const { return default_; }

    // Coefficients at point into out, starting from a previous cell id; the cell id found
    // ((block id << 16) | cell), startCell with the override, -1 outside every block.
    std::int32_t Lookup(SHCoefficients* out, const ::Varn::Kiva::Engine::Math::Vector& point,
                        std::int32_t startCell) const;
    // Probe lighting of a drawable with the SH-lit flag; others are left alone.
    void UpdateDrawable(DrawableNode* drawable) const;
    static void ExtractDominantLight(const SHCoefficients& coefficients, float colour[4], float direction[4]);

    std::int32_t GetCellPriority(std::uint32_t cellId) const;
    Block* FindBlock(std::int32_t id) const;
    std::size_t GetBlockCount() const { return blocks_.size(); }
    std::int32_t GetBlockId(std::size_t index) const;
    std::uint32_t GetBlockCellCount(std::size_t index) const;
    std::uint32_t GetBlockProbeCount(std::size_t index) const;

    // Positions owned by handle follow it; data that no longer validates there is dropped
    // (the block stays, without positions) so nothing reads the old place.
    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;
    // Coefficient sets owned by handle follow it; a set that no longer validates is detached.
    void MoveCoefficientSets(const void* owner, std::int32_t delta);

private:
    void AttachSet(Block& block, const LightProbeSet& set, const void* owner);
    // Blended coefficients of a probe; false (nothing added) when it has none.
    bool ProbeCoefficients(const Block& block, std::int32_t probe, float out[SHCoefficients::kFloats]) const;
    // The cell holding point, walking from start; -1 when the walk fails.
    std::int32_t Locate(const Block& block, const ::Varn::Kiva::Engine::Math::Vector& point, std::uint32_t start,
                        SHCoefficients* out, std::int32_t* priority) const;
    void DestroyBlockAt(std::size_t index);

    std::vector<Block*> blocks_;
    SHCoefficients default_{};
    const SHCoefficients* override_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
