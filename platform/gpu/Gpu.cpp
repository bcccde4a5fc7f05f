/*
 * Implements a Direct3D 9 style device whose surfaces, textures and buffers live in ordinary host
 * memory. The device calls check their arguments, hand an Entry to record, and update the bindings
 * kept in Device::State; fills, clears and stretches are then done on the CPU unless the Vulkan
 * backend takes them. Draws are only recorded when Vulkan is not running. Settings, simulated
 * failures, counters and the one current device sit in probe(), guarded by the recursive lock(),
 * so public calls may nest. A device must exist before resources can be made, and draws need an
 * open scene between BeginScene and EndScene.
 */
#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>

#include "GpuLocal.h"

namespace plat::gpu {

using detail::lock;
using detail::probe;
using detail::record;
using Guard = std::lock_guard<std::recursive_mutex>;
using testing::Entry;
using testing::Op;

// ---------------------------------------------------------------------------------------------
// Resources

// The device itself and the back buffer (made without a device) are not counted as live.
Resource::Resource(Device* device) : device_(device) {
    // Level surfaces also pass a null device, so a texture with ten levels raises the count by
    // one, not by eleven. The destructor tests the same pointer, which keeps the two sides
    // balanced.
    if (device) ++probe().liveResources;
}

// Mirrors the constructor's count. The test for a nonzero counter keeps it from being taken below
// zero.
Resource::~Resource() {
    if (device_ && probe().liveResources) --probe().liveResources;
}

// A level surface has counted_ pointing at its texture, so a reference on any level is a reference
// on the whole texture and the returned number is the texture's count. The forwarded call takes
// the lock again, which works because the mutex is recursive.
std::uint32_t Resource::AddRef() {
    Guard guard(lock());
    if (counted_ != this) return counted_->AddRef();
    return ++references_;
}

// Drops one reference and deletes the object at zero. Container destructors run inside this call
// and release their own parts through it, again under the recursive lock. A call on an object
// whose count is already zero returns 0 and does nothing more, so the delete cannot run a second
// time from here while a destructor is active.
std::uint32_t Resource::Release() {
    Guard guard(lock());
    if (counted_ != this) return counted_->Release();
    if (references_ == 0) return 0;
    // The new count is kept in a local because the member is gone once the object deletes itself,
    // and the return value is still needed after that.
    const std::uint32_t left = --references_;
    if (!left) {
        // The Destroy entry must be made before the delete, while the pointer still names a live
        // object. For a cube or volume texture this puts its own entry ahead of those of the faces
        // or slices it releases.
        Entry e{Op::Destroy};
        e.object = this;
        record(e);
        delete this;
    }
    return left;
}

// Builds either a standalone surface (container null, counted on its own) or one level of a
// texture, whose lifetime and counting belong to that texture. Allocation failure is not reported
// here: pixels_ stays null, and the Create functions test it afterwards.
Surface::Surface(Device* device, const SurfaceDesc& desc, Texture* container)
    : Resource(container ? nullptr : device), desc_(desc), container_(container) {
    if (container) counted_ = container;
    // Compressed formats store one row per block of four pixel rows, rounded up: a height of 10
    // gives (10 + 3) / 4 = 3 rows.
    const std::uint32_t rows = formatInfo(desc.format).compressed ? (desc.height + 3) / 4 : desc.height;
    // Depth pixels take 8 bytes each in host memory whatever their format, so a width of 100 gives
    // a pitch of 800. Colour rows may carry extra padding from the probe, so code that walks rows
    // has to step by pitch_ and not by a width it computed itself.
    pitch_ = formatInfo(desc.format).depth ? desc.width * 8 : rowPitch(desc.format, desc.width) + probe().pitchPadding;
    // Pixel memory comes from the C heap, not from the program's allocation spaces: it stands
    // for video memory.
    pixels_ = static_cast<std::uint8_t*>(std::calloc(std::size_t(pitch_) * rows + 1, 1));
    const bool dynamic = (desc.usage & kUsageDynamic) != 0;
    // Depth surfaces can never be locked. Otherwise a surface is lockable outside the default
    // pool, or when dynamic, or when it is a standalone default-pool surface that is not a render
    // target. That leaves static default-pool texture levels and default-pool render targets
    // unlockable.
    lockable_ = !formatInfo(desc.format).depth && (desc.pool != Pool::Default || dynamic ||
                                                   (!container && !(desc.usage & kUsageRenderTarget)));
    // Texture levels are skipped here because the Texture constructor counts the whole chain once.
    // Device::Reset refuses to run on a non-ex device while this count is nonzero, so it has to
    // match the destructors exactly.
    if (device && !container && desc.pool == Pool::Default) ++probe().defaultPoolCount;
}

// The mirror is dropped before the pixels are freed, while the surface is still whole. Levels and
// the back buffer have a null device_, so they do not lower a count they never raised.
Surface::~Surface() {
    detail::dropMirror(this);
    if (device_ && desc_.pool == Pool::Default && probe().defaultPoolCount) --probe().defaultPoolCount;
    std::free(pixels_);
}

// Gives the caller a pointer into the surface's own pixel memory, with no copy. One lock may be
// open at a time: a second LockRect before UnlockRect returns InvalidCall. The flags matter here
// only for telling hostAccess whether the caller may write.
Result Surface::LockRect(LockedRect* out, const Rect* rect, std::uint32_t flags) {
    Guard guard(lock());
    if (!out || !lockable_ || locked_) return Result::InvalidCall;
    detail::hostAccess(this, !(flags & kLockReadOnly));
    Rect r = rect ? *rect : Rect{0, 0, std::int32_t(desc_.width), std::int32_t(desc_.height)};
    // Rectangles are half-open and must be non-empty and fully inside the surface. Nothing is
    // clipped: a rectangle that reaches one pixel too far is refused.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > std::int32_t(desc_.width) ||
        r.bottom > std::int32_t(desc_.height))
        return Result::InvalidCall;
    const bool blocks = formatInfo(desc_.format).compressed;
    // For block formats the address is that of the block holding the corner: a top of 6 gives
    // block row 1, and rowPitch of left gives the bytes of the blocks before it. For a 32-bit
    // format a left of 10 gives 10 * 32 / 8 = 40 bytes.
    const std::uint32_t row = blocks ? std::uint32_t(r.top) / 4 : std::uint32_t(r.top);
    const std::uint32_t column = blocks ? rowPitch(desc_.format, std::uint32_t(r.left))
                                        : std::uint32_t(r.left) * formatInfo(desc_.format).bitsPerPixel / 8;
    out->pitch = std::int32_t(pitch_);
    out->bits = pixels_ + std::size_t(row) * pitch_ + column;
    locked_ = true;
    return Result::Ok;
}

Result Surface::UnlockRect() {
    Guard guard(lock());
    if (!locked_) return Result::InvalidCall;
    locked_ = false;
    return Result::Ok;
}

// Decodes one stored pixel to a Color. A position outside the surface, or a compressed format,
// yields all zeros, which cannot be told apart from a real transparent black pixel. On depth
// formats the red channel carries depth and the green one stencil, as fillDepth writes them.
Color Surface::ReadPixel(std::uint32_t x, std::uint32_t y) const {
    Guard guard(lock());
    if (x >= desc_.width || y >= desc_.height || formatInfo(desc_.format).compressed) return {0, 0, 0, 0};
    detail::hostAccess(this, false);
    return detail::decodePixel(desc_.format,
                               pixels_ + std::size_t(y) * pitch_ + x * detail::storedBytesPerPixel(desc_.format));
}

// Gives the raw bytes of a row, or null past the last one. For compressed formats y counts block
// rows, so a surface 16 pixels high has rows 0 to 3. The pointer goes into the surface's own
// memory and dies with the surface.
const std::uint8_t* Surface::Row(std::uint32_t y) const {
    Guard guard(lock());
    detail::hostAccess(this, false);
    const std::uint32_t rows = formatInfo(desc_.format).compressed ? (desc_.height + 3) / 4 : desc_.height;
    return y < rows ? pixels_ + std::size_t(y) * pitch_ : nullptr;
}

// Builds the whole chain at once, halving each side per level and stopping at 1: for a 256 by 64
// top, level 7 is 2 by 1, since 64 >> 7 is 0 and is raised to 1. The texture owns the levels
// outright and holds no reference on them.
Texture::Texture(Device* device, const SurfaceDesc& top, std::uint32_t levels) : Resource(device) {
    levelCount_ = levels;
    for (std::uint32_t i = 0; i < levels; ++i) {
        SurfaceDesc d = top;
        d.width = std::max(1u, top.width >> i);
        d.height = std::max(1u, top.height >> i);
        levels_[i] = new Surface(device, d, this);
    }
    if (top.pool == Pool::Default) ++probe().defaultPoolCount;
}

// The levels are deleted directly instead of released, because Release on a level is forwarded to
// this texture, whose count is already zero, and would free nothing. Dropping the texture from the
// backend comes first, while its levels still exist.
Texture::~Texture() {
    detail::dropTexture(this);
    if (levelCount_ && levels_[0]->desc_.pool == Pool::Default && probe().defaultPoolCount)
        --probe().defaultPoolCount;
    for (std::uint32_t i = 0; i < levelCount_; ++i) delete levels_[i];
}

// A level past the end yields the description of the last one, so the result is always a valid
// reference as long as the texture has at least one level.
const SurfaceDesc& Texture::GetLevelDesc(std::uint32_t level) const {
    return levels_[std::min(level, levelCount_ - 1)]->desc_;
}

// The reference is taken on the texture, and the caller gives it back by calling Release on the
// surface, which forwards it. Each successful call therefore needs one matching Release, or the
// whole texture stays alive.
Surface* Texture::GetSurfaceLevel(std::uint32_t level) {
    if (level >= levelCount_) return nullptr;
    AddRef();
    return levels_[level];
}

// The level check needs no lock because the chain is fixed once the texture is built. The surface
// takes the lock itself and keeps its own locked flag, so different levels can be locked at the
// same time.
Result Texture::LockRect(std::uint32_t level, LockedRect* out, const Rect* rect, std::uint32_t flags) {
    if (level >= levelCount_) return Result::InvalidCall;
    return levels_[level]->LockRect(out, rect, flags);
}

Result Texture::UnlockRect(std::uint32_t level) {
    if (level >= levelCount_) return Result::InvalidCall;
    return levels_[level]->UnlockRect();
}

CubeTexture::CubeTexture(Device* device) : Resource(device) {}

// A cube holds the single reference that CreateTexture gave it for each face. Faces can be null
// here when CreateCubeTexture failed part way and released the unfinished cube.
CubeTexture::~CubeTexture() {
    detail::dropTexture(this);
    for (Texture* f : faces_)
        if (f) f->Release();
}

// Face 0 speaks for all six, since CreateCubeTexture makes every face with the same arguments.
// This needs a completely built cube, which is the only kind handed to callers.
std::uint32_t CubeTexture::GetLevelCount() const { return faces_[0]->GetLevelCount(); }
const SurfaceDesc& CubeTexture::GetLevelDesc(std::uint32_t level) const { return faces_[0]->GetLevelDesc(level); }

// The reference taken belongs to the face's texture and not to the cube. A surface obtained here
// keeps that one face alive even after the cube itself is gone.
Surface* CubeTexture::GetCubeMapSurface(std::uint32_t face, std::uint32_t level) {
    return face < 6 ? faces_[face]->GetSurfaceLevel(level) : nullptr;
}

Result CubeTexture::LockRect(std::uint32_t face, std::uint32_t level, LockedRect* out, const Rect* rect,
                             std::uint32_t flags) {
    return face < 6 ? faces_[face]->LockRect(level, out, rect, flags) : Result::InvalidCall;
}

Result CubeTexture::UnlockRect(std::uint32_t face, std::uint32_t level) {
    return face < 6 ? faces_[face]->UnlockRect(level) : Result::InvalidCall;
}

VolumeTexture::VolumeTexture(Device* device) : Resource(device) {}

// Only the first levelCount_ slots are visited, and CreateVolumeTexture raises that number as each
// level succeeds, so a half-built volume releases exactly what it has.
VolumeTexture::~VolumeTexture() {
    detail::dropTexture(this);
    for (std::uint32_t i = 0; i < levelCount_; ++i)
        if (slices_[i]) slices_[i]->Release();
}

const SurfaceDesc& VolumeTexture::GetLevelDesc(std::uint32_t level) const {
    return desc_[std::min(level, levelCount_ - 1)];
}

std::uint32_t VolumeTexture::GetLevelDepth(std::uint32_t level) const {
    return level < levelCount_ ? depth_[level] : 0;
}

// Each level is stored as one tall 2D texture with its slices stacked, so locking its level 0 maps
// the whole box. The slice pitch is the row pitch times the rows of one slice: for a 16 by 16
// level with a pitch of 64 it is 1024, and slice 3 starts at byte 3072. For block formats the rows
// are block rows. Whether the lock is allowed at all follows the rules of Surface.
Result VolumeTexture::LockBox(std::uint32_t level, LockedBox* out, std::uint32_t flags) {
    if (level >= levelCount_ || !out) return Result::InvalidCall;
    LockedRect r{};
    const Result result = slices_[level]->LockRect(0, &r, nullptr, flags);
    if (result != Result::Ok) return result;
    const std::uint32_t rows = formatInfo(desc_[level].format).compressed ? (desc_[level].height + 3) / 4
                                                                           : desc_[level].height;
    *out = {r.pitch, r.pitch * std::int32_t(rows), r.bits};
    return Result::Ok;
}

Result VolumeTexture::UnlockBox(std::uint32_t level) {
    return level < levelCount_ ? slices_[level]->UnlockRect(0) : Result::InvalidCall;
}

namespace {
// One counter shared by all buffers. Since every constructor, Lock and Unlock takes a fresh value,
// two buffers never carry the same serial, and an unchanged serial means no lock has touched that
// buffer in between. It is atomic because Lock and Unlock do not take the device lock.
std::atomic<std::uint64_t> gBufferSerials{0};
}

// A size of zero still allocates one byte, so a null bytes_ means that memory ran out. The create
// functions rely on this when they test it.
Buffer::Buffer(Device* device, std::uint32_t size, std::uint32_t usage, Pool pool, bool index, bool index32)
    : Resource(device), size_(size), usage_(usage), pool_(pool), index_(index), index32_(index32) {
    bytes_ = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
    serial_ = ++gBufferSerials;
    if (pool == Pool::Default) ++probe().defaultPoolCount;
}

Buffer::~Buffer() {
    if (pool_ == Pool::Default && probe().defaultPoolCount) --probe().defaultPoolCount;
    std::free(bytes_);
}

// The offset is tested first so that size_ - offset cannot wrap, and comparing against the
// remainder avoids overflow in offset + size. With 100 bytes, an offset of 80 and a size of 30,
// only 20 remain and the call fails. A size of 0 passes. Locks may nest: they are counted but not
// matched with Unlock here.
Result Buffer::Lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) {
    if (!out || offset > size_ || size > size_ - offset) return Result::InvalidCall;
    *out = bytes_ + offset;
    lastLockFlags_ = flags;
    ++locks_;
    // The serial moves at Lock already, so a draw made while the buffer is still locked does not
    // take older contents for current ones.
    serial_ = ++gBufferSerials;
    return Result::Ok;
}

Result Buffer::Unlock() {
    // What was written between Lock and Unlock is new too.
    serial_ = ++gBufferSerials;
    return Result::Ok;
}

// The bytecode is copied, so the caller may free its bytes as soon as the call returns. Nothing is
// parsed or checked here.
Shader::Shader(Device* device, bool pixel, const void* code, std::uint32_t size)
    : Resource(device), pixel_(pixel), size_(size) {
    code_ = new std::uint8_t[size ? size : 1];
    if (size) std::memcpy(code_, code, size);
}

// The backend's program for this shader is dropped first, while the object and its code are still
// there.
Shader::~Shader() {
    detail::dropProgram(this);
    delete[] code_;
}

Query::Query(Device* device, QueryType type) : Resource(device), type_(type) {}

VertexDeclaration::VertexDeclaration(Device* device, const VertexElement* elements, std::uint32_t count)
    : Resource(device), count_(count) {
    std::copy(elements, elements + count, elements_);
}

// ---------------------------------------------------------------------------------------------
// Device state

namespace {

// Length of one refresh in performance counter ticks at 60000/1001 Hz, the same rate
// adapterDisplayMode reports. A counter of 1,000,000,000 ticks per second gives 16,683,333. The
// minimum of 1 matters because callers divide by the result.
std::uint64_t refreshPeriod() {
    return std::max<std::uint64_t>(1, plat::os::performanceFrequency() * 1001 / 60000);
}

constexpr std::uint32_t kTotalLines = 1125;  // scan lines per refresh, blank included
constexpr std::uint32_t kBlankLines = 45;

// The indices are Direct3D 9's render state numbers. Everything is zeroed first, so a state not
// named below starts at 0. Both the Device constructor and Reset use this, which keeps a reset
// device equal to a new one in these states.
void defaultRenderStates(std::uint32_t* states) {
    std::fill(states, states + kRenderStateCount, 0u);
    states[7] = 1;     // depth enable
    states[14] = 1;    // depth write
    states[19] = 2;    // source blend one
    states[20] = 1;    // destination blend zero
    states[22] = 3;    // cull counter-clockwise
    states[23] = 4;    // depth less-equal
    states[25] = 8;    // alpha function always
    states[8] = 3;     // fill solid
    states[168] = 15;  // colour write enable
    states[171] = 1;   // blend operation add
    states[193] = 0xFFFFFFFF;  // blend factor
    // Stencil: keep on every outcome, always pass, every bit read and written, both faces.
    states[53] = states[54] = states[55] = 1;
    states[56] = 8;
    states[58] = states[59] = 0xFFFFFFFF;
    states[186] = states[187] = states[188] = 1;
    states[189] = 8;
    states[190] = states[191] = states[192] = 15;  // colour write enable of targets 1 to 3
}

// The column index is Direct3D's sampler state number. Those numbers begin at 1, so column 0 stays
// unused and SetSamplerState refuses it.
void defaultSamplerStates(std::uint32_t (*states)[kSamplerStateCount]) {
    for (std::uint32_t s = 0; s < kSamplerCount; ++s) {
        std::fill(states[s], states[s] + kSamplerStateCount, 0u);
        states[s][1] = states[s][2] = states[s][3] = 1;  // wrap addressing
        states[s][5] = states[s][6] = 1;                 // point mag and min
        states[s][10] = 1;                               // max anisotropy
    }
}

}  // namespace

// Everything bound to the device. The bound pointers each hold a reference, taken and dropped
// through hold and holdSurface; backBuffer is different, as the device owns it and deletes it
// directly. renderStates and samplerStates have no initialiser, so the Device constructor must
// fill them before anything reads them.
struct Device::State {
    Surface* backBuffer = nullptr;
    Surface* targets[kRenderTargetCount] = {};
    Surface* depth = nullptr;
    Texture* textures[kSamplerCount] = {};
    CubeTexture* cubes[kSamplerCount] = {};
    VolumeTexture* volumes[kSamplerCount] = {};
    Buffer* streams[kStreamCount] = {};
    Buffer* indices = nullptr;
    Shader* vertexShader = nullptr;
    Shader* pixelShader = nullptr;
    Viewport viewport{0, 0, 1, 1, 0.0f, 1.0f};
    Rect scissor{0, 0, 1, 1};
    std::uint32_t renderStates[kRenderStateCount];
    std::uint32_t samplerStates[kSamplerCount][kSamplerStateCount];
    bool inScene = false;
    // What draws on a performing device read besides the bindings above.
    std::uint32_t streamOffsets[kStreamCount] = {};
    std::uint32_t streamStrides[kStreamCount] = {};
    VertexElement elements[decl::kMaxElements] = {};
    std::uint32_t elementCount = 0;
    // Shader constants are kept flat, four values per register: register n starts at index 4 * n,
    // and the array sizes set the limits that the constant setters check.
    float vertexConstants[256 * 4] = {};
    float pixelConstants[224 * 4] = {};
    std::int32_t vertexBools[16] = {};
    std::int32_t pixelBools[16] = {};
    std::int32_t vertexInts[16 * 4] = {};
    std::int32_t pixelInts[16 * 4] = {};
    float transforms[detail::kTransformCount][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                                     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                                     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    std::uint64_t presents = 0;
    std::uint32_t frameLatency = 3;
    // The blank (its number from counter 0) the last present waited for; 0: none since.
    std::uint64_t presentBlank = 0;
    // The counter when that present returned.
    std::uint64_t presentReturned = 0;
};

namespace {

// Swaps a bound object for another, or for null. The new reference is taken before the old one is
// dropped, so binding the same object again cannot destroy it in between. The slot is also updated
// before Release, so no destructor runs while the slot still points at the dying object.
template <class T>
void hold(T*& slot, T* value) {
    if (value) value->AddRef();
    T* old = slot;
    slot = value;
    if (old) old->Release();
}

// A bound level surface holds its texture; this is the reference to take or drop.
Resource* owner(Surface* s);

}  // namespace

// Gives the free functions in this file a way to a surface's container and constructor and to the
// device's state.
struct DeviceAccess {
    static detail::DrawState drawState(const Device* device);
    static Texture* container(Surface* s) { return s->container_; }
    static Surface* makeSurface(const SurfaceDesc& d) { return new Surface(nullptr, d, nullptr); }
};

namespace {
Resource* owner(Surface* s) {
    if (!s) return nullptr;
    if (Texture* t = DeviceAccess::container(s)) return t;
    return s;
}
// The surface version of hold, with the same order of steps. References go to the texture when the
// surface is one of its levels, so a bound level keeps its whole texture alive.
void holdSurface(Surface*& slot, Surface* value) {
    if (Resource* r = owner(value)) r->AddRef();
    Surface* old = slot;
    slot = value;
    if (Resource* r = owner(old)) r->Release();
}
}  // namespace

// Passes a null device up, so the device does not count itself as a live resource. The back
// buffer, viewport and scissor are still unset at this point: createDevice fills them in before it
// hands the device out.
Device::Device(bool ex, const PresentParameters& parameters)
    : Resource(nullptr), ex_(ex), parameters_(parameters), state_(new State) {
    defaultRenderStates(state_->renderStates);
    defaultSamplerStates(state_->samplerStates);
}

// Every binding is dropped before the back buffer is deleted, because render target slot 0 may
// still hold it and releasing that slot touches the surface. The backend is stopped only after
// these releases, since destructors such as Surface's and Shader's tell it to forget their
// objects.
Device::~Device() {
    State* s = state_;
    for (auto*& t : s->targets) holdSurface(t, nullptr);
    holdSurface(s->depth, nullptr);
    for (auto*& t : s->textures) hold(t, static_cast<Texture*>(nullptr));
    for (auto*& t : s->cubes) hold(t, static_cast<CubeTexture*>(nullptr));
    for (auto*& t : s->volumes) hold(t, static_cast<VolumeTexture*>(nullptr));
    for (auto*& b : s->streams) hold(b, static_cast<Buffer*>(nullptr));
    hold(s->indices, static_cast<Buffer*>(nullptr));
    hold(s->vertexShader, static_cast<Shader*>(nullptr));
    hold(s->pixelShader, static_cast<Shader*>(nullptr));
    delete s->backBuffer;
    delete s;
    // Clearing probe().device is what lets createDevice succeed again, as only one device may
    // exist at a time.
    if (probe().device == this) {
        probe().device = nullptr;
        if (probe().vulkan) detail::vulkanStop();
        probe().vulkan = false;
        // The frames' pictures are on disk when the device is gone.
        detail::finishPictures();
    }
}

// Only createDevice reads this setting, so a device that is already running keeps its backend.
void setBackend(Backend backend) {
    Guard guard(lock());
    probe().backendSetting = backend;
}

void setPipelineCacheFile(const char* path) {
    Guard guard(lock());
    probe().pipelineCacheFile = path ? path : "";
}

void keepPipelineCache() {
    Guard guard(lock());
    if (probe().device && probe().vulkan) detail::vulkanKeepPipelineCache();
}

Backend backendSetting() {
    Guard guard(lock());
    return probe().backendSetting;
}

// Tells what is actually running, which may differ from the setting: with Automatic the answer is
// Vulkan or StandIn depending on how the start went, and with no device at all it is StandIn.
Backend deviceBackend() {
    Guard guard(lock());
    return probe().device && probe().vulkan ? Backend::Vulkan : Backend::StandIn;
}

// Accepts the three exact lower-case names. On any other text it returns false and leaves *out as
// it was, so a caller can preset a default.
bool parseBackend(const char* text, Backend* out) {
    if (!text || !out) return false;
    const std::string t = text;
    if (t == "stand-in") return *out = Backend::StandIn, true;
    if (t == "vulkan") return *out = Backend::Vulkan, true;
    if (t == "automatic") return *out = Backend::Automatic, true;
    return false;
}

DisplayMode adapterDisplayMode() {
    Guard guard(lock());
    return {probe().modeWidth, probe().modeHeight, 60000, 1001, Format::X8R8G8B8};
}

// The 8192 equals the largest width and height that CreateTexture accepts, so the two have to
// change together.
Caps deviceCaps() { return {kRenderTargetCount, kStreamCount, 8192, 16, 3}; }

// The failing counterpart of adapterDisplayMode: tests can make it refuse through the probe. The
// nested call takes the lock a second time.
Result getAdapterDisplayMode(DisplayMode* out) {
    if (!out) return Result::InvalidCall;
    Guard guard(lock());
    if (probe().failDisplayMode) return Result::InvalidCall;
    *out = adapterDisplayMode();
    return Result::Ok;
}

Result getDeviceCaps(Caps* out) {
    if (!out) return Result::InvalidCall;
    Guard guard(lock());
    if (probe().failCaps) return Result::InvalidCall;
    *out = deviceCaps();
    return Result::Ok;
}

void setProfilingOptions(std::uint32_t options) {
    Guard guard(lock());
    probe().profilingOptions = options;
}

bool exDeviceAvailable() {
    Guard guard(lock());
    return probe().exAvailable;
}

// The query is counted even when it then fails. A null pointer is allowed, which turns the call
// into a plain test of whether composition can be queried.
Result queryComposition(bool* enabled) {
    Guard guard(lock());
    ++probe().compositionQueries;
    if (!probe().compositionAvailable) return Result::NotAvailable;
    if (enabled) *enabled = probe().composition;
    return Result::Ok;
}

namespace {

// A width or height of 0 becomes 1 and an unknown format becomes X8R8G8B8, so the device always
// has a target with at least one pixel.
Surface* makeBackBuffer(Device*, const PresentParameters& p) {
    SurfaceDesc d{p.backBufferFormat == Format::Unknown ? Format::X8R8G8B8 : p.backBufferFormat,
                  kUsageRenderTarget,
                  Pool::Default,
                  std::max(1u, p.backBufferWidth),
                  std::max(1u, p.backBufferHeight),
                  0};
    // The back buffer belongs to the device: no reference on it, not counted as a resource.
    return DeviceAccess::makeSurface(d);
}

}  // namespace

// Creates the single device. *out is cleared before any other check, so every later failure leaves
// it null. The tests run in a fixed order: an existing device, then a missing ex interface, then a
// simulated failure, and only then is the backend started, so a refused call never leaves Vulkan
// running.
Result createDevice(bool ex, const PresentParameters& parameters, Device** out, std::uint32_t behaviour) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (probe().device) return Result::InvalidCall;
    if (ex && !probe().exAvailable) return Result::NotAvailable;
    if (detail::takeCreateFailure()) return Result::OutOfMemory;
    bool vulkan = false;
    if (probe().backendSetting != Backend::StandIn) {
        std::string why;
        vulkan = detail::vulkanStart(&why);
        if (!vulkan && probe().backendSetting == Backend::Vulkan) {
            plat::os::debugOutput(("[Gpu] the Vulkan device was asked for but cannot run: " + why + "\n").c_str());
            return Result::NotAvailable;
        }
        if (!vulkan) plat::os::debugOutput(("[Gpu] drawing on the stand-in device: " + why + "\n").c_str());
    }
    Device* device = new Device(ex, parameters);
    device->behaviour_ = behaviour;
    device->state_->backBuffer = makeBackBuffer(device, parameters);
    // The back buffer becomes target 0, and from here on slot 0 is not empty while the device
    // lives, since SetRenderTarget refuses null there and Reset binds the new buffer. Clear
    // depends on this.
    holdSurface(device->state_->targets[0], device->state_->backBuffer);
    device->state_->viewport = {0, 0, device->state_->backBuffer->GetDesc().width,
                                device->state_->backBuffer->GetDesc().height, 0.0f, 1.0f};
    device->state_->scissor = {0, 0, std::int32_t(device->state_->viewport.width),
                               std::int32_t(device->state_->viewport.height)};
    probe().device = device;
    probe().vulkan = vulkan;
    probe().lost = false;
    *out = device;
    return Result::Ok;
}

// A lost device answers DeviceLost until the probe allows a reset, then DeviceNotReset. A caller
// should keep waiting on the first and call Reset on the second.
Result Device::TestCooperativeLevel() {
    Guard guard(lock());
    if (!probe().lost) return Result::Ok;
    return probe().resetAllowed ? Result::DeviceNotReset : Result::DeviceLost;
}

// Takes new parameters and brings bindings, render states, sampler states and transforms back to
// their defaults. The call is recorded first, so attempts that fail are logged too. The present
// count and the shader constants carry over from before.
Result Device::Reset(const PresentParameters& parameters) {
    Guard guard(lock());
    Entry e{Op::Reset};
    e.index = parameters.backBufferWidth;
    e.value = parameters.backBufferHeight;
    record(e);
    if (probe().lost && !probe().resetAllowed) return Result::DeviceLost;
    // Without ex, a single live default-pool resource makes the reset fail and leaves the device
    // lost, so the caller must release them all and try again. The back buffer is not in this
    // count, so it does not block its own replacement. An ex device skips the test.
    if (!ex_ && probe().defaultPoolCount) {
        probe().lost = true;
        return Result::InvalidCall;
    }
    // Simulated failures: a value of 2 makes the next two resets that get this far fail, each
    // leaving the device lost, and the third goes through.
    if (probe().failResets > 0) {
        --probe().failResets;
        probe().lost = true;
        return Result::InvalidCall;
    }
    State* s = state_;
    if (s->inScene) s->inScene = false;
    for (auto*& t : s->targets) holdSurface(t, nullptr);
    holdSurface(s->depth, nullptr);
    for (auto*& t : s->textures) hold(t, static_cast<Texture*>(nullptr));
    for (auto*& t : s->cubes) hold(t, static_cast<CubeTexture*>(nullptr));
    for (auto*& t : s->volumes) hold(t, static_cast<VolumeTexture*>(nullptr));
    for (auto*& b : s->streams) hold(b, static_cast<Buffer*>(nullptr));
    hold(s->indices, static_cast<Buffer*>(nullptr));
    hold(s->vertexShader, static_cast<Shader*>(nullptr));
    hold(s->pixelShader, static_cast<Shader*>(nullptr));
    defaultRenderStates(s->renderStates);
    defaultSamplerStates(s->samplerStates);
    // Writes identity matrices: in a 4 by 4 matrix stored flat, the diagonal is at indices 0, 5,
    // 10 and 15, the multiples of 5.
    for (auto& m : s->transforms)
        for (std::uint32_t i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Somebody may still hold the old back buffer: the stand-in keeps it alive as an orphan
    // only when referenced; otherwise it goes now.
    delete s->backBuffer;
    parameters_ = parameters;
    s->backBuffer = makeBackBuffer(this, parameters);
    holdSurface(s->targets[0], s->backBuffer);
    // The viewport and scissor are derived from the new buffer's real size, not from the
    // parameters, because makeBackBuffer raises a zero size to 1.
    s->viewport = {0, 0, s->backBuffer->GetDesc().width, s->backBuffer->GetDesc().height, 0.0f, 1.0f};
    s->scissor = {0, 0, std::int32_t(s->viewport.width), std::int32_t(s->viewport.height)};
    probe().lost = false;
    probe().resetAllowed = false;
    return Result::Ok;
}

namespace {

// Sleeps until the next vertical blank begins (outside the device lock).
void sleepToNextBlank() {
    const std::uint64_t period = refreshPeriod();
    const std::uint64_t frequency = plat::os::performanceFrequency();
    const std::uint64_t now = plat::os::performanceCounter();
    // Blanks fall on whole multiples of the period counted from counter 0, the same grid
    // GetRasterStatus uses. With a period of 100, a call at 250 waits for 300, and a call at
    // exactly 300 waits for 400, so there is always some wait.
    const std::uint64_t target = (now / period + 1) * period;
    // Round up so that the wait never ends just before the blank.
    plat::os::sleepMicroseconds(((target - now) * 1000000 + frequency - 1) / frequency);
    while (plat::os::performanceCounter() < target) plat::os::sleepMicroseconds(1);
}

}  // namespace

Result Device::Present() { return Present(nullptr, nullptr); }

// Hands over one frame in three steps: record and show it under the lock, wait for the blank
// without the lock, then note when it returned. Other threads can use the device during the wait.
// The observer pointer is copied while locked, so the unlocked part does not read the probe.
Result Device::Present(const Rect* source, const Rect* destination, bool viaSwapChain, bool doNotWait) {
    bool wait = false;
    testing::PresentObserver observer = nullptr;
    void* observerUser = nullptr;
    {
        Guard guard(lock());
        Entry e{Op::Present};
        e.hasRects = source || destination;
        const Rect whole{0, 0, std::int32_t(state_->backBuffer->GetDesc().width),
                         std::int32_t(state_->backBuffer->GetDesc().height)};
        e.sourceRect = source ? *source : whole;
        e.rect = destination ? *destination : whole;
        // Tells the ways of presenting apart in the log: 0 for a direct device call, 1 through a
        // swap chain, 2 through a swap chain without waiting.
        e.value = viaSwapChain ? (doNotWait ? 2 : 1) : 0;
        record(e);
        // A present on a lost device shows up in the log, but it is neither counted nor shown.
        if (probe().lost) return Result::DeviceLost;
        ++state_->presents;
        // The picture is taken with the frame's commands, before they go to the device.
        detail::captureFrame(state_->backBuffer, state_->presents);
        // The hook is the fallback: it gets the frame when Vulkan is not running or could not show
        // it. The backend is told that the frame is over in both cases.
        const bool shown = probe().vulkan && detail::vulkanPresent(state_->backBuffer, parameters_.window);
        if (!shown) detail::presentToHook(state_->backBuffer, parameters_.window);
        if (probe().vulkan) detail::vulkanFramePresented();
        // Under a desktop compositor the frame is handed over without waiting.
        wait = parameters_.presentationInterval != 0 && !probe().composition && !doNotWait;
        observer = probe().presentObserver;
        observerUser = probe().presentObserverUser;
    }
    std::uint64_t blank = 0;
    if (wait) {
        sleepToNextBlank();
        // Numbers the blank just waited for by its position on the grid. WaitForVBlank uses a
        // nonzero value as the sign that a present has recently waited.
        blank = plat::os::performanceCounter() / refreshPeriod();
    }
    // The observer runs without this call holding the lock, and before the return time is taken,
    // so the time it spends does not use up the short window that WaitForVBlank allows after a
    // present.
    if (observer) observer(observerUser);
    if (wait) {
        Guard guard(lock());
        state_->presentBlank = blank;
        state_->presentReturned = plat::os::performanceCounter();
    }
    return Result::Ok;
}

std::uint64_t Device::GetPresentCount() const {
    Guard guard(lock());
    return state_->presents;
}

// No reference is added, so the caller must not release the surface. Reset deletes it and makes a
// new one, so the pointer has to be fetched again after each successful reset.
Result Device::GetBackBuffer(Surface** out) {
    Guard guard(lock());
    if (!out) return Result::InvalidCall;
    *out = state_->backBuffer;
    return Result::Ok;
}

Result Device::SetMaximumFrameLatency(std::uint32_t frames) {
    Guard guard(lock());
    if (!ex_) return Result::InvalidCall;
    state_->frameLatency = frames;
    probe().frameLatency = frames;
    return Result::Ok;
}

Result Device::GetRasterStatus(RasterStatus* out) {
    if (!out) return Result::InvalidCall;
    const std::uint64_t period = refreshPeriod();
    const std::uint64_t phase = plat::os::performanceCounter() % period;
    const std::uint64_t line = phase * kTotalLines / period;
    out->inVBlank = line < kBlankLines;
    out->scanLine = out->inVBlank ? 0 : std::uint32_t(line - kBlankLines);
    return Result::Ok;
}

Result Device::WaitForVBlank() {
    if (!ex_) return Result::InvalidCall;
    {
        // A real device hands a late frame over at once and shows it at the next blank, where a
        // wait just after the present ends. Here the present itself waited for that blank: a
        // wait begun just after it returned is that same wait and ends at once, or a late frame
        // would cost one refresh more than on the device it stands in for. "Just after" is
        // within a blank's length of the return, not of the blank's start: on a loaded machine
        // the present's sleep wakes past the blank often, and that lateness is the stand-in's.
        Guard guard(lock());
        const std::uint64_t period = refreshPeriod(), now = plat::os::performanceCounter();
        const std::uint64_t blank = state_->presentBlank;
        // Clearing the mark first means a present excuses at most one wait: a second call right
        // after it sleeps until the next blank as usual.
        state_->presentBlank = 0;
        // The time since the present returned is converted to scan lines and compared with the 45
        // of the blank, so the window is about 0.67 ms. The lock ends with this block, so the
        // sleep below does not hold up other threads.
        if (blank != 0 && (now - state_->presentReturned) * kTotalLines / period < kBlankLines) return Result::Ok;
    }
    sleepToNextBlank();
    return Result::Ok;
}

// ---- Resources ----

namespace {

// Asked after the argument checks, so a bad call reports InvalidCall even when a failure is due.
// CreateCubeTexture asks once for itself and again through CreateTexture for each face, up to
// seven times for one cube.
bool creationRefused() { return detail::takeCreateFailure(); }

}  // namespace

// Checks the arguments, settles the level count and allocates every level at once. Cube faces and
// volume levels are made through here as well, so its limits and pool rules apply to them too.
Result Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                             Format format, Pool pool, Texture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    const FormatInfo& info = formatInfo(format);
    if (!width || !height || format == Format::Unknown || width > 8192 || height > 8192) return Result::InvalidCall;
    // Render targets and depth textures live only in the default pool. The next two tests tie
    // depth formats to the depth usage in both directions: neither is accepted without the other.
    if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return Result::InvalidCall;
    if ((usage & kUsageDepthStencil) && !info.depth) return Result::InvalidCall;
    if (info.depth && !(usage & kUsageDepthStencil)) return Result::InvalidCall;
    if (info.compressed) {
        // Block formats are rounded up to whole blocks of four, so a width of 10 becomes 12. The
        // texture then reports the rounded size in its description.
        width = (width + 3) & ~3u;
        height = (height + 3) & ~3u;
    }
    // Counts the levels down to 1 by 1 along the longer side: 256 gives 9, and the largest allowed
    // side of 8192 gives 14. A request for 0 levels, or for more than the chain has, becomes the
    // full chain.
    std::uint32_t chain = 1;
    while ((std::max(width, height) >> chain) != 0) ++chain;
    if (levels == 0 || levels > chain) levels = chain;
    if (levels > 16) levels = 16;
    if (creationRefused()) return Result::OutOfMemory;
    Texture* texture = new Texture(this, SurfaceDesc{format, usage, pool, width, height, 0}, levels);
    for (std::uint32_t i = 0; i < levels; ++i) {
        // The constructors cannot report that memory ran out, so each level is tested here.
        // Releasing the texture frees the levels that did succeed.
        if (!texture->levels_[i]->pixels_) {
            texture->Release();
            return Result::OutOfMemory;
        }
    }
    *out = texture;
    return Result::Ok;
}

// Makes six separate textures and lets CreateTexture do the remaining checks. Each face counts as
// a live resource of its own, so a cube adds seven to that count.
Result Device::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, Format format,
                                 Pool pool, CubeTexture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (usage & kUsageDepthStencil) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    CubeTexture* cube = new CubeTexture(this);
    for (Texture*& face : cube->faces_) {
        const Result r = CreateTexture(edge, edge, levels, usage, format, pool, &face);
        // Releasing the cube runs its destructor, which releases the faces already made and skips
        // the null ones, so a failure part way leaves nothing behind.
        if (r != Result::Ok) {
            face = nullptr;
            cube->Release();
            return r;
        }
    }
    *out = cube;
    return Result::Ok;
}

// Stores each level as one 2D texture of slices stacked downwards: a 64 by 64 by 16 volume has a
// level 0 of 64 by 1024 and a level 1 of 32 by 256. Since CreateTexture limits the height to 8192,
// the rows of a slice times the depth must stay within that: 256 rows by 32 slices just fits.
Result Device::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                   std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                                   VolumeTexture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    const FormatInfo& info = formatInfo(format);
    if (!width || !height || !depth || depth > 2048 || info.depth ||
        (usage & (kUsageRenderTarget | kUsageDepthStencil)))
        return Result::InvalidCall;
    if (info.compressed) {
        width = (width + 3) & ~3u;
        height = (height + 3) & ~3u;
    }
    // Depth takes part in the level count here, so a 4 by 4 by 16 volume has 5 levels. Sides that
    // reach 1 early simply stay there.
    std::uint32_t chain = 1;
    while ((std::max({width, height, depth}) >> chain) != 0) ++chain;
    if (levels == 0 || levels > chain) levels = chain;
    if (levels > 16) levels = 16;
    if (creationRefused()) return Result::OutOfMemory;
    VolumeTexture* volume = new VolumeTexture(this);
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = std::max(1u, width >> i), h = std::max(1u, height >> i);
        const std::uint32_t d = std::max(1u, depth >> i);
        // Slices stack as rows; block formats stack whole rows of blocks.
        const std::uint32_t sliceRows = info.compressed ? (h + 3) / 4 * 4 : h;
        const Result r = CreateTexture(w, sliceRows * d, 1, usage, format, pool, &volume->slices_[i]);
        if (r != Result::Ok) {
            volume->slices_[i] = nullptr;
            // The count is set to the levels that are finished, so the destructor run by Release
            // visits those and no others.
            volume->levelCount_ = i;
            volume->Release();
            return r;
        }
        // The volume keeps its own description with the height of one slice, because the texture
        // behind it reports the stacked height.
        volume->desc_[i] = SurfaceDesc{format, usage, pool, w, h, 0};
        volume->depth_[i] = d;
        volume->levelCount_ = i + 1;
    }
    *out = volume;
    return Result::Ok;
}

// The sample count is only written into the description; the pixel memory holds one value per
// pixel whatever it says. The surface is standalone and in the default pool, so it must be
// released before a non-ex device can be reset.
Result Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                  std::uint32_t multisample, Surface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!width || !height || format == Format::Unknown || formatInfo(format).depth || formatInfo(format).compressed)
        return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Surface(this, SurfaceDesc{format, kUsageRenderTarget, Pool::Default, width, height, multisample},
                       nullptr);
    if (!(*out)->pixels_) {
        (*out)->Release();
        *out = nullptr;
        return Result::OutOfMemory;
    }
    return Result::Ok;
}

Result Device::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                         std::uint32_t multisample, Surface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!width || !height || !formatInfo(format).depth) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Surface(this, SurfaceDesc{format, kUsageDepthStencil, Pool::Default, width, height, multisample},
                       nullptr);
    if (!(*out)->pixels_) {
        (*out)->Release();
        *out = nullptr;
        return Result::OutOfMemory;
    }
    // Depth starts cleared to the far plane.
    Surface* s = *out;
    // Writes depth 1 and stencil 0 through the encoder instead of filling bytes, since the stored
    // form depends on the format. The step of 8 bytes per pixel matches the pitch the Surface
    // constructor gives depth formats.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            detail::encodePixel(format, {1.0f, 0.0f, 0, 0}, s->pixels_ + std::size_t(y) * s->pitch_ + x * 8);
    return Result::Ok;
}

// Managed memory is refused, while compressed formats are accepted. The surface has no container
// and no render target usage, so by the rule in the constructor it can be locked in any pool
// accepted here.
Result Device::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                          Surface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!width || !height || format == Format::Unknown || formatInfo(format).depth || pool == Pool::Managed)
        return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Surface(this, SurfaceDesc{format, 0, pool, width, height, 0}, nullptr);
    if (!(*out)->pixels_) {
        (*out)->Release();
        *out = nullptr;
        return Result::OutOfMemory;
    }
    return Result::Ok;
}

Result Device::CreateVertexBuffer(std::uint32_t size, std::uint32_t usage, Pool pool, Buffer** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!size) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Buffer(this, size, usage, pool, false, false);
    if (!(*out)->bytes_) {
        (*out)->Release();
        *out = nullptr;
        return Result::OutOfMemory;
    }
    return Result::Ok;
}

Result Device::CreateIndexBuffer(std::uint32_t size, std::uint32_t usage, bool index32, Pool pool, Buffer** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!size) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Buffer(this, size, usage, pool, true, index32);
    if (!(*out)->bytes_) {
        (*out)->Release();
        *out = nullptr;
        return Result::OutOfMemory;
    }
    return Result::Ok;
}

// Any non-empty byte block is accepted and copied; this call does not look at the code itself.
Result Device::CreateVertexShader(const void* code, std::uint32_t size, Shader** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!code || !size) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Shader(this, false, code, size);
    return Result::Ok;
}

Result Device::CreatePixelShader(const void* code, std::uint32_t size, Shader** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (!code || !size) return Result::InvalidCall;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Shader(this, true, code, size);
    return Result::Ok;
}

Result Device::CreateQuery(QueryType type, Query** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    Guard guard(lock());
    if (type == QueryType::TimestampFrequency && probe().noTimestampFrequency) return Result::NotAvailable;
    if (creationRefused()) return Result::OutOfMemory;
    *out = new Query(this, type);
    return Result::Ok;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    if (!elements) return Result::InvalidCall;
    // Counts the elements before the end marker. The loop may look one place past the maximum, so
    // a list of exactly kMaxElements followed by its marker is accepted, while a longer list stops
    // the loop at kMaxElements + 1 and is refused without reading further.
    std::uint32_t count = 0;
    while (count <= decl::kMaxElements && elements[count].stream != decl::kEndStream) ++count;
    if (count > decl::kMaxElements) return Result::InvalidCall;
    Guard guard(lock());
    if (creationRefused()) return Result::OutOfMemory;
    *out = new VertexDeclaration(this, elements, count);
    return Result::Ok;
}

// Starts the query over: the probe's latency is loaded again and the stored value is cleared, so
// the next finished poll fetches a new timestamp and does not repeat the old one.
Result Query::Issue() {
    Guard guard(lock());
    Entry e{Op::QueryIssue};
    e.object = this;
    record(e);
    issued_ = true;
    pollsLeft_ = probe().queryLatency;
    value_ = 0;
    return Result::Ok;
}

// Polls the query. A lost device and a forced answer from the probe come before all other checks.
// Passing no data pointer only asks whether the query is done. An event writes 4 bytes and the
// other types 8.
Result Query::GetData(void* data, std::uint32_t size, bool) {
    Guard guard(lock());
    if (probe().lost) return Result::DeviceLost;
    if (probe().queryAnswer != Result::Ok) return probe().queryAnswer;
    const std::uint32_t need = type_ == QueryType::Event ? 4 : 8;
    // The timestamp frequency is a constant of the device, so it is the one type that may be read
    // without Issue.
    if (type_ != QueryType::TimestampFrequency && !issued_) return Result::InvalidCall;
    if (data && size < need) return Result::InvalidCall;
    // With a latency of 2, the first two polls after Issue return Pending and the third succeeds.
    // Refused calls return earlier and do not use up a poll.
    if (pollsLeft_ > 0) {
        --pollsLeft_;
        return Result::Pending;
    }
    Entry done{Op::QueryDone};
    done.object = this;
    record(done);
    if (!data) return Result::Ok;
    if (type_ == QueryType::Event) {
        const std::uint32_t one = 1;
        std::memcpy(data, &one, 4);
    } else {
        // The GPU clock is the performance counter: timestamps complete when polled.
        if (value_ == 0) {
            if (type_ == QueryType::TimestampFrequency) {
                value_ = probe().timestampFrequency ? probe().timestampFrequency : plat::os::performanceFrequency();
            } else if (!probe().timestamps.empty()) {
                value_ = probe().timestamps.front();
                probe().timestamps.erase(probe().timestamps.begin());
            } else {
                value_ = plat::os::performanceCounter();
            }
        }
        std::memcpy(data, &value_, 8);
    }
    return Result::Ok;
}

// ---- Pixel work ----

namespace {

Rect whole(const Surface* s) {
    return {0, 0, std::int32_t(s->GetDesc().width), std::int32_t(s->GetDesc().height)};
}

// Accepts only non-empty rectangles fully within the surface, the precondition of the pixel loops
// below, which do no clipping of their own.
bool inside(const Rect& r, const Surface* s) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= std::int32_t(s->GetDesc().width) && r.bottom <= std::int32_t(s->GetDesc().height);
}

// Edges are half-open, so rectangles that merely touch do not overlap: one ending at 4 and one
// starting at 4 have no pixel in common.
bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rectangles that do not meet give an inverted result: 0 to 4 and 6 to 8 yield left 6 and right 4.
// Callers must therefore test left < right and top < bottom before using it.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

}  // namespace

struct PixelAccess {
    // Address of a pixel in host memory, without any range check. It counts in bytes per stored
    // pixel, so it is of no use for block formats.
    static std::uint8_t* at(Surface* s, std::uint32_t x, std::uint32_t y) {
        return s->pixels_ + std::size_t(y) * s->pitch_ + x * detail::storedBytesPerPixel(s->desc_.format);
    }
    // The rectangle must be non-empty and inside the surface, because the top row is written
    // before any test on the height. The colour is encoded once and then copied, so no stored
    // pixel may be larger than the 16 bytes of the buffer.
    static void fill(Surface* s, const Rect& r, const Color& c) {
        detail::hostAccess(s, true);
        std::uint8_t encoded[16];
        detail::encodePixel(s->desc_.format, c, encoded);
        const std::uint32_t bpp = detail::storedBytesPerPixel(s->desc_.format);
        // One row by pixels, the others copied from it.
        for (std::int32_t x = r.left; x < r.right; ++x) std::memcpy(at(s, x, r.top), encoded, bpp);
        const std::size_t bytes = std::size_t(r.right - r.left) * bpp;
        for (std::int32_t y = r.top + 1; y < r.bottom; ++y) std::memcpy(at(s, r.left, y), at(s, r.left, r.top), bytes);
    }
    // Reads, changes and writes back every pixel, because depth and stencil share its storage:
    // clearing one has to leave the other as it was. Only the low 8 bits of the stencil value
    // count, so 0x1FF is stored as 255.
    static void fillDepth(Surface* s, const Rect& r, bool depth, float z, bool stencil, std::uint32_t value) {
        detail::hostAccess(s, true);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                std::uint8_t* p = at(s, x, y);
                Color c = detail::decodePixel(s->desc_.format, p);
                if (depth) c.r = z;
                if (stencil) c.g = float(value & 0xFF);
                detail::encodePixel(s->desc_.format, c, p);
            }
    }
};

Result Device::ColorFill(Surface* surface, const Rect* rect, Color color) {
    Guard guard(lock());
    if (!surface) return Result::InvalidCall;
    const SurfaceDesc& d = surface->GetDesc();
    if (d.pool != Pool::Default || formatInfo(d.format).depth || formatInfo(d.format).compressed)
        return Result::InvalidCall;
    const Rect r = rect ? *rect : whole(surface);
    if (!inside(r, surface)) return Result::InvalidCall;
    Entry e{Op::ColorFill};
    e.object2 = surface;
    e.rect = r;
    e.color = color;
    record(e);
    // A lost device accepts the call and draws nothing, so a frame loop runs on until it checks
    // the device. Clear and StretchRect do the same, while the calls that copy data between pools
    // report DeviceLost.
    if (probe().lost) return Result::Ok;
    // On the device, in order with its draws, when the surface lives there.
    if (probe().vulkan && detail::vulkanFill(surface, r, color)) return Result::Ok;
    PixelAccess::fill(surface, r, color);
    return Result::Ok;
}

// Copies between default-pool surfaces with scaling, filtering and format conversion. After the
// checks it tries three ways in turn: the Vulkan device, a direct copy of row bytes, and a general
// path that decodes and encodes each pixel.
Result Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                           const Rect* destinationRect, TextureFilter filter) {
    Guard guard(lock());
    if (!source || !destination) return Result::InvalidCall;
    const SurfaceDesc& sd = source->GetDesc();
    const SurfaceDesc& dd = destination->GetDesc();
    if (sd.pool != Pool::Default || dd.pool != Pool::Default) return Result::InvalidCall;
    if (formatInfo(sd.format).compressed || formatInfo(dd.format).compressed) return Result::InvalidCall;
    // A destination must be a render target or a plain surface, not a plain texture level.
    if (DeviceAccess::container(destination) && !(dd.usage & (kUsageRenderTarget | kUsageDepthStencil)))
        return Result::InvalidCall;
    const Rect sr = sourceRect ? *sourceRect : whole(source);
    const Rect dr = destinationRect ? *destinationRect : whole(destination);
    if (!inside(sr, source) || !inside(dr, destination)) return Result::InvalidCall;
    // Copies within one surface are allowed as long as the two rectangles share no pixel.
    if (source == destination && overlap(sr, dr)) return Result::InvalidCall;
    const bool depth = formatInfo(sd.format).depth || formatInfo(dd.format).depth;
    // Depth can only be copied whole, between surfaces of equal format and size, and outside a
    // scene. Giving a rectangle is refused even if it covers the whole surface.
    if (depth && (sourceRect || destinationRect || sd.format != dd.format || sd.width != dd.width ||
                  sd.height != dd.height || state_->inScene))
        return Result::InvalidCall;
    Entry e{Op::StretchRect};
    e.object = source;
    e.object2 = destination;
    e.rect = dr;
    e.sourceRect = sr;
    e.value = static_cast<std::uint32_t>(filter);
    record(e);
    if (probe().lost) return Result::Ok;
    const std::int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const std::int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // At equal size each destination centre falls exactly on a source centre, so filtering would
    // change nothing. Dropping it here opens the way to the cheaper byte copy.
    const bool linear = (filter == TextureFilter::Linear || filter == TextureFilter::Anisotropic) &&
                        (sw != dw || sh != dh);
    // On the device, in order with its draws, when both surfaces live there: the same pixels
    // as below without bringing either to the host.
    if (probe().vulkan && detail::vulkanStretch(source, sr, destination, dr, linear)) return Result::Ok;
    detail::hostAccess(source, false);
    detail::hostAccess(destination, true);

    if (!linear && sd.format == dd.format) {
        // Same format without interpolation: the pixels' bytes move as they are.
        const std::uint32_t bpp = detail::storedBytesPerPixel(sd.format);
        if (sw == dw && source != destination) {
            for (std::int32_t y = 0; y < dh; ++y) {
                // Picks the source row under the centre of the destination row in whole numbers:
                // shrinking 4 rows to 2 takes rows 1 and 3, and at equal height the row maps to
                // itself. The 64-bit arithmetic keeps the product from overflowing.
                const std::int32_t sy = std::int32_t(((2 * std::int64_t(y) + 1) * sh) / (2 * std::int64_t(dh)));
                std::memcpy(PixelAccess::at(destination, dr.left, dr.top + y), PixelAccess::at(source, sr.left, sr.top + sy),
                            std::size_t(dw) * bpp);
            }
            return Result::Ok;
        }
    }
    // Read the source first, so a copy within one surface sees the old pixels.
    // Scratch from the C heap, like the surfaces themselves.
    std::unique_ptr<Color, decltype(&std::free)> scratch(
        static_cast<Color*>(std::malloc(sizeof(Color) * std::size_t(sw) * std::size_t(sh))), &std::free);
    if (!scratch) return Result::OutOfMemory;
    Color* src = scratch.get();
    for (std::int32_t y = 0; y < sh; ++y)
        for (std::int32_t x = 0; x < sw; ++x)
            src[std::size_t(y) * sw + x] = detail::decodePixel(sd.format, PixelAccess::at(source, sr.left + x, sr.top + y));
    // Clamping to the source rectangle repeats its edge pixels. The filter needs this, as its taps
    // reach one pixel outside at the borders, and it also keeps pixels around the rectangle from
    // bleeding in.
    auto texel = [&](std::int32_t x, std::int32_t y) {
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        return src[std::size_t(y) * sw + x];
    };
    for (std::int32_t y = 0; y < dh; ++y) {
        for (std::int32_t x = 0; x < dw; ++x) {
            // Maps the destination centre into source pixels, where whole numbers are pixel
            // centres. Enlarging 2 pixels to 4, x = 0 gives -0.25 and x = 1 gives 0.25.
            const double fx = (x + 0.5) * sw / dw - 0.5, fy = (y + 0.5) * sh / dh - 0.5;
            Color c;
            if (!linear) {
                // The source pixel under the destination pixel's centre.
                c = texel(std::int32_t(((2 * std::int64_t(x) + 1) * sw) / (2 * std::int64_t(dw))),
                          std::int32_t(((2 * std::int64_t(y) + 1) * sh) / (2 * std::int64_t(dh))));
            } else {
                // Rounding has to go down and not towards zero: -0.25 must give pixel -1 with
                // weight 0.75, and both taps then clamp to pixel 0. For 0.25 the result is three
                // quarters of pixel 0 and one quarter of pixel 1.
                const std::int32_t x0 = std::int32_t(std::floor(fx)), y0 = std::int32_t(std::floor(fy));
                const float ax = float(fx - x0), ay = float(fy - y0);
                const Color c00 = texel(x0, y0), c10 = texel(x0 + 1, y0), c01 = texel(x0, y0 + 1),
                            c11 = texel(x0 + 1, y0 + 1);
                auto mix = [&](float a, float b, float cc, float d) {
                    return (a * (1 - ax) + b * ax) * (1 - ay) + (cc * (1 - ax) + d * ax) * ay;
                };
                c = {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                     mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)};
            }
            detail::encodePixel(dd.format, c, PixelAccess::at(destination, dr.left + x, dr.top + y));
        }
    }
    return Result::Ok;
}

// Reads a render target back into system memory. No scaling or conversion takes place, so format
// and size must match exactly.
Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    Guard guard(lock());
    if (!renderTarget || !destination) return Result::InvalidCall;
    const SurfaceDesc& sd = renderTarget->GetDesc();
    const SurfaceDesc& dd = destination->GetDesc();
    if (!(sd.usage & kUsageRenderTarget) || dd.pool != Pool::SystemMem || sd.format != dd.format ||
        sd.width != dd.width || sd.height != dd.height)
        return Result::InvalidCall;
    if (probe().lost) return Result::DeviceLost;
    detail::hostAccess(renderTarget, false);
    detail::hostAccess(destination, true);
    // Goes row by row and copies only the bytes that hold pixels, each side stepping by its own
    // pitch, so padding is left alone.
    for (std::uint32_t y = 0; y < sd.height; ++y)
        std::memcpy(PixelAccess::at(destination, 0, y), PixelAccess::at(renderTarget, 0, y),
                    rowPitch(sd.format, sd.width));
    return Result::Ok;
}

// Uploads a whole texture from system memory to the default pool. Comparing level 0 and the level
// count is enough, because the sizes of the lower levels follow from the top one.
Result Device::UpdateTexture(Texture* source, Texture* destination) {
    Guard guard(lock());
    if (!source || !destination || source == destination) return Result::InvalidCall;
    const SurfaceDesc& sd = source->GetLevelDesc(0);
    const SurfaceDesc& dd = destination->GetLevelDesc(0);
    if (sd.pool != Pool::SystemMem || dd.pool != Pool::Default || sd.format != dd.format || sd.width != dd.width ||
        sd.height != dd.height || source->GetLevelCount() != destination->GetLevelCount())
        return Result::InvalidCall;
    if (probe().lost) return Result::DeviceLost;
    for (std::uint32_t level = 0; level < source->GetLevelCount(); ++level) {
        Surface* from = source->levels_[level];
        Surface* to = destination->levels_[level];
        detail::hostAccess(from, false);
        detail::hostAccess(to, true);
        const std::uint32_t rows = formatInfo(sd.format).compressed ? (from->desc_.height + 3) / 4 : from->desc_.height;
        std::memcpy(to->pixels_, from->pixels_, std::size_t(from->pitch_) * rows);
    }
    return Result::Ok;
}

namespace {

// The clear on the Vulkan device, when every bound target has target 0's size and the depth
// surface covers it; false leaves it to the host.
bool clearOnDevice(Surface* const* targets, Surface* depth, const Rect& area, std::uint32_t rectCount, const Rect* rects,
                   std::uint32_t flags, const Color& color, float z, std::uint32_t stencil) {
    // Target 0 is taken as present without a test: createDevice and Reset bind the back buffer
    // there and SetRenderTarget refuses null for it.
    const Surface* first = targets[0];
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i)
        if (const Surface* t = targets[i]; t && (t->GetDesc().width != first->GetDesc().width || t->GetDesc().height != first->GetDesc().height))
            return false;
    if (depth && (depth->GetDesc().width < first->GetDesc().width || depth->GetDesc().height < first->GetDesc().height))
        return false;
    const std::uint32_t count = rectCount ? rectCount : 1;
    std::vector<Rect> clipped;
    // With no rectangles given, the list holds the one area from the viewport and scissor, clipped
    // to the target, so the backend gets at least one rectangle.
    for (std::uint32_t i = 0; i < count; ++i)
        clipped.push_back(intersect(whole(first), rectCount ? intersect(area, rects[i]) : area));
    return detail::vulkanClear(targets, kRenderTargetCount, depth, clipped.data(), count, flags, color, z,
                               stencil);
}

}  // namespace

// Clears the bound targets, depth and stencil within the viewport, the scissor when it is switched
// on, and the given rectangles. Asking for depth or stencil without a bound depth surface, or for
// stencil on a format without it, fails before anything is recorded or cleared.
Result Device::Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags, Color color, float z,
                     std::uint32_t stencil) {
    Guard guard(lock());
    State* s = state_;
    if ((flags & (kClearDepth | kClearStencil)) && !s->depth) return Result::InvalidCall;
    if ((flags & kClearStencil) && !formatInfo(s->depth->GetDesc().format).stencil) return Result::InvalidCall;
    if (rectCount && !rects) return Result::InvalidCall;
    Entry e{Op::Clear};
    e.type = flags;
    e.color = color;
    e.value = stencil;
    e.floats = {z};
    record(e);
    if (probe().lost) return Result::Ok;
    Rect area{std::int32_t(s->viewport.x), std::int32_t(s->viewport.y), std::int32_t(s->viewport.x + s->viewport.width),
              std::int32_t(s->viewport.y + s->viewport.height)};
    if (s->renderStates[kRenderStateScissorTestEnable]) area = intersect(area, s->scissor);
    const std::uint32_t count = rectCount ? rectCount : 1;
    if (probe().vulkan && clearOnDevice(s->targets, s->depth, area, rectCount, rects, flags, color, z, stencil)) return Result::Ok;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Rect r = rectCount ? intersect(area, rects[i]) : area;
        if (flags & kClearTarget) {
            for (Surface* t : s->targets) {
                if (!t) continue;
                // Each target is clipped to its own size, because targets 1 and up may be smaller
                // than target 0, whose size the viewport follows. Empty results are skipped, as
                // fill requires a non-empty rectangle.
                const Rect tr = intersect(r, whole(t));
                if (tr.left < tr.right && tr.top < tr.bottom) PixelAccess::fill(t, tr, color);
            }
        }
        if (flags & (kClearDepth | kClearStencil)) {
            const Rect dr = intersect(r, whole(s->depth));
            if (dr.left < dr.right && dr.top < dr.bottom)
                PixelAccess::fillDepth(s->depth, dr, flags & kClearDepth, z, flags & kClearStencil, stencil);
        }
    }
    return Result::Ok;
}

// ---- State ----

Result Device::BeginScene() {
    Guard guard(lock());
    // Scenes do not nest: a second BeginScene fails, as does EndScene without an open scene, and
    // neither is recorded. The draw calls check this flag.
    if (state_->inScene) return Result::InvalidCall;
    state_->inScene = true;
    record(Entry{Op::BeginScene});
    return Result::Ok;
}

Result Device::EndScene() {
    Guard guard(lock());
    if (!state_->inScene) return Result::InvalidCall;
    state_->inScene = false;
    record(Entry{Op::EndScene});
    return Result::Ok;
}

// Binds a target and takes a reference on it. Slot 0 can be replaced but not emptied; the other
// slots accept null.
Result Device::SetRenderTarget(std::uint32_t index, Surface* surface) {
    Guard guard(lock());
    if (index >= kRenderTargetCount || (index == 0 && !surface)) return Result::InvalidCall;
    if (surface && !(surface->GetDesc().usage & kUsageRenderTarget)) return Result::InvalidCall;
    holdSurface(state_->targets[index], surface);
    // Only slot 0 resets the viewport and scissor to the full new target, so a caller who wants a
    // smaller area must set it after binding the target.
    if (index == 0) {
        state_->viewport = {0, 0, surface->GetDesc().width, surface->GetDesc().height, 0.0f, 1.0f};
        state_->scissor = whole(surface);
    }
    Entry e{Op::SetRenderTarget};
    e.index = index;
    e.object = surface;
    record(e);
    return Result::Ok;
}

// Returns the bound surface without adding a reference, so the caller must not release it. The
// depth surface and texture getters work the same way.
Surface* Device::GetRenderTarget(std::uint32_t index) const {
    Guard guard(lock());
    return index < kRenderTargetCount ? state_->targets[index] : nullptr;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
    Guard guard(lock());
    if (surface && !(surface->GetDesc().usage & kUsageDepthStencil)) return Result::InvalidCall;
    holdSurface(state_->depth, surface);
    Entry e{Op::SetDepthStencil};
    e.object = surface;
    record(e);
    return Result::Ok;
}

Surface* Device::GetDepthStencilSurface() const {
    Guard guard(lock());
    return state_->depth;
}

// The call is recorded before it is checked, so the log also shows refused viewports, unlike
// SetRenderTarget, which records only accepted calls. A refused viewport leaves the old one in
// force.
Result Device::SetViewport(const Viewport& viewport) {
    Guard guard(lock());
    Entry e{Op::SetViewport};
    e.viewport = viewport;
    record(e);
    const Surface* t = state_->targets[0];
    if (!viewport.width || !viewport.height || (t && (viewport.x + viewport.width > t->GetDesc().width ||
                                                      viewport.y + viewport.height > t->GetDesc().height)))
        return Result::InvalidCall;
    state_->viewport = viewport;
    return Result::Ok;
}

Viewport Device::GetViewport() const {
    Guard guard(lock());
    return state_->viewport;
}

Result Device::SetScissorRect(const Rect& rect) {
    Guard guard(lock());
    Entry e{Op::SetScissorRect};
    e.rect = rect;
    record(e);
    // An empty rectangle is accepted and makes Clear touch nothing while the scissor test is on;
    // only inverted ones are refused. It is not compared with the target, since Clear clips to
    // each surface anyway.
    if (rect.left > rect.right || rect.top > rect.bottom) return Result::InvalidCall;
    state_->scissor = rect;
    return Result::Ok;
}

Result Device::SetRenderState(std::uint32_t stateNumber, std::uint32_t value) {
    Guard guard(lock());
    if (stateNumber >= kRenderStateCount) return Result::InvalidCall;
    state_->renderStates[stateNumber] = value;
    Entry e{Op::SetRenderState};
    e.index = stateNumber;
    e.value = value;
    record(e);
    return Result::Ok;
}

std::uint32_t Device::GetRenderState(std::uint32_t stateNumber) const {
    Guard guard(lock());
    return stateNumber < kRenderStateCount ? state_->renderStates[stateNumber] : 0;
}

Result Device::SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
    Guard guard(lock());
    if (sampler >= kSamplerCount || type == 0 || type >= kSamplerStateCount) return Result::InvalidCall;
    state_->samplerStates[sampler][type] = value;
    Entry e{Op::SetSamplerState};
    e.index = sampler;
    e.type = type;
    e.value = value;
    record(e);
    return Result::Ok;
}

std::uint32_t Device::GetSamplerState(std::uint32_t sampler, std::uint32_t type) const {
    Guard guard(lock());
    if (sampler >= kSamplerCount || type >= kSamplerStateCount) return 0;
    return state_->samplerStates[sampler][type];
}

// A sampler holds one texture of any kind, so binding one clears the other two slots. Passing null
// thus empties the sampler whatever was bound before. The entry's type tells the kinds apart: 2
// for a cube, 1 for a volume, untouched for a plain texture.
Result Device::SetTexture(std::uint32_t sampler, Texture* texture) {
    Guard guard(lock());
    if (sampler >= kSamplerCount) return Result::InvalidCall;
    hold(state_->textures[sampler], texture);
    hold(state_->cubes[sampler], static_cast<CubeTexture*>(nullptr));
    hold(state_->volumes[sampler], static_cast<VolumeTexture*>(nullptr));
    Entry e{Op::SetTexture};
    e.index = sampler;
    e.object = texture;
    record(e);
    return Result::Ok;
}

Result Device::SetCubeTexture(std::uint32_t sampler, CubeTexture* texture) {
    Guard guard(lock());
    if (sampler >= kSamplerCount) return Result::InvalidCall;
    hold(state_->cubes[sampler], texture);
    hold(state_->textures[sampler], static_cast<Texture*>(nullptr));
    hold(state_->volumes[sampler], static_cast<VolumeTexture*>(nullptr));
    Entry e{Op::SetTexture};
    e.index = sampler;
    e.type = 2;
    e.object = texture;
    record(e);
    return Result::Ok;
}

Result Device::SetVolumeTexture(std::uint32_t sampler, VolumeTexture* texture) {
    Guard guard(lock());
    if (sampler >= kSamplerCount) return Result::InvalidCall;
    hold(state_->volumes[sampler], texture);
    hold(state_->textures[sampler], static_cast<Texture*>(nullptr));
    hold(state_->cubes[sampler], static_cast<CubeTexture*>(nullptr));
    Entry e{Op::SetTexture};
    e.index = sampler;
    e.type = 1;
    e.object = texture;
    record(e);
    return Result::Ok;
}

Texture* Device::GetTexture(std::uint32_t sampler) const {
    Guard guard(lock());
    return sampler < kSamplerCount ? state_->textures[sampler] : nullptr;
}

// The offset and stride are stored beside the buffer because each draw reads them from the state.
// They are not checked against the buffer's size here.
Result Device::SetStreamSource(std::uint32_t stream, Buffer* buffer, std::uint32_t offset, std::uint32_t stride) {
    Guard guard(lock());
    if (stream >= kStreamCount) return Result::InvalidCall;
    hold(state_->streams[stream], buffer);
    state_->streamOffsets[stream] = offset;
    state_->streamStrides[stream] = stride;
    Entry e{Op::SetStreamSource};
    e.index = stream;
    e.object = buffer;
    e.value = offset;
    e.stride = stride;
    record(e);
    return Result::Ok;
}

Result Device::SetStreamSourceFreq(std::uint32_t stream, std::uint32_t divider) {
    Guard guard(lock());
    if (stream >= kStreamCount) return Result::InvalidCall;
    Entry e{Op::SetStreamSourceFreq};
    e.index = stream;
    e.value = divider;
    record(e);
    return Result::Ok;
}

Result Device::SetIndices(Buffer* buffer) {
    Guard guard(lock());
    hold(state_->indices, buffer);
    Entry e{Op::SetIndices};
    e.object = buffer;
    record(e);
    return Result::Ok;
}

Result Device::SetVertexShader(Shader* shader) {
    Guard guard(lock());
    // Vertex and pixel shaders share one class, so the kind is checked here and in SetPixelShader.
    // Null passes and unbinds.
    if (shader && shader->IsPixelShader()) return Result::InvalidCall;
    hold(state_->vertexShader, shader);
    Entry e{Op::SetVertexShader};
    e.object = shader;
    record(e);
    return Result::Ok;
}

Result Device::SetPixelShader(Shader* shader) {
    Guard guard(lock());
    if (shader && !shader->IsPixelShader()) return Result::InvalidCall;
    hold(state_->pixelShader, shader);
    Entry e{Op::SetPixelShader};
    e.object = shader;
    record(e);
    return Result::Ok;
}

// Start and count are in registers of four floats: start 10 and count 2 write floats 40 to 47. The
// range must end within the 256 registers; a call that goes past is refused whole.
Result Device::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count4) {
    Guard guard(lock());
    if (!data || start + count4 > 256) return Result::InvalidCall;
    std::copy(data, data + count4 * 4, state_->vertexConstants + start * 4);
    Entry e{Op::SetVertexShaderConstant};
    e.index = start;
    e.floats.assign(data, data + count4 * 4);
    record(e);
    return Result::Ok;
}

Result Device::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    Guard guard(lock());
    if (!data || start + count > 16) return Result::InvalidCall;
    std::copy(data, data + count, state_->vertexBools + start);
    Entry e{Op::SetVertexShaderConstantBool};
    e.index = start;
    // The state keeps the caller's integers as they are, while the log gets 1 or 0, so entries
    // compare equal for any nonzero value.
    for (std::uint32_t i = 0; i < count; ++i) e.floats.push_back(data[i] ? 1.0f : 0.0f);
    record(e);
    return Result::Ok;
}

Result Device::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    Guard guard(lock());
    if (!data || start + count > 16) return Result::InvalidCall;
    std::copy(data, data + count, state_->pixelBools + start);
    Entry e{Op::SetPixelShaderConstantBool};
    e.index = start;
    for (std::uint32_t i = 0; i < count; ++i) e.floats.push_back(data[i] ? 1.0f : 0.0f);
    record(e);
    return Result::Ok;
}

namespace {
// Shared by the vertex and pixel versions, which differ only in the array and the logged
// operation. It takes no lock itself, so the caller must hold it. The log stores the integers as
// floats.
Result setIntegers(std::int32_t* file, Op op, std::uint32_t start, const std::int32_t* data, std::uint32_t count4) {
    if (!data || start + count4 > 16) return Result::InvalidCall;
    std::copy(data, data + count4 * 4, file + start * 4);
    Entry e{op};
    e.index = start;
    for (std::uint32_t i = 0; i < count4 * 4; ++i) e.floats.push_back(float(data[i]));
    record(e);
    return Result::Ok;
}
}  // namespace

Result Device::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count4) {
    Guard guard(lock());
    return setIntegers(state_->vertexInts, Op::SetVertexShaderConstantInt, start, data, count4);
}

Result Device::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count4) {
    Guard guard(lock());
    return setIntegers(state_->pixelInts, Op::SetPixelShaderConstantInt, start, data, count4);
}

Result Device::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count4) {
    Guard guard(lock());
    if (!data || start + count4 > 224) return Result::InvalidCall;
    std::copy(data, data + count4 * 4, state_->pixelConstants + start * 4);
    Entry e{Op::SetPixelShaderConstant};
    e.index = start;
    e.floats.assign(data, data + count4 * 4);
    record(e);
    return Result::Ok;
}

Result Device::SetTransform(std::uint32_t which, const float matrix[16]) {
    Guard guard(lock());
    if (!matrix) return Result::InvalidCall;
    Entry e{Op::SetTransform};
    e.index = which;
    e.floats.assign(matrix, matrix + 16);
    record(e);
    // Direct3D's numbers: view 2, projection 3, world 256.
    const std::int32_t slot = which == 256 ? std::int32_t(detail::kTransformWorld)
                              : which == 2 ? std::int32_t(detail::kTransformView)
                              : which == 3 ? std::int32_t(detail::kTransformProjection)
                                           : -1;
    // Other transform numbers are recorded and answered with Ok, but are not kept for draws.
    if (slot >= 0) std::copy(matrix, matrix + 16, state_->transforms[slot]);
    return Result::Ok;
}

Result Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    Guard guard(lock());
    // The elements are copied into the state, so the declaration may be released right after the
    // call; unlike textures and buffers it is not held. Null sets the count to 0, which makes the
    // old elements meaningless.
    state_->elementCount = declaration ? declaration->GetElementCount() : 0;
    if (declaration)
        std::copy(declaration->GetElements(), declaration->GetElements() + state_->elementCount, state_->elements);
    Entry e{Op::SetVertexDeclaration};
    e.object = declaration;
    record(e);
    return Result::Ok;
}

Result Device::SetVertexFormat(std::uint32_t format) {
    Guard guard(lock());
    Entry e{Op::SetVertexFormat};
    e.value = format;
    record(e);
    return Result::Ok;
}

// Gathers what a draw needs from the state. The values are matched to DrawState by position, so a
// change in the order of its fields must be repeated here. It takes no lock; the draw calls hold
// it while they use the result.
detail::DrawState DeviceAccess::drawState(const Device* device) {
    const Device::State* s = device->state_;
    return {s->targets,          s->depth,          s->viewport,        s->scissor,       s->renderStates,
            s->textures,         s->cubes,          s->volumes,         s->samplerStates,  s->streams,         s->streamOffsets, s->streamStrides,
            s->indices,          s->vertexShader,   s->pixelShader,     s->elements,      s->elementCount,
            s->vertexConstants,  s->pixelConstants, s->vertexBools,     s->pixelBools,    s->vertexInts,
            s->pixelInts,        s->transforms};
}

// Turns a primitive count into a vertex count: 4 triangles need 12 vertices as a list and 6 as a
// strip or fan. Zero primitives give 0, not the 2 that the strip formula alone would give.
std::uint32_t vertexCount(PrimitiveType type, std::uint32_t n) {
    switch (type) {
        case PrimitiveType::PointList: return n;
        case PrimitiveType::LineList: return n * 2;
        case PrimitiveType::LineStrip: return n ? n + 1 : 0;
        case PrimitiveType::TriangleList: return n * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return n ? n + 2 : 0;
    }
    return 0;
}

// Fails outside a scene or with no primitives. Otherwise the draw is recorded and passed on only
// when Vulkan runs and the device is not lost; in the other cases it still returns Ok.
Result Device::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    Guard guard(lock());
    if (!state_->inScene || !primitiveCount) return Result::InvalidCall;
    Entry e{Op::Draw};
    e.type = static_cast<std::uint32_t>(type);
    e.index = startVertex;
    e.value = primitiveCount;
    record(e);
    if (probe().vulkan && !probe().lost) {
        detail::DrawCall call{type, primitiveCount};
        call.startVertex = startVertex;
        detail::vulkanDraw(DeviceAccess::drawState(this), call);
    }
    return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t, std::uint32_t,
                                    std::uint32_t startIndex, std::uint32_t primitiveCount) {
    Guard guard(lock());
    if (!state_->inScene || !primitiveCount || !state_->indices) return Result::InvalidCall;
    Entry e{Op::DrawIndexed};
    e.type = static_cast<std::uint32_t>(type);
    e.index = startIndex;
    e.value = primitiveCount;
    // The signed base vertex travels in the unsigned stride field, so -1 appears as 0xFFFFFFFF and
    // has to be cast back when the entry is read.
    e.stride = std::uint32_t(baseVertex);
    record(e);
    if (probe().vulkan && !probe().lost) {
        detail::DrawCall call{type, primitiveCount};
        call.indexed = true;
        call.baseVertex = baseVertex;
        call.startIndex = startIndex;
        detail::vulkanDraw(DeviceAccess::drawState(this), call);
    }
    return Result::Ok;
}

// Draws straight from the caller's memory, without a bound buffer. The log keeps its own copy of
// the vertices, as the caller may reuse the memory after the call: 2 listed triangles with a
// stride of 20 copy 6 * 20 = 120 bytes.
Result Device::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                               std::uint32_t stride) {
    Guard guard(lock());
    if (!state_->inScene || !primitiveCount || !vertices || !stride) return Result::InvalidCall;
    Entry e{Op::DrawUser};
    e.type = static_cast<std::uint32_t>(type);
    e.value = primitiveCount;
    e.stride = stride;
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    e.vertices.assign(bytes, bytes + std::size_t(vertexCount(type, primitiveCount)) * stride);
    if (probe().vulkan && !probe().lost) {
        detail::DrawCall call{type, primitiveCount};
        call.userVertices = bytes;
        call.userStride = stride;
        call.userVertexBytes = std::uint32_t(e.vertices.size());
        detail::vulkanDraw(DeviceAccess::drawState(this), call);
    }
    record(e);
    return Result::Ok;
}

Result Device::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                      std::uint32_t primitiveCount, const void* indices, bool indices32,
                                      const void* vertices, std::uint32_t stride) {
    Guard guard(lock());
    if (!state_->inScene || !primitiveCount || !indices || !vertices || !stride) return Result::InvalidCall;
    Entry e{Op::DrawIndexedUser};
    e.type = static_cast<std::uint32_t>(type);
    e.index = minIndex;
    e.value = primitiveCount;
    e.stride = stride;
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    // Indices count from the start of the caller's array, so the copy includes the vertices before
    // minIndex: with minIndex 4, 8 vertices and a stride of 16 it takes 12 * 16 = 192 bytes.
    e.vertices.assign(bytes, bytes + (std::size_t(minIndex) + vertexCount) * stride);
    const auto* index = static_cast<const std::uint8_t*>(indices);
    // The function's full name is needed because the parameter vertexCount hides it. Two listed
    // triangles have 6 indices, 12 bytes at 16 bits each. With a vertex count of 0 no indices are
    // copied and nothing is drawn, but the call is still recorded and returns Ok.
    e.indices.assign(index, index + std::size_t(vertexCount ? ::plat::gpu::vertexCount(type, primitiveCount) : 0) *
                                        (indices32 ? 4 : 2));
    if (probe().vulkan && !probe().lost && vertexCount) {
        // The caller's vertices are minIndex .. minIndex + vertexCount - 1: indices past them
        // are refused by the device's range check.
        detail::DrawCall call{type, primitiveCount};
        call.indexed = true;
        call.userVertices = bytes;
        call.userStride = stride;
        call.userVertexBytes = std::uint32_t(e.vertices.size());
        call.userIndices = index;
        call.userIndex32 = indices32;
        detail::vulkanDraw(DeviceAccess::drawState(this), call);
    }
    record(e);
    return Result::Ok;
}

}  // namespace plat::gpu
