// Private to platform/gpu: the process-wide probe state, pixel codecs and the journal.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

namespace plat::gpu::detail {

// One lock for the device, its resources and the probe (the device is "multithreaded").
std::recursive_mutex& lock();

// The recent entries as a ring of blocks of slots: once full, an entry takes the oldest slot
// in place, so a long run allocates no deque nodes; in blocks, so a journal near its limit
// never needs one block of megabytes of the game's heap.
class Journal {
public:
    static constexpr std::size_t kLimit = 16384, kBlock = 256;
    void push(testing::Entry&& entry);
    void clear();
    std::size_t size() const { return count_; }
    // The entries, oldest first.
    std::vector<testing::Entry> copy() const;

private:
    testing::Entry& slot(std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const testing::Entry& slot(std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::vector<std::unique_ptr<testing::Entry[]>> blocks_;
    std::size_t first_ = 0, count_ = 0;  // the oldest entry's slot, and the entries kept
};

struct Probe {
    bool lost = false;
    bool resetAllowed = false;
    int failResets = 0;
    int failCreates = 0;
    std::uint32_t queryLatency = 0;
    bool composition = false;
    bool compositionAvailable = true;
    bool exAvailable = true;
    std::uint32_t compositionQueries = 0;
    std::uint32_t modeWidth = 1920, modeHeight = 1080;
    Device* device = nullptr;
    std::uint32_t defaultPoolCount = 0;
    std::uint32_t liveResources = 0;
    std::uint32_t pitchPadding = 0;
    bool failDisplayMode = false, failCaps = false;
    Result queryAnswer = Result::Ok;
    std::uint64_t timestampFrequency = 0;  // 0: the performance-counter frequency
    bool noTimestampFrequency = false;
    std::vector<std::uint64_t> timestamps;  // next completed timestamp values
    std::uint32_t profilingOptions = 0;
    std::uint32_t frameLatency = 0;
    Journal journal;
    Backend backendSetting = Backend::Automatic;
    bool vulkan = false;  // the live device performs on Vulkan
    std::string pipelineCacheFile;  // what the next Vulkan device starts from and keeps (empty: none)
    std::string frameFolder;  // presented frames are written here as pictures (empty: none)
    std::uint32_t frameEvery = 1;
    bool frameWriteFailed = false;
    testing::PresentObserver presentObserver = nullptr;
    void* presentObserverUser = nullptr;
};
Probe& probe();  // call under lock()

// True (and counts down) when an injected creation failure is due.
bool takeCreateFailure();
void record(testing::Entry entry);

// Pixel codecs for the uncompressed formats; depth formats hold {float depth, u32 stencil}
// in memory whatever their nominal size.
std::uint32_t storedBytesPerPixel(Format format);
Color decodePixel(Format format, const std::uint8_t* p);
void encodePixel(Format format, const Color& c, std::uint8_t* p);
float halfToFloat(std::uint16_t h);
std::uint16_t floatToHalf(float f);

// Takes the back buffer as the present's picture when frame capture asks for it; the picture
// is written on a thread of its own (Image.cpp).
void captureFrame(const Surface* backBuffer, std::uint64_t present);
// A picture to write: rows of width pixels of the format, packed (rowPitch bytes each). The
// rows come from the C heap, like the surfaces' pixels: a few frames are megabytes that no
// budget of the program's allocation spaces plans for.
struct FramePicture {
    std::string path;
    std::uint32_t width = 0, height = 0;
    Format format = Format::Unknown;
    std::unique_ptr<std::uint8_t, void (*)(void*)> rows{nullptr, &std::free};
    // Room for the rows (false when the C heap has none).
    bool make() {
        rows.reset(static_cast<std::uint8_t*>(std::malloc(std::size_t(rowPitch(format, width)) * height + 1)));
        return rows != nullptr;
    }
};
void writeLater(FramePicture&& picture);
// Returns once every picture handed over so far is written (never call under lock()).
void finishPictures();

// ---- The Vulkan backend (VulkanDevice.cpp); every call under lock() ----
// Starts the backend for a new device; false (and why in *why) when there is no usable
// Vulkan device.
bool vulkanStart(std::string* why);
// Waits for the device and lets every object of the backend go (mirrors stay with surfaces
// and must be gone by then).
void vulkanStop();
// Sends what is recorded and waits for every frame in flight.
void vulkanFinish();
// A frame was presented (the pipeline cache is written once the frames make no new pipelines).
void vulkanFramePresented();
// Writes the pipeline cache file now.
void vulkanKeepPipelineCache();
// Brings the host pixels up to date before the host reads them; write: the host is about to
// change them, so the device's copy is stale afterwards.
void hostAccess(const Surface* surface, bool write);
// Lets the surface's device image go (the surface is ending).
void dropMirror(Surface* surface);
// Clears the rectangles (already inside every target) of the bound targets and depth on the
// device; false when one of them cannot live on the device (the host does the clear then).
bool vulkanClear(Surface* const* targets, std::uint32_t targetCount, Surface* depth, const Rect* rects,
                 std::uint32_t rectCount, std::uint32_t flags, const Color& color, float z, std::uint32_t stencil);
// The picture of the surface is copied out on the device with the frame's commands and written
// once they are done, without waiting for them; false when the host's pixels are the ones to take.
bool vulkanCapture(const Surface* surface, const std::string& path);
// Where a picture of width x height stands in an area of areaWidth x areaHeight when it keeps
// its aspect: centred, as large as the area lets it (the rest of the area is bars).
struct PictureFit {
    std::uint32_t x, y, width, height;
};
PictureFit fitPicture(std::uint32_t width, std::uint32_t height, std::uint32_t areaWidth,
                      std::uint32_t areaHeight);
// The frame is presented: its commands go to the device without waiting, and the back buffer
// to the window's swap chain where the window has one. False when the window is to be shown
// through the present hook instead.
bool vulkanPresent(Surface* backBuffer, std::int64_t window);

// What a draw reads of the device's state (borrowed for the call).
struct DrawState {
    Surface* const* targets;  // kRenderTargetCount of them
    Surface* depth;
    Viewport viewport;
    Rect scissor;
    const std::uint32_t* renderStates;
    Texture* const* textures;
    CubeTexture* const* cubes;  // kSamplerCount each; at most one kind set per sampler
    VolumeTexture* const* volumes;
    const std::uint32_t (*samplerStates)[kSamplerStateCount];
    Buffer* const* streams;
    const std::uint32_t* streamOffsets;
    const std::uint32_t* streamStrides;
    Buffer* indices;
    Shader* vertexShader;
    Shader* pixelShader;
    const VertexElement* elements;
    std::uint32_t elementCount;
    const float* vertexConstants;  // 256 registers of 4 floats
    const float* pixelConstants;   // 224 registers
    const std::int32_t* vertexBools;  // 16 each
    const std::int32_t* pixelBools;
    const std::int32_t* vertexInts;  // 16 registers of 4 each
    const std::int32_t* pixelInts;
    // Draws without programs: world, view and projection (Direct3D's row-vector matrices).
    const float (*transforms)[16];  // kTransformCount of them
};
// The transforms the built-in programs read, by their slot in DrawState::transforms.
constexpr std::uint32_t kTransformWorld = 0, kTransformView = 1, kTransformProjection = 2, kTransformCount = 3;
struct DrawCall {
    PrimitiveType type;
    std::uint32_t primitiveCount;
    bool indexed = false;
    std::int32_t baseVertex = 0;
    std::uint32_t startVertex = 0, startIndex = 0;
    // Draws from the caller's memory: stream 0 and the indices come from here instead.
    const std::uint8_t* userVertices = nullptr;
    std::uint32_t userStride = 0, userVertexBytes = 0;
    const std::uint8_t* userIndices = nullptr;
    bool userIndex32 = false;
};
// Performs the draw on the device; a draw it cannot perform is skipped with one report
// naming the resource.
void vulkanDraw(const DrawState& state, const DrawCall& call);
// The words of a pixel program's module with Direct3D's alpha test (function 1 never .. 7
// greater-equal) applied to the colour output variable; the reference and the reference + 1
// are specialization constants 0 and 1 (floats 0..255 and 1..256). False (and why) for a
// module the test cannot be put into (VulkanAlphaTest.cpp).
bool alphaTestModule(const std::vector<std::uint32_t>& words, std::uint32_t colourOutput, std::uint32_t function,
                     std::vector<std::uint32_t>* out, std::string* why);
// A GLSL program of the backend's own (its copies and fills) as SPIR-V; false with the
// compiler's text in errors (ShaderCompile.cpp).
bool compileGlsl(bool pixel, const char* source, std::vector<std::uint32_t>* words, std::string* errors);
// Rectangle copies and fills recorded on the device, in order with the draws; false when a
// surface cannot live on the device or the copy is one the device path does not take (the
// host does it then). The arguments are checked and the rectangles inside their surfaces.
bool vulkanStretch(Surface* source, const Rect& sourceRect, Surface* destination, const Rect& destinationRect,
                   bool linear);
bool vulkanFill(Surface* surface, const Rect& rect, const Color& color);
// The program made from the shader goes with it; so the image of a texture.
void dropProgram(const Shader* shader);
void dropTexture(const void* texture);  // a 2-D, cube or volume texture

}  // namespace plat::gpu::detail
