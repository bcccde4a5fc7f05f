// Textures and targets of this build, and the drawing helpers that the shaders will replace.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/PixelFormat.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace gpu = ::plat::gpu;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace Detail {

// Translates the engine's usage bits one by one into the device's. Any other bit is dropped
// without a report, and 0 comes back when none of the five is set; MakeDeviceObjects tests for
// that 0 to choose a dynamic texture.
std::uint32_t DeviceUsageOf(std::uint32_t usage) {
    std::uint32_t d = 0;
    if (usage & kUsageRenderTarget) d |= gpu::kUsageRenderTarget;
    if (usage & kUsageDepthStencil) d |= gpu::kUsageDepthStencil;
    if (usage & kUsageAutoGenMipmap) d |= gpu::kUsageAutoGenMipmap;
    if (usage & kUsageDynamic) d |= gpu::kUsageDynamic;
    if (usage & kUsageWriteOnly) d |= gpu::kUsageWriteOnly;
    return d;
}

// Makes (or remakes after a reset) the device object of a surface of its own: bit 0 a render
// target, else bit 1 a depth-stencil surface. One that holds its object makes nothing.
bool MakeDeviceSurface(RenderInterface::Surface* s) {
    gpu::Device* device = core().device;
    if (!device) return false;
    if (s->surface) return true;
    const gpu::Format format = DeviceFormatOf(s->desc.format);
    const SurfaceDesc& d = s->desc;
    // Stays a failure unless one of the create calls below replaces it.
    gpu::Result made = gpu::Result::InvalidCall;
    if (d.usage & kUsageRenderTarget)
        made = device->CreateRenderTarget(d.width, d.height, format, d.multisample, &s->surface);
    else if (d.usage & kUsageDepthStencil)
        made = device->CreateDepthStencilSurface(d.width, d.height, format, d.multisample, &s->surface);
    else
        plat::os::fatal("[RenderInterface] a surface needs render-target or depth-stencil usage (usage %u)", d.usage);
    // Whatever a failed call left in the pointer is cleared, since a non-null pointer means
    // elsewhere that there is a device object to unbind and release.
    if (made != gpu::Result::Ok) s->surface = nullptr;
    return s->surface != nullptr;
}

// Drops a device surface from the target caches and the device's bindings (targets live on
// the main thread).
void Unbind(const RenderInterface::Surface* wrapper, const gpu::Surface* surface) {
    Core& c = core();
    // The two arguments are handled separately. With a null wrapper the entries in colorTargets
    // and depthTarget stay, and only the device's own bindings are cleared; with a null surface it
    // is the other way round.
    if (wrapper) {
        for (RenderInterface::Surface*& s : c.colorTargets)
            if (s == wrapper) s = nullptr;
        if (c.depthTarget == wrapper) c.depthTarget = nullptr;
    }
    if (c.device && surface) {
        // Starts at 1 because target 0 is not cleared to null like the others: it falls back to
        // the back buffer below, and stays as it is when there is no back buffer to put there.
        for (std::uint32_t i = 1; i < gpu::kRenderTargetCount; ++i)
            if (c.device->GetRenderTarget(i) == surface) c.device->SetRenderTarget(i, nullptr);
        if (c.device->GetRenderTarget(0) == surface && c.state && c.state->backBuffer)
            c.device->SetRenderTarget(0, c.state->backBuffer);
        if (c.device->GetDepthStencilSurface() == surface) c.device->SetDepthStencilSurface(nullptr);
    }
}

void ReleaseDeviceSurface(RenderInterface::Surface* s) {
    // Wrapped surfaces belong to someone else and are left alone. The wrapper keeps its
    // description and its place in the target caches, so MakeDeviceSurface can later give it a new
    // device object of the same size and format.
    if (!s->owned || !s->surface) return;
    Unbind(nullptr, s->surface);
    s->surface->Release();
    s->surface = nullptr;
}

// Makes (or remakes after a reset) the device objects of a texture.
bool MakeDeviceObjects(Texture* t) {
    gpu::Device* device = core().device;
    if (!device) return false;
    const gpu::Format format = DeviceFormatOf(t->format);
    // Describes the texture's top level for the wrapper of a one-level target, so the texture can
    // be used where a Surface is expected.
    const SurfaceDesc level{t->usage, t->pool, t->width, t->height, 1, t->format, t->multisample};
    // A depth-stencil texture is a plain device surface held in level0, and t->texture stays null.
    // Code that reaches for t->texture must therefore test it first. This branch comes before the
    // render-target test, so depth-stencil wins if both bits are set.
    if (t->usage & kUsageDepthStencil) {
        if (device->CreateDepthStencilSurface(t->width, t->height, format, t->multisample, &t->level0) !=
            gpu::Result::Ok) {
            t->level0 = nullptr;
            return false;
        }
        if (t->levels == 1) t->levelSurface = RenderInterface::Surface::Wrap(t->level0, level);
        return true;
    }
    // Kind 1 is a volume, kind 2 a cube. The pool the caller asked for is not consulted here: the
    // device type alone decides it.
    if (t->kind == 1 || t->kind == 2) {
        const gpu::Pool pool = device->IsEx() ? gpu::Pool::Default : gpu::Pool::Managed;
        std::uint32_t usage = DeviceUsageOf(t->usage);
        // An Ex device has no managed pool, and default-pool memory can be locked only when the
        // texture is dynamic. Without this, UpdateLevel could not lock the levels to fill them.
        if (!usage && pool == gpu::Pool::Default) usage = gpu::kUsageDynamic;
        return t->kind == 1 ? device->CreateVolumeTexture(t->width, t->height, t->depth, t->levels, usage, format, pool,
                                                          &t->volume) == gpu::Result::Ok
                            : device->CreateCubeTexture(t->width, t->levels, usage, format, pool, &t->cube) ==
                                  gpu::Result::Ok;
    }
    if (t->kind != 0) plat::os::fatal("[RenderInterface] texture kind %u", t->kind);
    const bool target = (t->usage & kUsageRenderTarget) != 0;
    // Render targets must live in the default pool, so their requested pool is ignored. A plain
    // texture asked for in kPoolDefault gets that pool on an Ex device only; on other devices it
    // becomes managed, which keeps it lockable and lets it survive a device reset.
    gpu::Pool pool = gpu::Pool::Managed;
    if (target) pool = gpu::Pool::Default;
    else if (t->pool == kPoolSystem) pool = gpu::Pool::SystemMem;
    else if (t->pool != kPoolManaged && device->IsEx()) pool = gpu::Pool::Default;
    // The Ex device's video memory is locked through dynamic textures.
    std::uint32_t usage = DeviceUsageOf(t->usage);
    if (!usage && pool == gpu::Pool::Default && device->IsEx()) usage = gpu::kUsageDynamic;
    // Block-compressed levels are whole blocks: a 1 x 1 texture is made 4 x 4.
    const bool blocks = gpu::formatInfo(format).compressed;
    // Only the device sees the rounded size, for example 5 x 9 becomes 8 x 12. t->width and
    // t->height keep the size asked for, and UpdateLevel repeats the same rounding to match.
    const std::uint32_t width = blocks ? (t->width + 3) / 4 * 4 : t->width;
    const std::uint32_t height = blocks ? (t->height + 3) / 4 * 4 : t->height;
    if (device->CreateTexture(width, height, t->levels, usage, format, pool, &t->texture) != gpu::Result::Ok)
        return false;
    if (target) {
        // This takes a reference of its own on the top level, which ReleaseDeviceObjects gives
        // back apart from the texture's.
        t->level0 = t->texture->GetSurfaceLevel(0);
        if (t->levels == 1) t->levelSurface = RenderInterface::Surface::Wrap(t->level0, level);
    }
    return true;
}

void ReleaseDeviceObjects(Texture* t) {
    // A target still cached or bound goes out of the record first (targets live on the main
    // thread; plain textures may go on loader threads and touch no cache).
    Core& c = core();
    // The wrapper goes first: its destructor takes it out of the target caches while level0 still
    // exists. Not owning the device surface, it leaves the device's bindings to the Unbind call
    // that follows.
    delete t->levelSurface;
    t->levelSurface = nullptr;
    if (t->level0) Unbind(nullptr, t->level0);
    if (c.device && t->texture)
        for (std::uint32_t i = 0; i < gpu::kSamplerCount; ++i)
            if (c.device->GetTexture(i) == t->texture) c.device->SetTexture(i, nullptr);
    if (t->level0) t->level0->Release();
    if (t->texture) t->texture->Release();
    if (t->cube) t->cube->Release();
    if (t->volume) t->volume->Release();
    // Cleared pointers make a second call harmless, as when a texture whose objects were already
    // released is then destroyed.
    t->level0 = nullptr;
    t->texture = nullptr;
    t->cube = nullptr;
    t->volume = nullptr;
}

}  // namespace Detail

namespace {

using Detail::core;
using Detail::Core;

// Only 2-D targets are kept in the registry. NewTexture and the destructor both ask this, so kind
// and usage must not change during a texture's life or the list would keep a dangling entry.
bool IsRegistered(const Texture* t) {
    return t->kind == 0 && (t->usage & (kUsageRenderTarget | kUsageDepthStencil)) != 0;
}

// Puts the texture at the head of a doubly linked list threaded through the textures themselves,
// so nothing is allocated and removal needs no search.
void Register(Texture* t) {
    Core& c = core();
    t->prevTarget = nullptr;
    t->nextTarget = c.registry;
    if (c.registry) c.registry->prevTarget = t;
    c.registry = t;
}

// Also harmless for a texture that was never registered: with null links and another texture at
// the head, no branch changes the list. NewTexture relies on this when it deletes a target whose
// device objects could not be made.
void Unregister(Texture* t) {
    Core& c = core();
    if (t->prevTarget) t->prevTarget->nextTarget = t->nextTarget;
    else if (c.registry == t) c.registry = t->nextTarget;
    if (t->nextTarget) t->nextTarget->prevTarget = t->prevTarget;
    t->nextTarget = t->prevTarget = nullptr;
}

// The same kind of list as for textures, but for surfaces that own their device object.
void RegisterSurface(Surface* s) {
    Core& c = core();
    s->prevOwned = nullptr;
    s->nextOwned = c.surfaces;
    if (c.surfaces) c.surfaces->prevOwned = s;
    c.surfaces = s;
}

// CreateSurface sets owned before it registers, so a failed creation comes through here with null
// links; the list is then left as it was.
void UnregisterSurface(Surface* s) {
    Core& c = core();
    if (s->prevOwned) s->prevOwned->nextOwned = s->nextOwned;
    else if (c.surfaces == s) c.surfaces = s->nextOwned;
    if (s->nextOwned) s->nextOwned->prevOwned = s->prevOwned;
    s->nextOwned = s->prevOwned = nullptr;
}

}  // namespace

// Gives back the device reference only for an owned surface. One made by Wrap leaves that to the
// holder of the reference, such as the texture with its level0.
D3d9::SurfaceImp::~SurfaceImp() {
    if (owned && surface) surface->Release();
}

// Takes no reference on the device surface and does not set owned, so the device surface must
// outlive the wrapper. A null surface gives null.
Surface* Surface::Wrap(gpu::Surface* surface, const SurfaceDesc& desc) {
    if (!surface) return nullptr;
    Surface* s = new (Mem::MakeTag("Kiva.Dw")) Surface();
    if (!s) return nullptr;
    s->desc = desc;
    s->surface = surface;
    return s;
}

Surface::~Surface() {
    // The GPU may still draw into the surface: wait for the last fence before letting it go.
    WaitFence();
    // The wrapper leaves the target caches in either case. The device's bindings are cleared only
    // for an owned surface, because a wrapped one lives on after its wrapper.
    Detail::Unbind(this, owned ? surface : nullptr);
    if (owned) UnregisterSurface(this);
}

namespace {
// Plain pointers without ownership, for kinds 1 to 4 in slots 0 to 3. The texture destructor
// empties every slot that holds it, as one texture may be set for several kinds.
Texture* gSpecialTextures[4] = {};
}  // namespace

Texture::~Texture() {
    for (Texture*& slot : gSpecialTextures)
        if (slot == this) slot = nullptr;  // never lend out a texture that is gone
    // The GPU may still read the texture: wait for the last fence before letting it go.
    WaitFence();
    if (IsRegistered(this)) Unregister(this);
    Detail::ReleaseDeviceObjects(this);
}

namespace {
Texture* NewTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                    std::uint32_t format, std::uint32_t pool, std::uint32_t multisample = 0, std::uint32_t kind = 0,
                    std::uint32_t depth = 1) {
    // Zero sizes and a missing device are refused before anything is allocated, so callers get
    // null for them.
    if (!core().device || !width || !height || !depth) return nullptr;
    Texture* t = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Texture")) Texture();
    if (!t) return nullptr;
    t->multisample = multisample;
    t->kind = kind;
    t->depth = depth;
    t->width = width;
    t->height = height;
    // Zero levels means one level here, not a full mip chain.
    t->levels = levels ? levels : 1;
    // Bits outside these five are dropped, so t->usage does not necessarily equal what the caller
    // passed.
    t->usage = usage & (kUsageRenderTarget | kUsageDepthStencil | kUsageAutoGenMipmap | kUsageDynamic | kUsageWriteOnly);
    t->format = format;
    t->pool = pool;
    if (!Detail::MakeDeviceObjects(t)) {
        // The destructor does the clean-up, releasing whatever was made before the failure.
        delete t;
        return nullptr;
    }
    // Registered only once its device objects exist, so the list does not take in a half-made
    // target.
    if (IsRegistered(t)) Register(t);
    return t;
}
}  // namespace

Texture* CreateTexture2D(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         std::uint32_t format) {
    return NewTexture(width, height, levels, usage, format, kPoolManaged);
}

// The destructor waits for the GPU, unregisters and unbinds, so a texture may be destroyed while
// still bound. Null does nothing.
void DestroyTexture(Texture* texture) { delete texture; }

void SetSpecialTexture(std::uint32_t kind, Texture* texture) {
    // Kinds outside 1 to 4 are ignored. The slot only borrows the texture; a null texture empties
    // it.
    if (kind >= 1 && kind <= 4) gSpecialTextures[kind - 1] = texture;
}

Texture* GetSpecialTexture(std::uint32_t kind) {
    return kind >= 1 && kind <= 4 ? gSpecialTextures[kind - 1] : nullptr;
}

Surface* CreateSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool, std::uint32_t multisample) {
    // The old surface goes first, so out is empty on every failing return and the old and new
    // surfaces do not take up memory together.
    out.reset();
    if (!(usage & (kUsageRenderTarget | kUsageDepthStencil)))
        plat::os::fatal("[RenderInterface] a surface needs render-target or depth-stencil usage (usage %u)", usage);
    if (!core().device || !width || !height) return nullptr;
    out.reset(new (Mem::MakeTag("Kiva.Dw.RenderInterface.Surface")) Surface());
    if (!out) return nullptr;
    out->desc = SurfaceDesc{usage, pool, width, height, 1, format, multisample};
    // Must be set before the later steps: the destructor releases the device object and leaves the
    // surface list only when owned is set.
    out->owned = true;
    // Render-target usage wins when both bits are set, as the device's creation order has it.
    if (!Detail::MakeDeviceSurface(out.get())) {
        out.reset();
        return nullptr;
    }
    // The list holds a bare pointer and out stays the owner; destroying the surface takes it off
    // the list.
    RegisterSurface(out.get());
    return out.get();
}

Texture* CreateCubeTexture(std::uint32_t edge, std::uint32_t, std::uint32_t levels, std::uint32_t usage,
                           std::uint32_t format, std::uint32_t pool) {
    // The target bits are removed because a cube must not enter the depth-stencil branch of
    // MakeDeviceObjects, which would make a flat surface instead. The second size is ignored: the
    // edge serves for both.
    return NewTexture(edge, edge, levels, usage & ~(kUsageRenderTarget | kUsageDepthStencil), format, pool, 0, 2);
}

Texture* CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                             std::uint32_t usage, std::uint32_t format, std::uint32_t pool) {
    // Target bits are removed for the same reason as for cubes. The depth goes last, after
    // multisample 0 and kind 1.
    return NewTexture(width, height, levels, usage & ~(kUsageRenderTarget | kUsageDepthStencil), format, pool, 0, 1,
                      depth);
}

Surface* CreateRenderTargetSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t multisample) {
    return CreateSurface(out, width, height, 17, format, 0, multisample);
}

Surface* CreateDepthStencilSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t multisample) {
    return CreateSurface(out, width, height, 26, format, 0, multisample);
}

Texture* CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool) {
    // Any pool but kPoolSystem is recorded as kPoolDefault, so asking for kPoolManaged here has
    // the same effect as asking for kPoolDefault.
    return NewTexture(width, height, levels, usage, format, pool == kPoolSystem ? kPoolSystem : kPoolDefault);
}

namespace {
void CopyPlane(const Plane& plane, std::uint32_t width, std::uint32_t height, const gpu::LockedRect& locked) {
    // Copies the part both have in common, one byte per pixel. A 64 x 64 plane into a 32 x 128
    // texture moves 32 bytes in each of 64 rows; the rest of the texture is not written.
    const std::uint32_t w = std::min(width, plane.width), h = std::min(height, plane.height);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                    plane.data + std::size_t(y) * plane.pitch, w);
}
}  // namespace

bool UploadTexturePlane(Texture* texture, const Plane& plane) {
    // With one byte per pixel, a pitch below the width would make rows overlap and the last one
    // read past the plane, so it is refused. Cubes, volumes and depth-stencil textures have no
    // t->texture and fail here too.
    if (!texture || !texture->texture || !plane.data || plane.pitch < plane.width || texture->format != 5)
        return false;
    gpu::LockedRect locked{};
    if (texture->texture->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
        CopyPlane(plane, texture->width, texture->height, locked);
        texture->texture->UnlockRect(0);
        return true;
    }
    // Video memory cannot be locked: fill a system-memory copy and let the device move it.
    gpu::Device* device = core().device;
    // The staging copy has the texture's size and a single level in the same one-byte layout, so
    // CopyPlane serves both paths.
    gpu::Texture* staging = nullptr;
    if (!device || device->CreateTexture(texture->width, texture->height, 1, 0, gpu::Format::L8,
                                         gpu::Pool::SystemMem, &staging) != gpu::Result::Ok)
        return false;
    bool ok = staging->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok;
    if (ok) {
        CopyPlane(plane, texture->width, texture->height, locked);
        staging->UnlockRect(0);
        // The device updates a texture only from a source with matching levels, and the staging
        // copy has just one, so a texture with more levels reports failure here.
        ok = texture->levels == 1 && device->UpdateTexture(staging, texture->texture) == gpu::Result::Ok;
    }
    // Reached whether or not the lock or the update worked, so the staging texture does not leak.
    staging->Release();
    return ok;
}

// Writing through this reference changes the record only. SetDeviceViewport is what reaches the
// device, and it does not update the record in turn.
Viewport& CurrentViewport() { return core().viewport; }
std::uint32_t* ViewportModeWords() { return core().viewportMode; }

void SetDeviceViewport(const Viewport& v) {
    Core& c = core();
    if (!c.device) return;
    // A width or height of 0 is sent as 1, so an empty viewport still gives the device a valid
    // rectangle.
    c.device->SetViewport({v.x, v.y, std::max(1u, v.width), std::max(1u, v.height), v.minZ, v.maxZ});
}

Texture* GetDefaultTexture() { return core().defaultTexture; }

Texture* CreateTextureOfKind(std::uint32_t kind, const void* data, std::uint32_t size) {
    // Only kind 2 is read, as a DDS image; other kinds give null.
    return kind == 2 ? LoadDdsFromMemory(data, size, kPoolManaged) : nullptr;
}

Texture* CreateTextureFromMemory(const void* data, std::uint32_t size, std::uint32_t) {
    // The first four bytes choose the reader, so anything shorter is refused before they are
    // compared.
    if (!data || size < 4) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (std::memcmp(p, "DDS ", 4) == 0) return LoadDdsFromMemory(data, size, kPoolManaged);
    // No source is passed, so a container whose levels are held apart gives null; only embedded
    // levels can be loaded this way.
    if (std::memcmp(p, "GTEX", 4) == 0) return LoadGtex(data, size, nullptr, kPoolManaged);
    static const std::uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    gpu::Device* device = core().device;
    if (!device || std::memcmp(p, kPng, 4) != 0) return nullptr;
    const gpu::Pool pool = device->IsEx() ? gpu::Pool::Default : gpu::Pool::Managed;
    gpu::Texture* image = nullptr;
    if (device->CreateTextureFromFileInMemory(data, size, pool, &image) != gpu::Result::Ok) return nullptr;
    // Built by hand instead of through NewTexture, because the device texture already exists. It
    // is not a target and so does not enter the registry.
    Texture* t = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Texture")) Texture();
    if (!t) {
        // No Texture has taken over the image yet, so its reference must be given back here.
        image->Release();
        return nullptr;
    }
    t->texture = image;
    t->width = image->GetLevelDesc(0).width;
    t->height = image->GetLevelDesc(0).height;
    // Size and format come from the device texture, not from the file, as the loader may have
    // changed them. A format without an engine code, reported as a negative number, is stored as
    // 0.
    t->format = std::uint32_t(std::max(0, EngineFormatOf(image->GetLevelDesc(0).format)));
    t->pool = kPoolDefault;
    return t;
}

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero itself is refused.
bool PowerOfTwo(std::uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

namespace {

// A level's surface of a 2-D or cube texture (one more reference), or null.
gpu::Surface* LevelSurface(Texture* t, std::uint32_t face, std::uint32_t level) {
    if (t->texture) return t->texture->GetSurfaceLevel(level);
    if (t->cube) return t->cube->GetCubeMapSurface(face, level);
    return nullptr;
}

// Asks the device object, not t->levels. A texture without one of these three objects, such as a
// depth-stencil texture, has 0 levels, so UpdateLevel refuses every level of it.
std::uint32_t LevelCount(const Texture* t) {
    if (t->texture) return t->texture->GetLevelCount();
    if (t->cube) return t->cube->GetLevelCount();
    if (t->volume) return t->volume->GetLevelCount();
    return 0;
}

}  // namespace

// Fills one level from tightly packed data in the given format. The data's length is not passed,
// so the caller must supply slicePitch * depth bytes as worked out below. The face matters for
// cubes only, but must be below 6 for other kinds too.
bool UpdateLevel(Texture* texture, std::uint32_t face, std::uint32_t level, std::uint32_t format, const void* data) {
    if (!texture || !data || level >= LevelCount(texture) || face >= 6) return false;
    const PixelFormatInfo* info = GetPixelFormat(format);
    if (!info || info->device == gpu::Format::Unknown) return false;
    const std::uint32_t block = info->compressed ? 4 : 1;
    // Rounds to whole blocks before halving, as the device texture was made. A compressed width of
    // 10 becomes 12, then 6 at level 1, which takes 2 blocks; at 4 bits per pixel a block is 4 * 4
    // * 4 / 8 = 8 bytes, so the pitch is 16.
    const auto roundUp = [block](std::uint32_t v) { return (v + block - 1) / block * block; };
    const std::uint32_t width = std::max(1u, roundUp(texture->width) >> level);
    const std::uint32_t height = std::max(1u, roundUp(texture->height) >> level);
    const std::uint32_t depth = texture->volume ? texture->volume->GetLevelDepth(level) : 1;
    const std::uint32_t blockBytes = std::uint32_t(info->bits) * block * block / 8;
    const std::uint32_t pitch = std::max(blockBytes * ((width + block - 1) / block), blockBytes);
    const std::uint32_t rows = (height + block - 1) / block;
    const std::uint32_t slicePitch = pitch * rows;
    // Data in another format, or a size that is not a power of two, goes through the library's
    // loaders, which are told the data's format and can convert it. Only matching data is copied
    // straight into the locked level below.
    if (!PowerOfTwo(texture->width) || !PowerOfTwo(texture->height) || format != texture->format) {
        if (texture->volume)
            return gpu::loadVolumeFromMemory(texture->volume, level, data, info->device, pitch, slicePitch, width, height,
                                             depth) == gpu::Result::Ok;
        gpu::Surface* surface = LevelSurface(texture, face, level);
        if (!surface) return false;
        const bool ok = gpu::loadSurfaceFromMemory(surface, data, info->device, pitch, width, height) == gpu::Result::Ok;
        // LevelSurface added a reference, which must be given back whether or not the load worked.
        surface->Release();
        return ok;
    }
    const auto* from = static_cast<const std::uint8_t*>(data);
    std::uint8_t* to = nullptr;
    std::uint32_t lockedPitch = 0, lockedSlice = 0;
    gpu::Result locked = gpu::Result::InvalidCall;
    if (texture->volume) {
        gpu::LockedBox box{};
        locked = texture->volume->LockBox(level, &box, 0);
        to = static_cast<std::uint8_t*>(box.bits);
        lockedPitch = std::uint32_t(box.rowPitch);
        lockedSlice = std::uint32_t(box.slicePitch);
    } else {
        gpu::LockedRect rect{};
        locked = texture->cube ? texture->cube->LockRect(face, level, &rect, nullptr, 0)
                               : texture->texture->LockRect(level, &rect, nullptr, 0);
        to = static_cast<std::uint8_t*>(rect.bits);
        lockedPitch = std::uint32_t(rect.pitch);
        // For a 2-D or cube level this makes the slice test below come down to comparing the row
        // pitches.
        lockedSlice = lockedPitch * rows;
    }
    if (locked != gpu::Result::Ok) return false;
    // With equal pitches the whole level is one block of memory. Otherwise the device pads its
    // rows, for example 20 bytes of pixels in a 32-byte row, and each row must be placed by
    // itself.
    if (lockedPitch == pitch && lockedSlice == slicePitch) {
        std::memcpy(to, from, std::size_t(slicePitch) * depth);
    } else {
        // The smaller pitch keeps a row from running past its end on either side.
        const std::uint32_t bytes = std::min(pitch, lockedPitch);
        for (std::uint32_t z = 0; z < depth; ++z)
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(to + std::size_t(z) * lockedSlice + std::size_t(y) * lockedPitch,
                            from + std::size_t(z) * slicePitch + std::size_t(y) * pitch, bytes);
    }
    // The unlock must go through the same object, face and level that was locked.
    if (texture->volume) texture->volume->UnlockBox(level);
    else if (texture->cube) texture->cube->UnlockRect(face, level);
    else texture->texture->UnlockRect(level);
    return true;
}

namespace {

// Bytes and rows of level 0 as the copies move them (rows of blocks for compressed formats).
void LevelShape(const gpu::SurfaceDesc& d, std::uint32_t* rowBytes, std::uint32_t* rows) {
    // Compressed rows are rows of blocks, four pixels high: a height of 10 gives (10 + 3) / 4 = 3
    // rows, against 10 for a plain format.
    const bool compressed = gpu::formatInfo(d.format).compressed;
    *rowBytes = gpu::rowPitch(d.format, d.width);
    *rows = compressed ? (d.height + 3) / 4 : d.height;
}

void CopyRows(std::uint8_t* to, std::uint32_t toPitch, const std::uint8_t* from, std::uint32_t fromPitch,
              std::uint32_t rowBytes, std::uint32_t rows) {
    // Equal pitches allow a single copy, which takes the padding along too, so both sides must
    // hold toPitch * rows bytes, the last row's padding included. With unequal pitches only
    // rowBytes of each row are moved.
    if (toPitch == fromPitch) {
        std::memcpy(to, from, std::size_t(toPitch) * rows);
        return;
    }
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(to + std::size_t(y) * toPitch, from + std::size_t(y) * fromPitch, rowBytes);
}

}  // namespace

void CopyTextureLevel(gpu::Texture* source, gpu::Texture* destination) {
    if (!source || !destination) return;
    const gpu::SurfaceDesc& s = source->GetLevelDesc(0);
    const gpu::SurfaceDesc& d = destination->GetLevelDesc(0);
    // The row shape is worked out from the destination alone and applied to both, so a mismatch
    // would read or write outside a level; the program stops instead.
    if (s.width != d.width || s.height != d.height || s.format != d.format)
        plat::os::fatal("[RenderInterface] whole-level copy between textures of different size or format");
    std::uint32_t rowBytes = 0, rows = 0;
    LevelShape(d, &rowBytes, &rows);
    gpu::LockedRect from{}, to{};
    if (source->LockRect(0, &from, nullptr, 0) != gpu::Result::Ok) return;
    // If the destination cannot be locked, nothing is copied or reported, but the source is still
    // unlocked below.
    if (destination->LockRect(0, &to, nullptr, 0) == gpu::Result::Ok) {
        CopyRows(static_cast<std::uint8_t*>(to.bits), std::uint32_t(to.pitch), static_cast<const std::uint8_t*>(from.bits),
                 std::uint32_t(from.pitch), rowBytes, rows);
        destination->UnlockRect(0);
    }
    source->UnlockRect(0);
}

// The source is tightly packed and its length is not checked: a 16 x 16 level at 32 bits per pixel
// needs 64 * 16 = 1024 bytes. Passing rowBytes as the source pitch is what tells CopyRows there is
// no padding.
void CopyTextureLevel(const void* source, gpu::Texture* destination) {
    if (!source || !destination) return;
    std::uint32_t rowBytes = 0, rows = 0;
    LevelShape(destination->GetLevelDesc(0), &rowBytes, &rows);
    gpu::LockedRect to{};
    if (destination->LockRect(0, &to, nullptr, 0) != gpu::Result::Ok) return;
    CopyRows(static_cast<std::uint8_t*>(to.bits), std::uint32_t(to.pitch), static_cast<const std::uint8_t*>(source),
             rowBytes, rowBytes, rows);
    destination->UnlockRect(0);
}

void Surface::ReadPixels(void* destination) const {
    gpu::Device* d = core().device;
    if (!surface || !destination || !d) return;
    const gpu::SurfaceDesc& desc = surface->GetDesc();
    // Only 32-bit colour can be read. Other formats return with the destination untouched, and the
    // caller is not told.
    if (gpu::formatInfo(desc.format).bitsPerPixel != 32 || gpu::formatInfo(desc.format).depth) return;
    gpu::Surface* copy = nullptr;
    // A render target's pixels are fetched through a system-memory surface, which must have the
    // same size and format for GetRenderTargetData to accept it. From here on a failure stops the
    // program instead of returning.
    if (d->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, gpu::Pool::SystemMem, &copy) !=
        gpu::Result::Ok)
        plat::os::fatal("[RenderInterface] no system-memory surface to read pixels into");
    gpu::LockedRect locked{};
    if (d->GetRenderTargetData(surface, copy) != gpu::Result::Ok || copy->LockRect(&locked, nullptr, 0) != gpu::Result::Ok)
        plat::os::fatal("[RenderInterface] the surface's pixels cannot be read back");
    // The destination gets rows without padding, so it must hold width * 4 * height bytes: 1280 x
    // 720 needs 3,686,400. The locked rows may be wider, hence the copy row by row.
    const std::uint32_t rowBytes = desc.width * 4;
    for (std::uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(destination) + std::size_t(y) * rowBytes,
                    static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * std::uint32_t(locked.pitch),
                    rowBytes);
    if (copy->UnlockRect() != gpu::Result::Ok) plat::os::fatal("[RenderInterface] the read-back surface stays locked");
    copy->Release();
}

void ReadBackBuffer(void* destination) {
    // Without a back buffer the destination is left untouched.
    if (Surface* back = GetBackBufferSurface()) back->ReadPixels(destination);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
