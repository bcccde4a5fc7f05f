#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
ShaderFactory* gFactory = nullptr;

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
    if (key)
        for (int i = 0; i < 4; ++i) identity.id[i] = key[i];
    drivers = static_cast<Driver**>(AllocateTable(sizeof(Driver*) * capacity, arena));
    if (drivers) {
        driverCapacity = capacity;
        for (std::uint32_t i = 0; i < capacity; ++i) drivers[i] = nullptr;
    }
}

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
    if (drivers && !inArena) Mem::FreeBlock(drivers);
    drivers = nullptr;
    delete shader;
    shader = nullptr;
    IdenticalShaderSet<ShaderHandle>* owner = set;
    Unlink();
    if (owner && owner->members.IsAlone()) delete owner;
}

template <class RIShader>
void ShaderHandle<RIShader>::AddDriver(Driver* driver) {
    if (!driver) return;
    if (driverCount >= driverCapacity)
        plat::os::fatal("[ShaderHandle] driver %u added to a shader with room for %u", driverCount + 1, driverCapacity);
    drivers[driverCount++] = driver;
    driver->Attach(shader);
}

template <class RIShader>
void ShaderHandle<RIShader>::ApplyDrivers() const {
    for (std::uint32_t i = 0; i < driverCount; ++i)
        if (drivers[i]) drivers[i]->Apply();
}

template class ShaderHandle<RI::VertexShader>;
template class ShaderHandle<RI::PixelShader>;

PixelShader::~PixelShader() {
    if (samplers) Mem::FreeBlock(samplers);
    samplers = nullptr;
}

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
        samplers[i] = SamplerEntry{};
        const char* name = names ? names[i] : nullptr;
        if (!name || !shader) continue;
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
    members.Unlink();
}

template <class Handle>
std::uint32_t IdenticalShaderSet<Handle>::Count() const {
    std::uint32_t count = 0;
    for (const LinkTag* link = members.next; link != &members; link = link->next) ++count;
    return count;
}

template <class Handle>
IdenticalShaderSet<Handle>* ShaderManager<Handle>::Register(Handle* handle) {
    if (!handle) return nullptr;
    LinkTag& bucket = buckets[BucketOf(handle->identity)];
    IdenticalShaderSet<Handle>* match = nullptr;
    for (LinkTag* link = bucket.next; link != &bucket; link = link->next) {
        auto* candidate = static_cast<IdenticalShaderSet<Handle>*>(link);
        const Handle* front = candidate->Front();
        if (front && front->identity == handle->identity) {
            match = candidate;
            break;
        }
    }
    if (!match) {
        match = new (Mem::MakeTag("Kiva.Dw.Renderer.MemoryObject")) IdenticalShaderSet<Handle>();
        if (!match) return nullptr;
        match->InsertAfter(bucket.prev);
    }
    IdenticalShaderSet<Handle>* previous = handle->set;
    handle->InsertAfter(&match->members);  // leaves its old ring first
    handle->set = match;
    if (previous && previous != match && previous->members.IsAlone()) delete previous;
    return match;
}

template class IdenticalShaderSet<ShaderHandle<RI::VertexShader>>;
template class IdenticalShaderSet<ShaderHandle<RI::PixelShader>>;
template class ShaderManager<ShaderHandle<RI::VertexShader>>;
template class ShaderManager<ShaderHandle<RI::PixelShader>>;

// ---- Factory ----

ShaderFactory::ShaderFactory() { gFactory = this; }

ShaderFactory::~ShaderFactory() {
    if (gFactory == this) gFactory = nullptr;
}

ShaderFactory* GetShaderFactory() { return gFactory; }

VertexShader* ShaderFactory::CreateVertexShader(RI::OwnedPtr<RI::VertexShader>& program) {
    // Built-in programs: always on the heap, whatever arena is open.
    if (!program) return nullptr;
    VertexShader* handle = new (MemorySpace(), Mem::MakeTag("Kiva.Dw.Renderer.Shader")) VertexShader(nullptr, program.get(), 1, false);
    if (!handle) return nullptr;
    program.release();
    return handle;
}

PixelShader* ShaderFactory::CreatePixelShader(RI::OwnedPtr<RI::PixelShader>& program) {
    if (!program) return nullptr;
    PixelShader* handle = new (MemorySpace(), Mem::MakeTag("Kiva.Dw.Renderer.Shader")) PixelShader(nullptr, program.get(), 1, false);
    if (!handle) return nullptr;
    program.release();
    return handle;
}

MaterialShaderSet* ShaderFactory::CreateShaderSet(const MaterialShaderSetRequest& request) {
    return shaderSetMaker_ ? shaderSetMaker_->Make(request) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
