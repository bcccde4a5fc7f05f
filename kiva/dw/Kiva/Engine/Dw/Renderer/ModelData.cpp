/*
 * Reads a model file's parts from memory: the header check, the resources its meshes depend on,
 * and the grid with its bounding box. Absent chunks give zero values or an unset result instead of
 * an error, so callers test the returned values. The grid keeps payload pointers rather than
 * copies, so the file's bytes must outlive it.
 */
#include <Kiva/Engine/Dw/Renderer/ModelData.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {

FixedName ReadId(const ChunkView& parent, const char* tag) {
    FixedName id{};
    if (const std::uint8_t* p = parent.FindChild(tag).Payload(0, FixedName::kSize)) std::memcpy(id.chars, p, FixedName::kSize);
    return id;
}

// A missing word and a stored 0 look the same to the caller.
std::uint32_t ReadWord(const ChunkView& parent, const char* tag) {
    std::uint32_t v = 0;
    return parent.FindChild(tag).ReadU32(0, &v) ? v : 0;
}

bool IsZero(const FixedName& id) {
    static const FixedName kZero{};
    return std::memcmp(id.chars, kZero.chars, FixedName::kSize) == 0;
}

}  // namespace

bool CheckModelHeader(const std::uint8_t* data, std::uint32_t size, std::uint32_t* version) {
    std::uint32_t v = 0;
    // 13 bytes are needed because byte 12 chooses the version's byte order: 00 00 00 05 reads as 5
    // when it is nonzero and as 0x05000000 when it is zero.
    if (data && size >= 13) {
        const std::uint8_t* w = data + 8;
        v = data[12] ? (std::uint32_t(w[0]) << 24 | std::uint32_t(w[1]) << 16 | std::uint32_t(w[2]) << 8 | w[3])
                     : (std::uint32_t(w[3]) << 24 | std::uint32_t(w[2]) << 16 | std::uint32_t(w[1]) << 8 | w[0]);
    }
    // Written even when the check fails, so a caller can report the version it found; it is 0 for
    // data too short to hold one.
    if (version) *version = v;
    // The second comparison takes 4 bytes, so it includes the zero that ends "wrb".
    return data && size >= 13 && std::memcmp(data, "VRKT", 4) == 0 && std::memcmp(data + 4, "wrb", 4) == 0 &&
           v >= kFirstModelVersion;
}

std::vector<ModelDependency> ReadModelDependencies(const ChunkView& mdlc) {
    std::vector<ModelDependency> list;
    for (ChunkView mdl = mdlc.FirstChild(); mdl.IsValid(); mdl = mdl.NextSibling(mdlc)) {
        if (!mdl.HasTag("MDL")) continue;
        for (ChunkView mesh = mdl.FirstChild(); mesh.IsValid(); mesh = mesh.NextSibling(mdl)) {
            if (!mesh.HasTag("MESH")) continue;
            ModelDependency d;
            d.id = ReadId(mesh, "RSID");
            // ReadId leaves zeros when the chunk is absent or short, so this passes over meshes
            // that name no resource.
            if (IsZero(d.id)) continue;
            bool listed = false;
            // The first mesh with an id decides its type and parent: ids A, B, A give A, B, and
            // the third mesh's other fields are not read.
            for (const ModelDependency& e : list) listed = listed || std::memcmp(e.id.chars, d.id.chars, FixedName::kSize) == 0;
            if (listed) continue;
            d.type = ReadWord(mesh, "RSTP");
            d.parentId = ReadId(mesh, "PRID");
            d.parentType = IsZero(d.parentId) ? 0 : ReadWord(mesh, "PRTP");
            list.push_back(d);
        }
    }
    return list;
}

ModelGrid ReadModelGrid(const ChunkView& root) {
    ModelGrid grid;
    const ChunkView wicr = root.FindChild("WICR");
    if (!wicr.IsValid()) return grid;
    const ChunkView wich = wicr.FindChild("WICH"), wicg = wicr.FindChild("WICG"), wice = wicr.FindChild("WICE");
    grid.header = wich.IsValid() ? wich.Payload(0, 0) : nullptr;
    grid.cells = wicg.IsValid() ? wicg.Payload(0, 0) : nullptr;
    grid.elements = wice.IsValid() ? wice.Payload(0, 0) : nullptr;
    grid.headerSize = wich.IsValid() ? wich.PayloadSize() : 0;
    grid.cellsSize = wicg.IsValid() ? wicg.PayloadSize() : 0;
    grid.elementsSize = wice.IsValid() ? wice.PayloadSize() : 0;
    std::uint32_t format = 0;
    bool box = wich.IsValid();
    // The corners are three floats each, at bytes 24 to 35 and 36 to 47, so a header under 48
    // bytes fails and leaves the grid not valid. Pointers and sizes may be set even then, so users
    // must test valid first.
    for (int i = 0; i < 3 && box; ++i)
        box = wich.ReadF32(24 + 4 * i, &grid.boxMin[i]) && wich.ReadF32(36 + 4 * i, &grid.boxMax[i]);
    // A grid without its whole header is not used: its readers index the cells by it.
    grid.valid = grid.header && grid.cells && grid.elements && box && wich.ReadU32(0, &format) && format == kGridFormat;
    return grid;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
