/*
 * Turns program blocks and material containers into shader handles, the heads of which carry a GPU
 * program, a table of light and effect drivers, and a place in a ring of identical shaders. A
 * material load walks the chunk list twice: the first pass sizes the pair arrays, the second
 * builds each program, registers it and stores its capabilities. Drivers are chosen by hashing
 * known constant names and looking them up in the program's constant table. Driver keys and makers
 * are file-level state shared by all factories, and the keys must be hashed before a program is
 * loaded. Each handle remembers whether it lives in the arena, which decides how it is torn down.
 */
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <bitset>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
// The factory built last, or null when that one has gone. It is not owned here.
ShaderFactory* gFactory = nullptr;

// ---- Driver keys, hashed once when the factory starts ----

struct DriverKey {
    // A program that declares a constant of this name is given the driver; className serves only
    // for reports.
    const char* name;
    const char* className;
    std::uint32_t hash;
};
DriverKey gVertexKey = {"light0bit0", "VertexLightShaderDriver", 0};
// The order matters: drivers are added in this order until a program's slots run out. The index
// also selects the maker and the once-only report of the same driver.
DriverKey gPixelKeys[ShaderFactory::kPixelDriverKinds] = {
    {"latitudeParameter", "PixelLightShaderDriver", 0},
    {"shadowMap", "ShadowMapShaderDriver", 0},
    {"screenShadowMap", "ScreenShadowShaderDriver", 0},
    {"bakedLightInterpolationRatio", "BakedLightPixelShaderDriver", 0},
    {"diffuseColorCorrectAlpha", "ColorCorrectShaderDriver", 0},
    {"skySolarDirection", "CelestialSphereShaderDriver", 0},
    {"waterScreenSizeReciprocal", "WaterPixelShaderDriver", 0},
};
ShaderFactory::VertexDriverMaker gVertexMaker = nullptr;
// Null until a maker is set. Being file-level, makers outlive the factory through which they were
// set.
ShaderFactory::PixelDriverMaker gPixelMakers[ShaderFactory::kPixelDriverKinds] = {};
::Varn::Kiva::Engine::SaidOnce gVertexMissing, gPixelMissing[ShaderFactory::kPixelDriverKinds];

void HashDriverKeys() {
    gVertexKey.hash = ::Varn::Kiva::Engine::Common::Math::NameHash(gVertexKey.name);
    for (DriverKey& k : gPixelKeys) k.hash = ::Varn::Kiva::Engine::Common::Math::NameHash(k.name);
}

// A halving search of the shader's sorted table for the hash.
bool Declares(const RI::ShaderConstantTable& table, std::uint32_t hash) {
    // The half-open range [low, high) still may hold the hash, so an empty table ends at once with
    // false. With hashes 10, 20, 30 and 30 sought: mid is 1, 20 is too small, low becomes 2; mid
    // is 2 and matches. Entries must be in ascending hash order or present constants are passed
    // over.
    std::uint32_t low = 0, high = table.count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t h = table.entries[mid].hash;
        if (h == hash) return true;
        if (h < hash)
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

// Big-endian read, byte by byte, so p needs no alignment: 00 00 01 20 gives 0x120, which is 288.
// Chunk headers, payload offsets and program headers use this order.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
// Little-endian counterpart, used for the capability entries, whose byte order differs from the
// chunks around them: 20 01 00 00 gives 0x120.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Adds a made driver when the shader has room; one past the capacity is destroyed unused.
template <class Handle, class Driver>
void AddWithinCapacity(Handle* shader, Driver* driver, const char* className) {
    if (!driver) return;  // not allocated: not added
    // Tested here because AddDriver treats a full table as fatal. A program that declares more
    // known constants than its flags allow for is thus reported and still usable.
    if (shader->driverCount >= shader->driverCapacity) {
        Report(2, "[ShaderFactory] %s: the program's flags give %u driver slots, all taken; driver not added\n",
               className, shader->driverCapacity);
        // A driver in the arena only has its destructor run, since its memory belongs to the
        // arena; a heap driver is deleted. The handle's destructor follows the same rule.
        if (shader->inArena)
            driver->~Driver();
        else
            delete driver;
        return;
    }
    shader->AddDriver(driver);
}

// Zero bytes gives null, so a shader without slots has no table. The caller must keep the inArena
// flag, because only a heap table may be passed to FreeBlock later.
void* AllocateTable(std::size_t bytes, bool inArena) {
    if (bytes == 0) return nullptr;
    return inArena ? AllocateFromFixedMemory(bytes, 16) : MemorySpace()->Allocate(bytes, Mem::MakeTag("Kiva.Dw.Renderer"));
}
}  // namespace

// ---- Handles ----

template <class RIShader>
ShaderHandle<RIShader>::ShaderHandle(const std::uint32_t* key, RIShader* program, std::uint32_t capacity,
                                     bool arena)
    : shader(program), inArena(arena ? 1 : 0) {
    // Without a key the identity keeps its default words, as for the built-in programs.
    if (key)
        for (int i = 0; i < 4; ++i) identity.id[i] = key[i];
    drivers = static_cast<Driver**>(AllocateTable(sizeof(Driver*) * capacity, arena));
    if (drivers) {
        // Capacity is set only once the table exists, so a failed allocation does not promise
        // slots that have no storage behind them.
        driverCapacity = capacity;
        for (std::uint32_t i = 0; i < capacity; ++i) drivers[i] = nullptr;
    }
}

// Ends the drivers first, while the program they were attached to still exists, then the table,
// then the program itself. The handle owns all three.
template <class RIShader>
ShaderHandle<RIShader>::~ShaderHandle() {
    for (std::uint32_t i = 0; i < driverCount; ++i) {
        Driver* driver = drivers[i];
        if (!driver) continue;
        if (inArena)
            driver->~Driver();
        else
            delete driver;
    }
    // An arena table is left in place; the arena reclaims it.
    if (drivers && !inArena) Mem::FreeBlock(drivers);
    drivers = nullptr;
    delete shader;
    shader = nullptr;
    // The last member to leave deletes the set. The set is remembered before unlinking, and the
    // ring can only test as alone once this handle has been taken out of it.
    IdenticalShaderSet<ShaderHandle>* owner = set;
    Unlink();
    if (owner && owner->members.IsAlone()) delete owner;
}

// Takes ownership of the driver and attaches it to this handle's program. A null driver is
// ignored, but exceeding the capacity stops the process, so callers with uncertain counts must
// check for room first.
template <class RIShader>
void ShaderHandle<RIShader>::AddDriver(Driver* driver) {
    if (!driver) return;
    if (driverCount >= driverCapacity)
        plat::os::fatal("[ShaderHandle] driver %u added to a shader with room for %u", driverCount + 1, driverCapacity);
    drivers[driverCount++] = driver;
    driver->Attach(shader);
}

// Runs the drivers in the order they were added.
template <class RIShader>
void ShaderHandle<RIShader>::ApplyDrivers() const {
    for (std::uint32_t i = 0; i < driverCount; ++i)
        if (drivers[i]) drivers[i]->Apply();
}

// The member bodies are defined in this source file, so both program kinds are instantiated here
// for other sources to link against.
template class ShaderHandle<RI::VertexShader>;
template class ShaderHandle<RI::PixelShader>;

PixelShader::~PixelShader() {
    // Freed without asking inArena: BindSamplers takes this array from the memory space even when
    // the handle itself is in the arena.
    if (samplers) Mem::FreeBlock(samplers);
    samplers = nullptr;
}

// Replaces the sampler array with one entry per name, at the same index as the name. Only stage
// and hash are stored, so the name strings need not outlive the call. A count of zero or less just
// clears the old array and succeeds; false means the allocation failed, with samplerCount left at
// 0.
bool PixelShader::BindSamplers(const char* const* names, std::int32_t count) {
    if (samplers) Mem::FreeBlock(samplers);
    samplers = nullptr;
    samplerCount = 0;
    if (count <= 0) return true;
    samplers = static_cast<SamplerEntry*>(
        MemorySpace()->Allocate(sizeof(SamplerEntry) * std::size_t(count), Mem::MakeTag("Kiva.Dw.Renderer")));
    if (!samplers) return false;
    samplerCount = count;
    for (std::int32_t i = 0; i < count; ++i) {
        // Every entry gets its defaults first, since the raw memory is uninitialised and a name
        // that is null or not found in the program skips the rest.
        samplers[i] = SamplerEntry{};
        const char* name = names ? names[i] : nullptr;
        if (!name || !shader) continue;
        // The position is one-based and 0 means not found, so position 3 refers to entries[2].
        const std::uint32_t position = RI::FnvNameIndex::find(shader->constants, name);
        if (position == 0) continue;
        samplers[i].stage = std::int32_t(shader->constants.entries[position - 1].registerIndex);
        samplers[i].hash = ::Varn::Kiva::Engine::Common::Math::NameHash(name);
    }
    return true;
}

namespace {
template <class Handle>
void Destroy(Handle* handle) {
    if (!handle) return;
    // Arena handles get their destructor but no deallocation. Drivers, program, heap arrays and
    // set membership are still cleaned up by that destructor.
    if (handle->inArena)
        handle->~Handle();
    else
        delete handle;
}
}  // namespace

void DestroyShader(VertexShader* handle) { Destroy(handle); }
void DestroyShader(PixelShader* handle) { Destroy(handle); }

// ---- Sets and managers ----

template <class Handle>
IdenticalShaderSet<Handle>::~IdenticalShaderSet() {
    // Members still in the ring forget the set so that their own end does not touch it.
    for (LinkTag* link = members.next; link != &members; link = link->next) static_cast<Handle*>(link)->set = nullptr;
    // Takes the list head out as well, so that remaining members do not keep links into the
    // deleted set.
    members.Unlink();
}

template <class Handle>
std::uint32_t IdenticalShaderSet<Handle>::Count() const {
    std::uint32_t count = 0;
    for (const LinkTag* link = members.next; link != &members; link = link->next) ++count;
    return count;
}

// Puts the handle into the set of shaders with an equal identity, creating the set if the bucket
// has none. Returns null for a null handle or when no set could be allocated; the handle is then
// left as it was, and still belongs to the caller.
template <class Handle>
IdenticalShaderSet<Handle>* ShaderManager<Handle>::Register(Handle* handle) {
    if (!handle) return nullptr;
    LinkTag& bucket = buckets[BucketOf(handle->identity)];
    IdenticalShaderSet<Handle>* match = nullptr;
    for (LinkTag* link = bucket.next; link != &bucket; link = link->next) {
        auto* candidate = static_cast<IdenticalShaderSet<Handle>*>(link);
        const Handle* front = candidate->Front();
        // One member stands for the whole set, so only the front is compared. A set with no front
        // cannot match.
        if (front && front->identity == handle->identity) {
            match = candidate;
            break;
        }
    }
    if (!match) {
        match = new (Mem::MakeTag("Kiva.Dw.Renderer.MemoryObject")) IdenticalShaderSet<Handle>();
        if (!match) return nullptr;
        match->InsertAfter(&bucket);  // new sets are met first
    }
    // Kept because handle->set is overwritten below, and a set that loses its last member here
    // must still be deleted. The test has to follow InsertAfter, which empties the old ring; when
    // the match is the same set, it stays.
    IdenticalShaderSet<Handle>* previous = handle->set;
    handle->InsertAfter(&match->members);  // leaves its old ring first
    handle->set = match;
    if (previous && previous != match && previous->members.IsAlone()) delete previous;
    return match;
}

// Sets and managers also have their bodies here, so the two handle kinds are instantiated
// explicitly.
template class IdenticalShaderSet<ShaderHandle<RI::VertexShader>>;
template class IdenticalShaderSet<ShaderHandle<RI::PixelShader>>;
template class ShaderManager<ShaderHandle<RI::VertexShader>>;
template class ShaderManager<ShaderHandle<RI::PixelShader>>;

// ---- Factory ----

ShaderFactory::ShaderFactory() {
    // Hashing comes before publishing, so a factory reached through GetShaderFactory has its keys
    // ready.
    HashDriverKeys();
    gFactory = this;
}

ShaderFactory::~ShaderFactory() {
    // Clears the pointer only if it is still this one: destroying an older factory must not hide a
    // newer one.
    if (gFactory == this) gFactory = nullptr;
}

// Null before the first factory is built and after the current one ends.
ShaderFactory* GetShaderFactory() { return gFactory; }

// Ownership of the program passes to the handle only on success. If the handle cannot be
// allocated, program.release() is not reached and the caller's pointer still owns it. The handle
// has room for one driver, but none is added here.
VertexShader* ShaderFactory::CreateVertexShader(RI::OwnedPtr<RI::VertexShader>& program) {
    // Built-in programs: always on the heap, whatever arena is open.
    if (!program) return nullptr;
    VertexShader* handle = new (MemorySpace(), Mem::MakeTag("Kiva.Dw.Renderer.Shader")) VertexShader(nullptr, program.get(), 1, false);
    if (!handle) return nullptr;
    program.release();
    return handle;
}

// Same ownership rule as for vertex programs; no samplers are bound, so a caller that needs them
// calls BindSamplers.
PixelShader* ShaderFactory::CreatePixelShader(RI::OwnedPtr<RI::PixelShader>& program) {
    if (!program) return nullptr;
    PixelShader* handle = new (MemorySpace(), Mem::MakeTag("Kiva.Dw.Renderer.Shader")) PixelShader(nullptr, program.get(), 1, false);
    if (!handle) return nullptr;
    program.release();
    return handle;
}


// ---- Driver table ----

void ShaderFactory::SetVertexDriverMaker(VertexDriverMaker maker) { gVertexMaker = maker; }

// An index out of range is ignored. A null maker is accepted and turns the driver off for programs
// loaded afterwards.
void ShaderFactory::SetPixelDriverMaker(int index, PixelDriverMaker maker) {
    if (index >= 0 && index < kPixelDriverKinds) gPixelMakers[index] = maker;
}

const char* ShaderFactory::PixelDriverKey(int index) {
    return index >= 0 && index < kPixelDriverKinds ? gPixelKeys[index].name : nullptr;
}

const char* ShaderFactory::PixelDriverClass(int index) {
    return index >= 0 && index < kPixelDriverKinds ? gPixelKeys[index].className : nullptr;
}

// One slot needs both bit 0 and bit 2: flags 5 gives 1, while 1 or 4 alone gives 0.
std::uint32_t ShaderFactory::VertexSlots(std::uint32_t flags) { return (flags & 1u) && (flags & 4u) ? 1u : 0u; }

// Bit 0 gates everything; after that each of seven driver bits gives one slot. Flags 0x31 has bits
// 0, 4 and 5 and yields 2, but 0x30 yields 0. Only the number counts: a slot is not reserved for a
// particular driver.
std::uint32_t ShaderFactory::PixelSlots(std::uint32_t flags) {
    if (!(flags & 1u)) return 0;
    constexpr std::uint32_t kDriverBits = 1u << 4 | 1u << 5 | 1u << 19 | 1u << 20 | 1u << 21 | 1u << 22 | 1u << 25;
    return std::uint32_t(std::bitset<32>(flags & kDriverBits).count());
}

// ---- Material programs ----

VertexShader* ShaderFactory::LoadVertexProgram(const std::uint8_t* block, const std::uint8_t*, std::uint32_t) {
    // Block layout: 16 key bytes, code size at 16, flags at 20, code from 32. Nothing is checked
    // against a length here, so the caller must have made sure that the header and code fit.
    const std::uint32_t codeSize = Be32(block + 16), flags = Be32(block + 20);
    std::uint32_t key[4];
    std::memcpy(key, block, 16);
    RI::OwnedPtr<RI::VertexShader> program;
    RI::CreateVertexShader(program, block + 32, codeSize);
    if (!program) return nullptr;
    // Read once and stored in the handle, so the driver table, the drivers and the later teardown
    // all follow one answer even if the arena closes in between.
    const bool arena = IsFixedMemoryActive();
    VertexShader* shader =
        new (Mem::MakeTag("Kiva.Dw.Renderer.Shader")) VertexShader(key, program.get(), VertexSlots(flags), arena);
    if (!shader) return nullptr;
    // The handle's destructor deletes the program, so the local owner must let go now or it would
    // be deleted twice.
    program.release();
    if (Declares(shader->shader->constants, gVertexKey.hash)) {
        if (!gVertexMaker)
            gVertexMissing.Log("[ShaderFactory] no VertexLightShaderDriver in this build: programs on \"light0bit0\" "
                               "get none\n",
                               2);
        else
            AddWithinCapacity(shader, gVertexMaker(shader->inArena != 0), gVertexKey.className);
    }
    return shader;
}

// Builds the handle as for a vertex program, then binds samplers from the material's parameter
// block and offers each known driver in key order. A block that is not valid leaves the samplers
// unbound but does not fail the load.
PixelShader* ShaderFactory::LoadPixelProgram(const std::uint8_t* block, const std::uint8_t* parameters,
                                            std::uint32_t parameterSize) {
    const std::uint32_t codeSize = Be32(block + 16), flags = Be32(block + 20);
    std::uint32_t key[4];
    std::memcpy(key, block, 16);
    RI::OwnedPtr<RI::PixelShader> program;
    RI::CreatePixelShader(program, block + 32, codeSize);
    if (!program) return nullptr;
    const bool arena = IsFixedMemoryActive();
    PixelShader* shader =
        new (Mem::MakeTag("Kiva.Dw.Renderer.Shader")) PixelShader(key, program.get(), PixelSlots(flags), arena);
    if (!shader) return nullptr;
    program.release();
    const ParameterBlock block2(parameters, parameterSize);
    if (block2.IsValid()) {
        const std::int32_t count = block2.Count(1);
        // A negative count is clamped to zero for the vector; the loop then does nothing and
        // BindSamplers clears.
        std::vector<const char*> names(std::size_t(count > 0 ? count : 0));
        for (std::int32_t i = 0; i < count; ++i) names[std::size_t(i)] = block2.Name(1, i);
        shader->BindSamplers(names.data(), count);
    }
    for (int i = 0; i < kPixelDriverKinds; ++i) {
        if (!Declares(shader->shader->constants, gPixelKeys[i].hash)) continue;
        if (!gPixelMakers[i]) {
            char text[160];
            std::snprintf(text, sizeof text, "[ShaderFactory] no %s in this build: programs on \"%s\" get none\n",
                          gPixelKeys[i].className, gPixelKeys[i].name);
            gPixelMissing[i].Log(text, 2);
            continue;
        }
        // The maker is told where the handle lives and must place the driver accordingly, since
        // the handle later uses the same flag to choose between a bare destructor call and delete.
        AddWithinCapacity(shader, gPixelMakers[i](shader->inArena != 0), gPixelKeys[i].className);
    }
    return shader;
}

namespace {

// A chunk of the material's list, read only where it lies inside the container.
struct MaterialChunk {
    // Offset is from the container's start, length includes the 16-byte header, and next is
    // relative to this chunk's own start, with 0 for the last one.
    std::uint32_t offset = 0, length = 0, next = 0;
    char tag[5] = {};
};

// The chunk at offset; false with why set when it does not fit.
bool ReadChunk(const std::uint8_t* container, std::uint32_t size, std::uint64_t offset, MaterialChunk& out,
               const char*& why) {
    // The first test also protects the subtraction, which would wrap if offset were past size.
    if (offset > size || size - offset < 16) {
        why = "its header lies outside the data";
        return false;
    }
    const std::uint8_t* p = container + offset;
    out.offset = std::uint32_t(offset);
    // Unprintable bytes become '?' and the fifth byte stays zero, so the tag can be printed and
    // searched as a string. It is filled in before the length checks so that their reports can
    // name the chunk.
    for (int i = 0; i < 4; ++i) out.tag[i] = (p[i] >= 0x20 && p[i] < 0x7F) ? char(p[i]) : '?';
    out.length = Be32(p + 8);
    out.next = Be32(p + 12);
    if (out.length < 16 || out.length > size - offset) {
        why = "its length runs outside the data";
        return false;
    }
    // The sum is 64-bit and cannot wrap. As a nonzero next always moves forward and must stay
    // below size, the walk is bound to end.
    if (out.next != 0 && std::uint64_t(offset) + out.next >= size) {
        why = "its next offset leads outside the data";
        return false;
    }
    return true;
}

// Walks the chunk list; visit(chunk) returns false to stop with a report of its own.
template <class Visit>
bool WalkChunks(const std::uint8_t* container, std::uint32_t size, Visit&& visit) {
    // The list starts 32 bytes into the container. A chunk there with next 64 leads to offset 96.
    std::uint64_t offset = 32;
    for (;;) {
        MaterialChunk chunk;
        const char* why = nullptr;
        if (!ReadChunk(container, size, offset, chunk, why)) {
            Report(2, "[ShaderFactory] material chunk \"%s\" at %llu: %s; the material is not made\n", chunk.tag,
                   static_cast<unsigned long long>(offset), why);
            return false;
        }
        if (!visit(chunk)) return false;
        if (chunk.next == 0) return true;
        offset += chunk.next;  // checked above: forward and inside
    }
}

template <class Pair>
void ReleasePairs(std::vector<Pair>& pairs) {
    // Destroying a shader may delete its set, so pair.set must not be used afterwards. Pairs that
    // were never filled have a null shader and are skipped.
    for (Pair& pair : pairs)
        if (pair.shader) DestroyShader(pair.shader);
    // Swapping with an empty vector gives back the storage too, which clear() would keep.
    std::vector<Pair>().swap(pairs);
}

// Picks by pass kind, then by capability mask; -1 only for an empty list. The last candidate
// holding all requested bits wins. With kinds A, B, B and masks 1, 1, 3, a request for B with mask
// 1 settles on index 1, then 2, and returns 2. With mask 4 none qualifies and the answer is 0,
// whatever that entry's kind.
template <class Pair>
std::int32_t Select(const std::vector<Pair>& pairs, const ShaderSetRequest& request) {
    if (pairs.empty()) return -1;
    const std::uint8_t kind = PassKindOf(request.tag);
    std::uint32_t candidates = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto* front = pairs[i].set ? pairs[i].set->Front() : nullptr;
        if (front && PassKindOf(front->identity.capabilityTag) == kind) candidates |= 1u << (i % 32);
    }
    // No pair of the requested kind: every pair is considered, leaving the mask to decide.
    if (candidates == 0) candidates = 0xFFFFFFFFu;
    std::int32_t answer = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!(candidates >> (i % 32) & 1u)) continue;
        const auto* front = pairs[i].set ? pairs[i].set->Front() : nullptr;
        if (front && (front->identity.capabilityMask & request.mask) == request.mask) answer = std::int32_t(i);
    }
    return answer;
}

}  // namespace

// The second byte in memory order. On a little-endian machine, tag 0x44332211 gives 0x22.
std::uint8_t PassKindOf(std::uint32_t tag) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &tag, 4);
    return bytes[1];
}

MaterialShaderList::MaterialShaderList() {
    vertexPairs.reserve(2);
    pixelPairs.reserve(8);
}

MaterialShaderList::~MaterialShaderList() { Release(); }

// Can be called repeatedly: the vectors are empty after the first call.
void MaterialShaderList::Release() {
    ReleasePairs(vertexPairs);
    ReleasePairs(pixelPairs);
}

// Null when the list is empty or the chosen pair was never filled, so callers must test the
// result.
MaterialShaderList::VertexSet* MaterialShaderList::SelectVertexShaderSet(const ShaderSetRequest& request) const {
    const std::int32_t i = Select(vertexPairs, request);
    return i < 0 ? nullptr : vertexPairs[std::size_t(i)].set;
}

MaterialShaderList::PixelSet* MaterialShaderList::SelectPixelShaderSet(const ShaderSetRequest& request) const {
    const std::int32_t i = Select(pixelPairs, request);
    return i < 0 ? nullptr : pixelPairs[std::size_t(i)].set;
}

void destroyMaterialShaderList(MaterialShaderList* list) {
    if (!list) return;
    // The destructor runs in both cases, because the vectors and shaders need releasing even when
    // the list object itself lies in the arena.
    if (list->inArena)
        list->~MaterialShaderList();
    else
        delete list;
}

// Returns a complete list or null, without a partial result. Any failure after the list is made
// destroys it together with the shaders loaded so far.
MaterialShaderList* ShaderFactory::LoadMaterialShaders(const std::uint8_t* parameters, std::uint32_t parameterSize,
                                                       const std::uint8_t* container, std::uint32_t containerSize) {
    if (!container) return nullptr;
    const bool arena = IsFixedMemoryActive();
    MaterialShaderList* list = new (Mem::MakeTag("Kiva.Dw.Renderer.Shader")) MaterialShaderList();
    if (!list) return nullptr;
    list->inArena = arena;

    // The capability chunks size the pair arrays.
    const std::uint8_t* caps[2] = {nullptr, nullptr};
    std::uint32_t capCounts[2] = {0, 0};
    bool ok = WalkChunks(container, containerSize, [&](const MaterialChunk& c) {
        const int stage = std::memcmp(c.tag, "VCAP", 4) == 0 ? 0 : std::memcmp(c.tag, "PCAP", 4) == 0 ? 1 : -1;
        // The first chunk of each kind counts and later ones are ignored. Entries are 16 bytes
        // after a 16-byte header, so length 48 gives 2.
        if (stage >= 0 && !caps[stage]) {
            caps[stage] = container + c.offset + 16;
            capCounts[stage] = (c.length - 16) / 16;
        }
        return true;
    });
    if (ok) {
        // New pairs start out null, which lets a load that stops halfway be released like a full
        // one.
        list->vertexPairs.resize(capCounts[0]);
        list->pixelPairs.resize(capCounts[1]);
    }

    std::uint32_t next[2] = {0, 0};
    // A second walk, because capability chunks may come after the program chunks that depend on
    // them.
    ok = ok && WalkChunks(container, containerSize, [&](const MaterialChunk& c) {
        if (std::strstr(c.tag, "FILE") == nullptr) return true;
        const std::uint8_t* payload = container + c.offset + 16;
        const std::uint32_t payloadSize = c.length - 16;
        const char* why = nullptr;
        std::uint32_t nameOffset = 0, blockOffset = 0;
        if (payloadSize < 12) {
            why = "it is too short for its offsets";
        } else {
            nameOffset = Be32(payload + 4);
            blockOffset = Be32(payload + 8);
            // Both offsets are relative to the payload, not to the chunk. The terminator search
            // keeps the strstr calls below from reading past the payload.
            if (nameOffset >= payloadSize || blockOffset >= payloadSize)
                why = "its name or program offset lies outside it";
            else if (!std::memchr(payload + nameOffset, 0, payloadSize - nameOffset))
                why = "its program name has no end inside it";
        }
        int stage = -1;
        if (!why) {
            const char* name = reinterpret_cast<const char*>(payload + nameOffset);
            stage = std::strstr(name, ".vpo") ? 0 : std::strstr(name, ".fpo") ? 1 : -1;
            if (stage < 0) return true;  // another kind of file: no entry used
            // The 32-byte header is tested first, so that reading the code size and subtracting 32
            // are both valid. With 200 payload bytes and the block at 100, at most 68 bytes of
            // code fit.
            if (payloadSize - blockOffset < 32 || Be32(payload + blockOffset + 16) > payloadSize - blockOffset - 32)
                why = "its program's header or code runs outside it";
            else if (next[stage] >= capCounts[stage])
                why = stage == 0 ? "more vertex programs than \"VCAP\" entries"
                                 : "more pixel programs than \"PCAP\" entries";
        }
        if (why) {
            Report(2, "[ShaderFactory] material chunk \"%s\" at %u: %s; the material is not made\n", c.tag, c.offset,
                   why);
            return false;
        }
        const std::uint8_t* block = payload + blockOffset;
        const std::uint32_t i = next[stage]++;
        // Programs pair with capability entries by their order among programs of the same stage:
        // the third vertex program uses bytes 32 to 47. The count check above also ensures that
        // caps[stage] is not null.
        const std::uint8_t* entry = caps[stage] + 16 * i;
        if (stage == 0) {
            VertexShader* shader = LoadVertexProgram(block, parameters, parameterSize);
            auto* set = shader ? vertexShaders.Register(shader) : nullptr;
            if (!set) {
                // An unregistered shader is in no pair yet, so destroying the list would not reach
                // it.
                if (shader) DestroyShader(shader);
                Report(2, "[ShaderFactory] no memory for a vertex program of chunk at %u\n", c.offset);
                return false;
            }
            list->vertexPairs[i] = {set, shader};
            // Registered first: the capability words are compared while still zero.
            set->Front()->identity.capabilityMask = Le32(entry);
            set->Front()->identity.capabilityTag = Le32(entry + 4);
        } else {
            PixelShader* shader = LoadPixelProgram(block, parameters, parameterSize);
            auto* set = shader ? pixelShaders.Register(shader) : nullptr;
            if (!set) {
                if (shader) DestroyShader(shader);
                Report(2, "[ShaderFactory] no memory for a pixel program of chunk at %u\n", c.offset);
                return false;
            }
            // Stored at once, so that from here on the list owns the shader and any later failure
            // releases it.
            list->pixelPairs[i] = {set, shader};
            set->Front()->identity.capabilityMask = Le32(entry);
            set->Front()->identity.capabilityTag = Le32(entry + 4);
        }
        return true;
    });
    if (!ok) {
        destroyMaterialShaderList(list);
        return nullptr;
    }
    return list;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
