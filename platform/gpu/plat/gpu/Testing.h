// The graphics probe: injects device loss, creation and reset failures, query latency, the
// desktop compositor and the Ex device's presence, and exposes the journal of every state
// set and draw of the device. Thread-safe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <plat/gpu/Gpu.h>

namespace plat::gpu::testing {

// Clears every injection and the journal; composition off, Ex device available, no latency.
// Does not destroy a live device.
void reset();

// The live device or null (borrowed).
Device* currentDevice();
// Default-pool resources alive besides the back buffer (what blocks a plain device's Reset).
std::uint32_t defaultPoolResourceCount();

// The device is lost: Present and query polls report DeviceLost; TestCooperativeLevel says
// DeviceLost until allowReset, then DeviceNotReset until a Reset succeeds.
void loseDevice();
void allowReset();
void failResets(int count);   // the next count Resets fail (the device stays lost)
void failCreates(int count);  // the next count resource or device creations fail
// Queries complete only after polls GetData calls (0: at the first one).
void setQueryLatency(std::uint32_t polls);
// Composition on or off; available false makes queryComposition answer NotAvailable.
void setComposition(bool enabled, bool available = true);
void setExDeviceAvailable(bool available);
void setDisplayMode(std::uint32_t width, std::uint32_t height);
// Surfaces made from now on pad each row by this many bytes (0: tight rows), as drivers do.
void setPitchPadding(std::uint32_t bytes);
// getAdapterDisplayMode and getDeviceCaps fail while set.
void failAdapterQueries(bool displayMode, bool caps);
// Every poll of an issued query answers this instead (Ok: no override); DeviceLost and
// InvalidCall are what a driver may say.
void setQueryAnswer(Result answer);
// Timestamp queries: the frequency (0: the frequency query cannot be made) and values that
// the next completed timestamps take in order (then the performance counter).
void setTimestampFrequency(std::uint64_t frequency);
void queueTimestamps(const std::vector<std::uint64_t>& values);
// The last setProfilingOptions value and the Ex device's maximum frame latency.
std::uint32_t profilingOptions();
std::uint32_t frameLatency();
// Resources alive (the back buffer and the device excluded): 0 after a clean shutdown.
std::uint32_t liveResources();
std::uint32_t compositionQueries();  // queryComposition calls so far

enum class Op : std::uint8_t {
    SetRenderState,
    SetSamplerState,
    SetTexture,
    SetRenderTarget,
    SetDepthStencil,
    SetViewport,
    SetScissorRect,
    SetStreamSource,
    SetStreamSourceFreq,
    SetIndices,
    SetVertexShader,
    SetPixelShader,
    SetVertexShaderConstant,
    SetPixelShaderConstant,
    SetTransform,
    SetVertexFormat,
    SetVertexDeclaration,
    BeginScene,
    EndScene,
    Clear,
    ColorFill,
    StretchRect,
    Draw,
    DrawIndexed,
    DrawUser,
    DrawIndexedUser,  // index the minimum index, object2 unused; indices in `indices`
    Present,
    Reset,
    LoadSurface,  // object2 the surface, value the source format, rect the region
    QueryIssue,   // object the query
    QueryDone,    // object the query: a poll answered complete
    Destroy,      // object the resource whose last reference went
    SetVertexShaderConstantBool,  // index the first register; floats 1.0 (true) or 0.0 each
    SetPixelShaderConstantBool,   // as SetVertexShaderConstantBool
    SetVertexShaderConstantInt,   // index the first register; the values as floats, four a register
    SetPixelShaderConstantInt,    // as SetVertexShaderConstantInt
};

struct Entry {
    Op op;
    std::uint32_t index = 0;       // state number, sampler, stream, target or first register
    std::uint32_t type = 0;        // sampler state type; primitive type of draws; clear flags;
                                   // SetTexture: 0 a 2-D texture, 1 a volume, 2 a cube
    std::uint32_t value = 0;       // state value; primitive count; filter of StretchRect;
                                   // presents: 1 through the swap chain, 2 also do-not-wait
    const void* object = nullptr;  // texture, surface, buffer or shader set (source of copies)
    const void* object2 = nullptr;  // destination of copies and fills
    Rect rect{};                   // scissor, fill or destination rectangle
    Rect sourceRect{};             // source rectangle of presents and copies
    bool hasRects = false;         // presents: rect and sourceRect were given
    Viewport viewport{};
    Color color{};
    std::vector<float> floats;          // constants, transforms
    std::vector<std::uint8_t> vertices;  // DrawUser and DrawIndexedUser vertex bytes
    std::vector<std::uint8_t> indices;   // DrawIndexedUser index bytes
    std::uint32_t stride = 0;
};

// Writes the surface's pixels as an 8-bit RGBA PNG file so a developer can look at a frame.
// False for depth or block formats, or when the file cannot be written.
bool writeSurfacePng(const Surface* surface, const char* path);

// Draws the performing device skipped so far (each with its one report), and the last report
// ("" before any): how a test tells a skipped draw from one that drew nothing.
std::uint32_t skippedDraws();
std::string lastSkippedDraw();

std::vector<Entry> journal();
void clearJournal();

// Called on the presenting thread as every Present returns (null: none), outside the device's
// lock: how a benchmark times the frames of a program that runs inside it.
using PresentObserver = void (*)(void* user);
void setPresentObserver(PresentObserver observer, void* user);

}  // namespace plat::gpu::testing
