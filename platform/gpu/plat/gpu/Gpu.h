// The graphics device as the render interface drives it: one device per process, plain or
// "Ex", with a back buffer, surfaces and textures that hold real pixels in their formats,
// clears, colour fills, rectangle copies (point and linear), read-back, device loss and
// reset, event and timestamp queries, and vertical-blank and raster status on the
// performance-counter clock (so the manual test clock drives them too).
//
// This is a stand-in: pixel work that is plain is done for real; what it cannot perform
// (shaded draws) is recorded with every state set in a journal that tests read through the
// probe (Testing.h). The device is safe to call from several threads: every call takes the
// device's lock. Resources are reference counted; Release of the last reference frees them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gpu {

// Results. Ok is the only full success; Pending is a query not yet complete.
enum class Result {
    Ok,
    Pending,         // query data not ready yet (poll again)
    DeviceLost,      // the device is lost and cannot be reset yet
    DeviceNotReset,  // the device is lost and may be reset now
    InvalidCall,     // bad arguments or a call the state does not allow
    OutOfMemory,     // creation failed
    NotAvailable,    // the system lacks the feature (no Ex device, no composition query)
};

enum class Format : std::uint32_t {
    Unknown,
    A8R8G8B8,
    X8R8G8B8,
    A8B8G8R8,
    X8B8G8R8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    A2R10G10B10,
    L8,
    A8L8,
    G16R16,
    A16B16G16R16,
    R32F,
    G16R16F,
    A16B16G16R16F,
    A32B32G32R32F,
    D16,
    D24X8,
    D24S8,
    D24FS8,
    DXT1,
    DXT3,
    DXT5,
};

struct FormatInfo {
    const char* name;
    std::uint32_t bitsPerPixel;  // 4 or 8 for block formats (per pixel, averaged)
    bool depth;                  // a depth-stencil format
    bool stencil;                // has stencil bits
    bool compressed;             // 4 x 4 blocks
};
const FormatInfo& formatInfo(Format format);
// Bytes of one row of pixels (of blocks for compressed formats).
std::uint32_t rowPitch(Format format, std::uint32_t width);

// Resource usage bits.
constexpr std::uint32_t kUsageRenderTarget = 0x1;
constexpr std::uint32_t kUsageDepthStencil = 0x2;
constexpr std::uint32_t kUsageWriteOnly = 0x8;
constexpr std::uint32_t kUsageDynamic = 0x200;
constexpr std::uint32_t kUsageAutoGenMipmap = 0x400;

enum class Pool : std::uint32_t { Default, Managed, SystemMem, Scratch };
enum class TextureFilter : std::uint32_t { None, Point, Linear, Anisotropic };
enum class QueryType : std::uint32_t { Event, Timestamp, TimestampFrequency };
enum class PrimitiveType : std::uint32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan
};

// Clear flags.
constexpr std::uint32_t kClearTarget = 0x1;
constexpr std::uint32_t kClearDepth = 0x2;
constexpr std::uint32_t kClearStencil = 0x4;

// Render states the stand-in itself reads; any other state number is stored and journalled.
constexpr std::uint32_t kRenderStateScissorTestEnable = 174;
constexpr std::uint32_t kRenderStateCount = 256;
constexpr std::uint32_t kSamplerStateCount = 14;  // sampler state numbers 1 to 13
constexpr std::uint32_t kSamplerCount = 20;       // 16 pixel samplers, then 4 vertex samplers
constexpr std::uint32_t kVertexSamplerBase = 16;  // device sampler index of vertex sampler 0
constexpr std::uint32_t kStreamCount = 16;
constexpr std::uint32_t kRenderTargetCount = 4;

struct Color {
    float r, g, b, a;
};
struct Rect {
    std::int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
struct Viewport {
    std::uint32_t x, y, width, height;
    float minZ, maxZ;
};
struct RasterStatus {
    bool inVBlank;
    std::uint32_t scanLine;  // 0 during the blank
};
struct DisplayMode {
    std::uint32_t width, height;
    std::uint32_t refreshNumerator, refreshDenominator;  // 60000 / 1001
    Format format;
};
struct Caps {
    std::uint32_t numSimultaneousRenderTargets;
    std::uint32_t maxStreams;
    std::uint32_t maxTextureSize;
    std::uint32_t maxAnisotropy;
    std::uint32_t shaderModel;  // major version of vertex and pixel shaders
};
struct PresentParameters {
    std::uint32_t backBufferWidth = 1, backBufferHeight = 1;  // 0 counts as 1
    Format backBufferFormat = Format::X8R8G8B8;
    std::int64_t window = 0;  // recorded only
    bool windowed = true;
    // 1: Present waits for the next vertical blank; 0: it returns at once.
    std::uint32_t presentationInterval = 1;
};
struct LockedRect {
    std::int32_t pitch;
    void* bits;
};
struct SurfaceDesc {
    Format format;
    std::uint32_t usage;
    Pool pool;
    std::uint32_t width, height;
    std::uint32_t multisample;
};

class Device;
class Texture;
namespace detail {
struct Mirror;
}

// One vertex element of a declaration (Direct3D 9 numbering of types and usages); a stream
// of 0xFF ends a list.
struct VertexElement {
    std::uint16_t stream;
    std::uint16_t offset;
    std::uint8_t type;
    std::uint8_t method;
    std::uint8_t usage;
    std::uint8_t usageIndex;
};
namespace decl {
constexpr std::uint8_t kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUByte4 = 5, kShort2 = 6,
                       kShort4 = 7, kUByte4N = 8, kShort2N = 9, kShort4N = 10, kFloat16x2 = 15, kFloat16x4 = 16,
                       kUnused = 17;
constexpr std::uint8_t kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kPointSize = 4,
                       kTexCoord = 5, kTangent = 6, kBinormal = 7, kPositionT = 9, kColorUsage = 10,
                       kFog = 11;
constexpr std::uint16_t kEndStream = 0xFF;
constexpr std::uint32_t kMaxElements = 64;
}  // namespace decl

// Lock flags the stand-in records.
constexpr std::uint32_t kLockNoOverwrite = 0x1000;
constexpr std::uint32_t kLockDiscard = 0x2000;
constexpr std::uint32_t kLockReadOnly = 0x10;

// Reference counting shared by every resource; the first reference belongs to whoever created
// it. Release every resource before the device: they do not keep it alive.
class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    std::uint32_t AddRef();
    std::uint32_t Release();  // the count left; 0 means the resource is gone
    Device* GetDevice() const { return device_; }

protected:
    explicit Resource(Device* device);
    virtual ~Resource();
    Device* device_;
    std::uint32_t references_ = 1;
    Resource* counted_ = this;  // a texture level counts on its texture
    friend class Device;
};

// A 2-D block of pixels: a render target, a depth-stencil surface, an offscreen plain
// surface, a texture level or the back buffer. A texture level shares its texture's count.
class Surface final : public Resource {
public:
    const SurfaceDesc& GetDesc() const { return desc_; }
    // Lockable: offscreen plain surfaces and levels of non-default-pool or dynamic textures;
    // rect null means the whole surface. InvalidCall when not lockable or already locked.
    Result LockRect(LockedRect* out, const Rect* rect, std::uint32_t flags);
    Result UnlockRect();
    // Test and tool access to the pixels, whatever the pool: the colour at (x, y) as floats
    // (depth formats: r = depth, g = stencil); zeros outside the surface.
    Color ReadPixel(std::uint32_t x, std::uint32_t y) const;
    // Raw bytes of row y (compressed formats: row of blocks y), null outside the surface.
    const std::uint8_t* Row(std::uint32_t y) const;

private:
    friend class Device;
    friend class Texture;
    friend struct DeviceAccess;
    friend struct PixelAccess;
    friend struct LoadAccess;
    friend struct MirrorAccess;
    Surface(Device* device, const SurfaceDesc& desc, Texture* container);
    ~Surface() override;
    SurfaceDesc desc_;
    Texture* container_;
    // The surface's image on a performing device, when one has touched it; the host pixels
    // below are brought up to date from it before any host access.
    detail::Mirror* mirror_ = nullptr;
    std::uint8_t* pixels_ = nullptr;
    std::uint32_t pitch_ = 0;
    bool locked_ = false;
    bool lockable_ = false;
};

// A mip-mapped 2-D texture; each level is a Surface.
class Texture final : public Resource {
public:
    std::uint32_t GetLevelCount() const { return levelCount_; }
    const SurfaceDesc& GetLevelDesc(std::uint32_t level) const;
    // The level's surface with one more reference on the texture; null past the last level.
    Surface* GetSurfaceLevel(std::uint32_t level);
    Result LockRect(std::uint32_t level, LockedRect* out, const Rect* rect, std::uint32_t flags);
    Result UnlockRect(std::uint32_t level);

private:
    friend class Device;
    friend class Surface;
    friend struct LoadAccess;
    Texture(Device* device, const SurfaceDesc& top, std::uint32_t levels);
    ~Texture() override;
    std::uint32_t levelCount_;
    Surface* levels_[16] = {};
};

// A cube texture: six faces (+x, -x, +y, -y, +z, -z) of square levels.
class CubeTexture final : public Resource {
public:
    std::uint32_t GetLevelCount() const;
    const SurfaceDesc& GetLevelDesc(std::uint32_t level) const;
    // The face's level surface with one more reference; null past the faces or levels.
    Surface* GetCubeMapSurface(std::uint32_t face, std::uint32_t level);
    Result LockRect(std::uint32_t face, std::uint32_t level, LockedRect* out, const Rect* rect, std::uint32_t flags);
    Result UnlockRect(std::uint32_t face, std::uint32_t level);

private:
    friend class Device;
    friend struct MirrorAccess;
    explicit CubeTexture(Device* device);
    ~CubeTexture() override;
    Texture* faces_[6] = {};
};

struct LockedBox {
    std::int32_t rowPitch;
    std::int32_t slicePitch;
    void* bits;
};

// A volume texture: levels of depth slices, each level halving width, height and depth.
class VolumeTexture final : public Resource {
public:
    std::uint32_t GetLevelCount() const { return levelCount_; }
    // Width and height of one slice of the level, and its depth.
    const SurfaceDesc& GetLevelDesc(std::uint32_t level) const;
    std::uint32_t GetLevelDepth(std::uint32_t level) const;
    Result LockBox(std::uint32_t level, LockedBox* out, std::uint32_t flags);
    Result UnlockBox(std::uint32_t level);

private:
    friend class Device;
    friend struct LoadAccess;
    friend struct MirrorAccess;
    explicit VolumeTexture(Device* device);
    ~VolumeTexture() override;
    std::uint32_t levelCount_ = 0;
    Texture* slices_[16] = {};  // each level's slices stacked top to bottom in one surface
    SurfaceDesc desc_[16] = {};
    std::uint32_t depth_[16] = {};
};

// A vertex or index buffer: bytes that Lock hands out.
class Buffer final : public Resource {
public:
    std::uint32_t GetSize() const { return size_; }
    std::uint32_t GetUsage() const { return usage_; }
    Pool GetPool() const { return pool_; }
    bool IsIndex32() const { return index32_; }
    // offset and size 0 lock everything; InvalidCall past the end.
    Result Lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags);
    Result Unlock();
    const std::uint8_t* Data() const { return bytes_; }
    std::uint32_t GetLastLockFlags() const { return lastLockFlags_; }
    std::uint32_t GetLockCount() const { return locks_; }
    // Taken anew at the creation and at every Lock and Unlock, from one count for all buffers:
    // a copy of the bytes stays good while the buffer's serial stays.
    std::uint64_t GetContentSerial() const { return serial_; }

private:
    friend class Device;
    Buffer(Device* device, std::uint32_t size, std::uint32_t usage, Pool pool, bool index, bool index32);
    ~Buffer() override;
    std::uint32_t size_, usage_;
    Pool pool_;
    bool index_, index32_;
    std::uint8_t* bytes_;
    std::uint32_t lastLockFlags_ = 0;
    std::uint32_t locks_ = 0;
    std::uint64_t serial_ = 0;
};

// A vertex declaration: the elements as given, without the end marker.
class VertexDeclaration final : public Resource {
public:
    std::uint32_t GetElementCount() const { return count_; }
    const VertexElement* GetElements() const { return elements_; }

private:
    friend class Device;
    VertexDeclaration(Device* device, const VertexElement* elements, std::uint32_t count);
    ~VertexDeclaration() override = default;
    VertexElement elements_[decl::kMaxElements] = {};
    std::uint32_t count_;
};

// A vertex or pixel shader: the code bytes as given (the stand-in runs no shader).
class Shader final : public Resource {
public:
    bool IsPixelShader() const { return pixel_; }
    std::uint32_t GetCodeSize() const { return size_; }
    const std::uint8_t* GetCode() const { return code_; }

private:
    friend class Device;
    Shader(Device* device, bool pixel, const void* code, std::uint32_t size);
    ~Shader() override;
    bool pixel_;
    std::uint32_t size_;
    std::uint8_t* code_;
};

// An event, timestamp or timestamp-frequency query. Issue marks the command stream; the
// data completes after the probe's latency in polls (0 by default: the first GetData).
class Query final : public Resource {
public:
    QueryType GetType() const { return type_; }
    Result Issue();
    // Event: a 4-byte bool (1). Timestamp and frequency: 8 bytes. size 0 only polls. Pending
    // until complete; DeviceLost while the device is lost; InvalidCall before any Issue or
    // when size is too small.
    Result GetData(void* data, std::uint32_t size, bool flush);

private:
    friend class Device;
    Query(Device* device, QueryType type);
    ~Query() override = default;
    QueryType type_;
    bool issued_ = false;
    std::uint32_t pollsLeft_ = 0;
    std::uint64_t value_ = 0;
};

// The adapter: its current display mode and whether the Ex device exists.
DisplayMode adapterDisplayMode();
Caps deviceCaps();
// The same as queries that can fail (InvalidCall when the probe makes them fail).
Result getAdapterDisplayMode(DisplayMode* out);
Result getDeviceCaps(Caps* out);
bool exDeviceAvailable();
// Options for outside profiling tools (1 refuses them); recorded only.
void setProfilingOptions(std::uint32_t options);
// Whether a desktop compositor runs: NotAvailable when the system has no compositor query.
Result queryComposition(bool* enabled);

// Which device performs the work. Automatic takes Vulkan when a Vulkan device is found and
// otherwise the stand-in, with one log line naming why; StandIn and Vulkan force either
// (createDevice answers NotAvailable when Vulkan is forced and there is none). Both keep the
// journal, the probe and the host pixels: on Vulkan, draws and clears are performed by the
// device and the pixels are read back when the host looks at them.
enum class Backend : std::uint32_t { Automatic, StandIn, Vulkan };
void setBackend(Backend backend);  // for devices created from now on
Backend backendSetting();
// The live device's backend (StandIn when there is none).
Backend deviceBackend();
// Parses "stand-in", "vulkan" or "automatic"; false for anything else.
bool parseBackend(const char* text, Backend* out);
// The file that keeps compiled pipelines between runs: devices created from now on start from
// it (a damaged one, or one another device or driver made, is said in one line and rebuilt)
// and write it back once their first frames have made their pipelines, and when they end.
// Null or empty: none.
void setPipelineCacheFile(const char* path);
// Writes the live device's pipeline cache file now: for a program that ends without ending its
// device. Nothing without a Vulkan device or a file.
void keepPipelineCache();

// Frames as pictures: Present writes the back buffer as folder/frame-NNNNNN.png (NNNNNN the
// present's number, from 1) for the first present and every every-th after it. A null or
// empty folder stops it; a folder that cannot be written is reported once.
void setFrameCapture(const char* folder, std::uint32_t every = 1);

// Behaviour flags of createDevice (recorded; the stand-in is always thread-safe).
constexpr std::uint32_t kCreateMultithreaded = 0x04;
constexpr std::uint32_t kCreatePureDevice = 0x10;
constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;

// Creates the process's device (InvalidCall when one exists; NotAvailable for ex without the
// Ex device; OutOfMemory for an injected failure). *out holds one reference.
Result createDevice(bool ex, const PresentParameters& parameters, Device** out, std::uint32_t behaviour = 0);

class Device final : public Resource {
public:
    bool IsEx() const { return ex_; }
    std::uint32_t GetBehaviourFlags() const { return behaviour_; }
    Caps GetCaps() const { return deviceCaps(); }
    const PresentParameters& GetPresentParameters() const { return parameters_; }

    // ---- Lifetime of the frame and of the device ----
    // Ok, or DeviceLost / DeviceNotReset while lost (see the probe).
    Result TestCooperativeLevel();
    // Re-creates the back buffer at the new size and puts every state to its default. The
    // plain device refuses (InvalidCall) while default-pool resources other than the back
    // buffer exist; a failed reset leaves the device lost.
    Result Reset(const PresentParameters& parameters);
    // Shows the back buffer (its contents stay: copy swap). With presentation interval 1 and
    // no desktop compositor it returns at the next vertical blank. DeviceLost when lost.
    Result Present();
    // Presents the source rectangle of the back buffer into the destination rectangle of the
    // window (null: whole). viaSwapChain is the implicit swap chain's Present, whose
    // doNotWait never waits for the blank. Both are journalled with their rectangles.
    Result Present(const Rect* source, const Rect* destination, bool viaSwapChain = false, bool doNotWait = false);
    std::uint64_t GetPresentCount() const;
    // The back buffer, borrowed: it stays valid until the next Reset or the device's end;
    // never Release it.
    Result GetBackBuffer(Surface** out);
    Result SetMaximumFrameLatency(std::uint32_t frames);  // Ex only
    // Vertical blanks fall at whole multiples of one 59.94 Hz period of the performance
    // counter (frequency x 1001 / 60000 counts).
    Result GetRasterStatus(RasterStatus* out);
    // Ex only: sleeps until the next vertical blank begins.
    Result WaitForVBlank();

    // ---- Resources (*out holds one reference; null on failure) ----
    // levels 0 makes the whole chain down to 1 x 1.
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         Format format, Pool pool, Texture** out);
    Result CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format, std::uint32_t multisample,
                              Surface** out);
    Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     std::uint32_t multisample, Surface** out);
    Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                       Surface** out);
    Result CreateVertexBuffer(std::uint32_t size, std::uint32_t usage, Pool pool, Buffer** out);
    Result CreateIndexBuffer(std::uint32_t size, std::uint32_t usage, bool index32, Pool pool, Buffer** out);
    Result CreateVertexShader(const void* code, std::uint32_t size, Shader** out);
    Result CreatePixelShader(const void* code, std::uint32_t size, Shader** out);
    Result CreateQuery(QueryType type, Query** out);
    // The elements up to the end marker (none is allowed); InvalidCall past kMaxElements.
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out);
    // Pools and usages as CreateTexture; block formats round sizes up to whole blocks.
    Result CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                             CubeTexture** out);
    Result CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool, VolumeTexture** out);
    // A one-level texture from a PNG file's bytes (any PNG colour type): A8R8G8B8 for images
    // with alpha or a transparent colour, X8R8G8B8 (alpha bytes 255) for the others. InvalidCall for bytes that are not a whole, readable PNG.
    Result CreateTextureFromFileInMemory(const void* data, std::uint32_t size, Pool pool, Texture** out);

    // ---- Pixel work ----
    // Fills rect (null: all) of a default-pool render target or offscreen surface.
    Result ColorFill(Surface* surface, const Rect* rect, Color color);
    // Copies between default-pool surfaces, scaling with the filter (None and Point pick the
    // nearest pixel, Linear and Anisotropic interpolate); rectangles must lie inside their
    // surfaces and must not overlap on the same surface. Depth surfaces copy whole only.
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                       TextureFilter filter);
    // Copies a render target into a system-memory surface of the same size and format.
    Result GetRenderTargetData(Surface* renderTarget, Surface* destination);
    // Copies every level of a system-memory texture into a default-pool texture of the same
    // size, format and level count (how pixels reach textures that cannot be locked).
    Result UpdateTexture(Texture* source, Texture* destination);
    // Clears the bound targets inside the viewport (and the scissor rectangle while its test
    // is on), or inside the given rectangles. InvalidCall for depth or stencil without a
    // depth target, or stencil on a format without stencil.
    Result Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags, Color color, float z,
                 std::uint32_t stencil);

    // ---- State (stored, journalled) ----
    Result BeginScene();  // InvalidCall when already in a scene
    Result EndScene();    // InvalidCall when not in one
    // Target 0 cannot be null; setting target 0 resets the viewport to the target's size.
    Result SetRenderTarget(std::uint32_t index, Surface* surface);
    Surface* GetRenderTarget(std::uint32_t index) const;  // borrowed, may be null
    Result SetDepthStencilSurface(Surface* surface);
    Surface* GetDepthStencilSurface() const;  // borrowed, may be null
    Result SetViewport(const Viewport& viewport);
    Viewport GetViewport() const;
    Result SetScissorRect(const Rect& rect);
    Result SetRenderState(std::uint32_t state, std::uint32_t value);
    std::uint32_t GetRenderState(std::uint32_t state) const;
    Result SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
    std::uint32_t GetSamplerState(std::uint32_t sampler, std::uint32_t type) const;
    Result SetTexture(std::uint32_t sampler, Texture* texture);
    Texture* GetTexture(std::uint32_t sampler) const;  // borrowed; null while a cube or volume is bound
    // What a program's cube or 3-D sampler reads. A sampler holds one texture of any kind:
    // binding one unbinds the others (null unbinds).
    Result SetCubeTexture(std::uint32_t sampler, CubeTexture* texture);
    Result SetVolumeTexture(std::uint32_t sampler, VolumeTexture* texture);
    Result SetStreamSource(std::uint32_t stream, Buffer* buffer, std::uint32_t offset, std::uint32_t stride);
    Result SetStreamSourceFreq(std::uint32_t stream, std::uint32_t divider);
    Result SetIndices(Buffer* buffer);
    Result SetVertexShader(Shader* shader);
    Result SetPixelShader(Shader* shader);
    Result SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count4);
    Result SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count4);
    // Boolean registers 0 .. 15; each nonzero value is true.
    Result SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    Result SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    // Integer registers 0 .. 15 of four values each (count4 registers from start).
    Result SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count4);
    Result SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count4);
    Result SetTransform(std::uint32_t which, const float matrix[16]);
    Result SetVertexFormat(std::uint32_t format);  // a flexible vertex format or declaration id
    Result SetVertexDeclaration(VertexDeclaration* declaration);

    // ---- Draws (recorded, not rasterised) ----
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t minIndex,
                                std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount);
    // The vertices are copied into the journal.
    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                           std::uint32_t stride);
    // Indices of the format's size (16 or 32 bits) into vertices from minIndex to
    // minIndex + vertexCount - 1; both are copied into the journal.
    Result DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                  std::uint32_t primitiveCount, const void* indices, bool indices32,
                                  const void* vertices, std::uint32_t stride);

private:
    friend Result createDevice(bool, const PresentParameters&, Device**, std::uint32_t);
    friend class Resource;
    friend class Surface;
    friend class Query;
    friend struct DeviceAccess;
    Device(bool ex, const PresentParameters& parameters);
    ~Device() override;
    struct State;
    bool ex_;
    std::uint32_t behaviour_ = 0;
    PresentParameters parameters_;
    State* state_;
};

// Shader code: our own framing of shader-model-3 blobs (ShaderBlob.txt beside the reader).
struct ShaderConstant {
    char name[64];              // without a leading '$'; cut to 63 bytes
    std::uint32_t registerSet;  // 0 bool, 1 int4, 2 float4, 3 sampler
    std::uint32_t registerIndex;
    std::uint32_t registerCount;
    std::uint32_t elements;  // 1 for a single value, n for an array
};
// Reads the constant table of a blob into out (at most capacity entries) and gives the
// count; -1 when the bytes are not a whole, well-formed blob.
std::int32_t readShaderConstants(const void* code, std::uint32_t size, ShaderConstant* out, std::uint32_t capacity);
// The blob's kind: true for a pixel shader. False for anything not a blob.
bool isPixelShaderBlob(const void* code, std::uint32_t size);
// The payload words of a whole blob (SPIR-V for compiled ones); false for anything not a blob.
bool shaderBlobPayload(const void* code, std::uint32_t size, std::vector<std::uint32_t>* words);
// Writes a blob with the given constants (names as given) around a payload of words.
std::vector<std::uint8_t> writeShaderBlob(bool pixel, const std::vector<ShaderConstant>& constants,
                                          const std::vector<std::uint32_t>& payload);

// HLSL compilation into blobs (ShaderCompile.cpp). Macros are {name, value} pairs ended by
// {null, null}; a null value is empty.
struct ShaderMacro {
    const char* name;
    const char* value;
};
enum class IncludeType : std::uint32_t { Local, System };  // "name" and <name>
// Hands included files to the compiler. Open gives 0 and the file's bytes (kept until the
// matching Close) or any other value when the file is not found; parentData is the text
// of the including file (null for the main source).
class ShaderInclude {
public:
    virtual std::int32_t Open(IncludeType type, const char* fileName, const void* parentData, const void** data,
                              std::uint32_t* bytes) = 0;
    virtual std::int32_t Close(const void* data) = 0;

protected:
    ~ShaderInclude() = default;
};
// Compiles the source for the entry point and profile ("vs_..." vertex, "ps_..." pixel):
// the macros become #define lines in front of the source, includes go to include (none
// when null), and the program is checked by an HLSL front end in DX9-compatible mode. The
// blob holds the constants the program uses, in shader-model-3 registers (each constant
// from a register of its own, a matrix one per column, an array its declared length,
// explicit register(cN)/register(sN) kept), and SPIR-V as its payload. False with the
// compiler's error text in errors otherwise. Thread-safe.
bool compileShader(const char* source, std::uint32_t length, const ShaderMacro* macros, ShaderInclude* include,
                   const char* entryPoint, const char* profile, std::vector<std::uint8_t>* code,
                   std::string* errors);

// Loads width x height pixels of the source (rows sourcePitch bytes apart; rows of blocks
// for compressed formats) into the top left of the surface, converting the format; DXT
// sources are decoded. A compressed surface only takes its own format. Any surface, any
// pool (this is how pixels reach levels that cannot be locked). InvalidCall for depth
// formats, a region larger than the surface or a pitch shorter than a row.
Result loadSurfaceFromMemory(Surface* destination, const void* source, Format sourceFormat, std::uint32_t sourcePitch,
                             std::uint32_t width, std::uint32_t height);

// The same into one level of a volume: depth slices of width x height, slicePitch apart.
Result loadVolumeFromMemory(VolumeTexture* destination, std::uint32_t level, const void* source, Format sourceFormat,
                            std::uint32_t rowPitch, std::uint32_t slicePitch, std::uint32_t width,
                            std::uint32_t height, std::uint32_t depth);

// Vertices of a primitive count.
std::uint32_t vertexCount(PrimitiveType type, std::uint32_t primitiveCount);

}  // namespace plat::gpu
