// The game's frame on the Vulkan device: the program runs inside this benchmark (headless, its
// own runtime and home folders, the demo data beside the build) and walks the road a player
// does: from the hub through the logo to the title, whose menu starts a new game (New game,
// the difficulty, yes to its question) in zone 100's field. Two scenes, each in a process of
// its own: the field once it is idle, and the demo battle, which the heroine enters by walking
// (D held) into the wisp beside her start (that road jumps from the hub straight into the field).
// A third scene, battle4, is the same walk into the demo's battle of four wisps: the bench
// weights that scene (which the field's table never chooses) in the loaded table first. In both
// battles the heroine is kept alive (the debug invincibility) so that the fight lasts the timed
// frames: the wisps bite back.
// Once the scene is reached and a warm-up has passed, N frames are timed at the return of each
// Present: frames per second and the main thread's CPU time a frame. Then the device journal of
// the last frame (every call the game made of the device, with its arguments) is replayed
// through the same live device, R times over: what that frame costs the device alone. Printed:
// the figures, and the game's frame time over the replayed frame's (aims in bench/README.md).
//
//   bench_frame [--scene field|battle|battle4] [--warmup W] [--frames N] [--replays R] [--per-op]
//               [--leave-out TEXT] [--no-blank]
//
// --per-op then replays the frame R times more, waiting for the device after each clear, fill,
// copy, draw and present, and prints what each kind of call costs a frame (a draw named by its
// viewport and its pixel program's constants): where the frame goes, call by call. Waiting
// after each call adds its own cost and leaves nothing to overlap, so the sum exceeds the frame.
// --leave-out TEXT: the replays leave out the clears, fills, copies and draws whose row (as
// --per-op names them) holds TEXT, so the replayed frame's change is what those calls cost with
// the rest of the frame overlapping them. --no-blank: the replayed presents do not wait for the
// blank, so a replayed frame shorter than the refresh period shows as such.
//
// Without --scene the three scenes run, one after the other. lavapipe's threads are LP_NUM_THREADS
// (scripts/bench sets 8); the back buffer is the game's default window size, 1280 x 720.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/FrameworkWindow.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/input/Testing.h>
#include <plat/os/Process.h>
#include <plat/window/Window.h>
#include <util/lib_sys/DebugOptions.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/GameMain/startup/WinMain.h>

#include "../common/Figure.h"
#include "../common/GameRun.h"

namespace {

namespace gpu = plat::gpu;
using gpu::testing::Entry;
using gpu::testing::Op;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// The most memory the process has held resident so far, in kilobytes.
long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The road's marks in the debug print, and confirm's scan code.
constexpr const char* kTitle = "main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n";
constexpr const char* kField = "[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n";
constexpr const char* kEncounter = "[ZoneState] zone state change [STATE_FIELD_IDLE] -> [STATE_ENCOUNT]\n";
constexpr const char* kBattle = "[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n";
constexpr const char* kBattleOver = "[STATE_BATTLE_IDLE] -> ";
constexpr std::uint32_t kReturn = 0x1C, kUp = 0xC8, kD = 0x20;
// The title menu's own lines: its input, its pages, its question and the answer.
constexpr const char* kMenuTakesInput = "[GUI] title menu: takes input\n";
constexpr const char* kDifficultyPage = "[GUI] title menu: page 2\n";
constexpr const char* kQuestion = "[GUI] title menu: asks #TitleConfirm\n";
constexpr const char* kAnsweredNo = "[GUI] title menu: answered 1\n";
// Seconds the road may take before the scene is reached (a start that never gets there fails).
constexpr double kRoadLimit = 300;
// Frames the field is given to settle before she walks toward the wisp.
constexpr std::uint32_t kFieldSettle = 30;

struct Bench {
    std::uint32_t warmup = 150, frames = 300, replays = 100;
    std::uint32_t presents = 0;
    bool battle = false;
    bool fourWisps = false;  // battle4
    // The road: 0 to the title, 1 a new game asked at the title menu, 2 to the field, then for
    // the battle 3 settling in the field, 4 walking into the wisp, 5 to the battle; kInScene in
    // the scene since sceneAt.
    static constexpr int kInScene = 6;
    int road = 0;
    std::uint32_t markAt = 0, sceneAt = 0;
    // At the title: the step of the new game's road (0 new game, 1 its difficulty, 2 the
    // question's Up, 3 its yes), the key held and the frames it is held, where in the print
    // the step looks from, and when the last press was made.
    int titleStep = 0;
    std::uint32_t heldKey = 0, heldUntil = 0, pressedAt = 0;
    std::size_t titleFrom = 0;
    plat::os::testing::DebugOutputCapture* log = nullptr;
    double started = 0;
    double wall0 = 0, cpu0 = 0;
    bool replaying = false, done = false, perOp = false, noBlank = false;
    const char* leaveOut = nullptr;
    // The timed frames' presents, and how many came more than one refresh period late.
    double lastPresent = 0;
    std::uint32_t missed = 0;
    std::string folder;
};
Bench gBench;

// The last whole frame of the journal: the entries after the Present before the last one, up to
// and with the last one.
std::vector<Entry> lastFrame() {
    const std::vector<Entry> all = gpu::testing::journal();
    std::vector<std::size_t> presents;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].op == Op::Present) presents.push_back(i);
    if (presents.size() < 2) return {};
    const std::size_t from = presents[presents.size() - 2] + 1, to = presents.back();
    return std::vector<Entry>(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(to) + 1);
}

std::vector<std::int32_t> integers(const std::vector<float>& values) {
    std::vector<std::int32_t> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = std::int32_t(values[i]);
    return out;
}

// What one kind of call cost over the per-call replays: milliseconds and calls.
struct OpCost {
    double ms = 0;
    std::uint32_t calls = 0;
};
using OpCosts = std::map<std::string, OpCost>;

std::string formatName(gpu::Format f) { return gpu::formatInfo(f).name; }

// A pixel program by the names of its constants (the renderer's and the GUI's programs have
// few in common); its address when it has none.
std::string programName(const void* shader) {
    if (!shader) return "no pixel program";
    const auto* s = static_cast<const gpu::Shader*>(shader);
    gpu::ShaderConstant constants[16];
    const std::int32_t n = gpu::readShaderConstants(s->GetCode(), s->GetCodeSize(), constants, 16);
    std::string names;
    for (std::int32_t i = 0; i < n && names.size() < 80; ++i) names += (names.empty() ? "" : " ") + std::string(constants[i].name);
    if (!names.empty()) return names;
    char address[32];
    std::snprintf(address, sizeof address, "program %p", shader);
    return address;
}

// The row a call's cost goes to; empty for calls that give the device no work.
std::string opRow(const Entry& e, const gpu::Viewport& viewport, const void* pixelShader) {
    char text[256];
    switch (e.op) {
        case Op::Clear:
            std::snprintf(text, sizeof text, "clear %ux%u (flags %u)", viewport.width, viewport.height, e.type);
            return text;
        case Op::ColorFill: {
            const auto* s = static_cast<const gpu::Surface*>(e.object2);
            std::snprintf(text, sizeof text, "fill of %ux%u %s", s->GetDesc().width, s->GetDesc().height,
                          formatName(s->GetDesc().format).c_str());
            return text;
        }
        case Op::StretchRect: {
            const auto* a = static_cast<const gpu::Surface*>(e.object);
            const auto* b = static_cast<const gpu::Surface*>(e.object2);
            std::snprintf(text, sizeof text, "copy %ux%u %s to %dx%d of %ux%u %s (filter %u)", a->GetDesc().width,
                          a->GetDesc().height, formatName(a->GetDesc().format).c_str(), e.rect.right - e.rect.left,
                          e.rect.bottom - e.rect.top, b->GetDesc().width, b->GetDesc().height,
                          formatName(b->GetDesc().format).c_str(), e.value);
            return text;
        }
        case Op::Draw:
        case Op::DrawIndexed:
        case Op::DrawUser:
        case Op::DrawIndexedUser:
            std::snprintf(text, sizeof text, "draws at %ux%u: %s", viewport.width, viewport.height,
                          programName(pixelShader).c_str());
            return text;
        case Op::Present: return "present (with its wait for the blank)";
        default: return {};
    }
}

// Makes the journalled calls again; entries naming an object that went during the frame are
// left out. Draws counted into *draws. With costs, the device's work is waited for after each
// call that gives it some, and the time goes to the call's row.
void replay(gpu::Device* d, const std::vector<Entry>& frame, std::uint32_t* draws, OpCosts* costs = nullptr) {
    std::set<const void*> gone;
    for (const Entry& e : frame)
        if (e.op == Op::Destroy) gone.insert(e.object);
    *draws = 0;
    const void* pixelShader = nullptr;
    gpu::Viewport viewport{};
    if (costs) gpu::vulkan::finishWork();
    double from = wallSeconds();
    for (const Entry& e : frame) {
        if ((e.object && gone.count(e.object)) || (e.object2 && gone.count(e.object2))) continue;
        if (e.op == Op::SetPixelShader) pixelShader = e.object;
        if (e.op == Op::SetViewport) viewport = e.viewport;
        auto* surface = static_cast<gpu::Surface*>(const_cast<void*>(e.object));
        auto* surface2 = static_cast<gpu::Surface*>(const_cast<void*>(e.object2));
        auto* buffer = static_cast<gpu::Buffer*>(const_cast<void*>(e.object));
        auto* shader = static_cast<gpu::Shader*>(const_cast<void*>(e.object));
        const auto type = static_cast<gpu::PrimitiveType>(e.type);
        if (gBench.leaveOut && e.op != Op::Present) {
            const std::string row = opRow(e, viewport, pixelShader);
            if (!row.empty() && row.find(gBench.leaveOut) != std::string::npos) continue;
        }
        switch (e.op) {
            case Op::SetRenderState: d->SetRenderState(e.index, e.value); break;
            case Op::SetSamplerState: d->SetSamplerState(e.index, e.type, e.value); break;
            case Op::SetTexture:
                if (e.type == 1)
                    d->SetVolumeTexture(e.index, static_cast<gpu::VolumeTexture*>(const_cast<void*>(e.object)));
                else if (e.type == 2)
                    d->SetCubeTexture(e.index, static_cast<gpu::CubeTexture*>(const_cast<void*>(e.object)));
                else
                    d->SetTexture(e.index, static_cast<gpu::Texture*>(const_cast<void*>(e.object)));
                break;
            case Op::SetRenderTarget: d->SetRenderTarget(e.index, surface); break;
            case Op::SetDepthStencil: d->SetDepthStencilSurface(surface); break;
            case Op::SetViewport: d->SetViewport(e.viewport); break;
            case Op::SetScissorRect: d->SetScissorRect(e.rect); break;
            case Op::SetStreamSource: d->SetStreamSource(e.index, buffer, e.value, e.stride); break;
            case Op::SetStreamSourceFreq: d->SetStreamSourceFreq(e.index, e.value); break;
            case Op::SetIndices: d->SetIndices(buffer); break;
            case Op::SetVertexShader: d->SetVertexShader(shader); break;
            case Op::SetPixelShader: d->SetPixelShader(shader); break;
            case Op::SetVertexShaderConstant:
                d->SetVertexShaderConstantF(e.index, e.floats.data(), std::uint32_t(e.floats.size() / 4));
                break;
            case Op::SetPixelShaderConstant:
                d->SetPixelShaderConstantF(e.index, e.floats.data(), std::uint32_t(e.floats.size() / 4));
                break;
            case Op::SetVertexShaderConstantBool: {
                const auto v = integers(e.floats);
                d->SetVertexShaderConstantB(e.index, v.data(), std::uint32_t(v.size()));
                break;
            }
            case Op::SetPixelShaderConstantBool: {
                const auto v = integers(e.floats);
                d->SetPixelShaderConstantB(e.index, v.data(), std::uint32_t(v.size()));
                break;
            }
            case Op::SetVertexShaderConstantInt: {
                const auto v = integers(e.floats);
                d->SetVertexShaderConstantI(e.index, v.data(), std::uint32_t(v.size() / 4));
                break;
            }
            case Op::SetPixelShaderConstantInt: {
                const auto v = integers(e.floats);
                d->SetPixelShaderConstantI(e.index, v.data(), std::uint32_t(v.size() / 4));
                break;
            }
            case Op::SetTransform:
                if (e.floats.size() == 16) d->SetTransform(e.index, e.floats.data());
                break;
            case Op::SetVertexFormat: d->SetVertexFormat(e.value); break;
            case Op::SetVertexDeclaration:
                d->SetVertexDeclaration(static_cast<gpu::VertexDeclaration*>(const_cast<void*>(e.object)));
                break;
            case Op::BeginScene: d->BeginScene(); break;
            case Op::EndScene: d->EndScene(); break;
            case Op::Clear: d->Clear(0, nullptr, e.type, e.color, e.floats.empty() ? 1.0f : e.floats[0], e.value); break;
            case Op::ColorFill: d->ColorFill(surface2, &e.rect, e.color); break;
            case Op::StretchRect:
                d->StretchRect(surface, &e.sourceRect, surface2, &e.rect, static_cast<gpu::TextureFilter>(e.value));
                break;
            case Op::Draw:
                d->DrawPrimitive(type, e.index, e.value);
                ++*draws;
                break;
            case Op::DrawIndexed:
                d->DrawIndexedPrimitive(type, std::int32_t(e.stride), 0, 0, e.index, e.value);
                ++*draws;
                break;
            case Op::DrawUser:
                if (e.stride) d->DrawPrimitiveUP(type, e.value, e.vertices.data(), e.stride);
                ++*draws;
                break;
            case Op::DrawIndexedUser: {
                const std::uint32_t count = gpu::vertexCount(type, e.value);
                const bool index32 = count && e.indices.size() == std::size_t(count) * 4;
                const std::uint32_t vertices = e.stride ? std::uint32_t(e.vertices.size() / e.stride) : 0;
                if (vertices > e.index)
                    d->DrawIndexedPrimitiveUP(type, e.index, vertices - e.index, e.value, e.indices.data(), index32,
                                              e.vertices.data(), e.stride);
                ++*draws;
                break;
            }
            case Op::Present: d->Present(nullptr, nullptr, false, gBench.noBlank); break;
            default: break;  // resets, loads, queries and releases are not the frame's drawing
        }
        if (!costs) continue;
        const std::string row = opRow(e, viewport, pixelShader);
        if (row.empty()) continue;
        gpu::vulkan::finishWork();
        const double now = wallSeconds();
        OpCost& c = (*costs)[row];
        c.ms += (now - from) * 1e3;
        ++c.calls;
        from = now;
    }
}

void finish(int status) {
    std::error_code ignored;
    if (!gBench.folder.empty()) std::filesystem::remove_all(gBench.folder, ignored);
    std::fflush(stdout);
    plat::os::exitImmediately(status);
}

// Presses a key for ten frames, as a player does.
void press(Bench& b, std::uint32_t key) {
    bench::TakeGameFocus();
    plat::input::testing::setKey(key, true);
    b.heldKey = key;
    b.heldUntil = b.presents + 10;
    b.pressedAt = b.presents;
}

// A new game at the title menu as a player starts one: New game, the first difficulty, then Up
// to the question's yes (its cursor starts on no) and confirm. Each press waits for the line
// of the menu that takes it; a press the menu lost (it came while a page opened) is made again
// after 90 frames, a no goes back to the difficulty, and a menu that timed out and opened again
// starts the road over. Runs every frame while at the title.
void stepTitleRoad(Bench& b, const std::string& text) {
    if (b.heldKey != 0) {
        if (b.presents < b.heldUntil) return;
        plat::input::testing::setKey(b.heldKey, false);
        b.heldKey = 0;
    }
    const auto seen = [&](const char* line) {
        const std::size_t at = text.find(line, b.titleFrom);
        if (at == std::string::npos) return false;
        b.titleFrom = at + std::strlen(line);
        return true;
    };
    const bool again = b.presents >= b.pressedAt + 90;
    // A step whose wait starts now, and a press once the step has waited long enough.
    const auto go = [&](int step) {
        b.titleStep = step;
        b.pressedAt = b.presents;
    };
    const auto pressAfter = [&](std::uint32_t frames, std::uint32_t key, int next) {
        if (b.presents >= b.pressedAt + frames) press(b, key), b.titleStep = next;
    };
    switch (b.titleStep) {
    case 0:
        if (seen(kMenuTakesInput) || (b.pressedAt != 0 && again)) press(b, kReturn), b.titleStep = 1;
        break;
    case 1:  // the page opens before it takes its press
        if (seen(kDifficultyPage)) go(2);
        else if (again) b.titleStep = 0;
        break;
    case 2: pressAfter(30, kReturn, 3); break;
    case 3:
        if (seen(kQuestion)) go(4);
        else if (again) b.titleStep = 2;
        break;
    case 4: pressAfter(30, kUp, 5); break;
    case 5: pressAfter(20, kReturn, 6); break;
    case 6:
        if (seen(kAnsweredNo)) go(2);
        else if (seen(kMenuTakesInput)) b.titleStep = 0;
        else if (again && text.find(kField) == std::string::npos) go(5);  // the confirm was lost
        break;
    }
}

const char* sceneName(const Bench& b) { return !b.battle ? "field" : b.fourWisps ? "battle4" : "battle"; }

// The demo field's battle-scene table chooses the four wisps of slot 2 alone: its slots'
// weights (bytes 104-115 of the loaded row, signed) become 0, 0, 1. False without the table,
// its row or a four-wisp scene in that slot.
bool weightFourWisps() {
    constexpr std::uint32_t kRowBytes = 132, kWeightByte = 104, kSlot = 2, kScene = 3;
    vireo::ds::DatasheetManager* sheets = vireo::ds::DatasheetManager::instance();
    const vireo::ds::Datasheet* tables = sheets != nullptr ? sheets->find(FixedName::fromText("r_btstab")) : nullptr;
    if (tables == nullptr || !tables->hasBody()) return false;
    std::uint32_t size = 0;
    const std::uint8_t* row = tables->body().findRow(FixedName::fromText("bt_demo"), &size);
    if (row == nullptr || size < kRowBytes || vireo::ds::readRecordWord(row, kSlot) != kScene) return false;
    auto* weights = const_cast<std::uint8_t*>(row) + kWeightByte;
    for (std::uint32_t i = 0; i < 12; ++i) weights[i] = i == kSlot ? 1 : 0;
    return true;
}

void observe(void*) {
    Bench& b = gBench;
    if (b.replaying || b.done) return;
    ++b.presents;
    if (b.road < Bench::kInScene) {
        if (wallSeconds() - b.started > kRoadLimit) {
            std::printf("bench_frame: the %s was not reached in %.0f s; the debug print:\n%s\n", sceneName(b),
                        kRoadLimit, b.log->Text().c_str());
            finish(1);
        }
        if (b.road == 3) {
            if (b.presents == b.markAt + kFieldSettle) {
                if (b.fourWisps && !weightFourWisps()) {
                    std::printf("bench_frame: the demo's battle-scene table has no four-wisp slot\n");
                    finish(1);
                }
                // The wisps bite back: left alone she would fall before the frames are timed
                // (set once the program has set its debug words up).
                vireo::setDebugOptionBits(vireo::kDebugBattleWord, vireo::kDebugMutekiPcSwitch, true);
                bench::TakeGameFocus();
                plat::input::testing::setKey(kD, true);
                b.road = 4;
            }
            return;
        }
        // The print is looked at every few frames: it grows long on the road.
        if (b.presents % 8 != 0 && b.road != 1) return;
        const std::string text = b.log->Text();
        if (b.road == 0 && text.find(kTitle) != std::string::npos) {
            b.road = 1;
            b.markAt = b.presents;
        } else if (b.road == 1) {
            stepTitleRoad(b, text);
            if (text.find(kField) != std::string::npos) b.road = 2;
        }
        if (b.road == 2 && text.find(kField) != std::string::npos) {
            b.road = b.battle ? 3 : Bench::kInScene;
            b.markAt = b.sceneAt = b.presents;
            b.log->Clear();
        } else if (b.road == 4 && text.find(kEncounter) != std::string::npos) {
            plat::input::testing::setKey(kD, false);
            b.road = 5;
        } else if (b.road == 5 && text.find(kBattle) != std::string::npos) {
            b.road = Bench::kInScene;
            b.sceneAt = b.presents;
            b.log->Clear();
        }
        return;
    }
    if (b.presents == b.sceneAt + b.warmup) {
        b.wall0 = b.lastPresent = wallSeconds();
        b.cpu0 = threadSeconds();
        return;
    }
    // A frame that took more than 1.5 refresh periods (60 a second) missed a blank.
    const double now = wallSeconds();
    if (b.lastPresent > 0 && now - b.lastPresent > 1.5 / 60.0) ++b.missed;
    b.lastPresent = now;
    if (b.presents < b.sceneAt + b.warmup + b.frames) return;
    b.done = true;
    const double wall = wallSeconds() - b.wall0, cpu = threadSeconds() - b.cpu0;
    // A battle decided while it was timed was another scene for part of the time.
    if (b.battle && b.log->Text().find(kBattleOver) != std::string::npos) {
        std::printf("bench_frame: the battle ended before its %u frames were timed; the debug print:\n%s\n",
                    b.warmup + b.frames, b.log->Text().c_str());
        finish(1);
    }
    const std::vector<Entry> frame = lastFrame();
    gpu::Device* device = gpu::testing::currentDevice();
    if (frame.empty() || !device || gpu::deviceBackend() != gpu::Backend::Vulkan) {
        std::printf("bench_frame: no frame on the Vulkan device to replay (%zu journal entries)\n", frame.size());
        finish(1);
    }
    b.replaying = true;
    std::uint32_t draws = 0;
    replay(device, frame, &draws);  // once untimed: what the replay makes first is made
    // A second untimed half of the replays first: the peak before the timed ones is what
    // frames in flight hold, so a growth after it is memory the frames keep.
    for (std::uint32_t i = 0; i < b.replays / 2; ++i) replay(device, frame, &draws);
    const long peak0 = peakResidentKb();
    const double replayWall0 = wallSeconds(), replayCpu0 = threadSeconds();
    for (std::uint32_t i = 0; i < b.replays; ++i) replay(device, frame, &draws);
    const double replayWall = (wallSeconds() - replayWall0) / b.replays;
    OpCosts costs;
    if (b.perOp)
        for (std::uint32_t i = 0; i < b.replays; ++i) replay(device, frame, &draws, &costs);
    const double keptKb = double(peakResidentKb() - peak0) / b.replays;
    const double replayCpu = (threadSeconds() - replayCpu0) / b.replays;
    const double frameTime = wall / b.frames;
    const char* scene = sceneName(b);
    std::printf("bench_frame: the demo %s at %ux%u on the Vulkan device (LP_NUM_THREADS=%s), %u frames from "
                "the %s's %u-th\n",
                scene, device->GetPresentParameters().backBufferWidth, device->GetPresentParameters().backBufferHeight,
                std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "unset", b.frames, scene, b.warmup);
    std::printf("  game:     %7.2f frames/s  %7.2f ms a frame  main thread CPU %6.2f ms a frame"
                "  (%u frames missed a blank)\n",
                1.0 / frameTime, frameTime * 1e3, cpu / b.frames * 1e3, b.missed);
    std::printf("  replayed: %7.2f frames/s  %7.2f ms a frame  main thread CPU %6.2f ms a frame"
                "  (%zu calls, %u draws a frame, %u times%s%s%s%s)\n",
                1.0 / replayWall, replayWall * 1e3, replayCpu * 1e3, frame.size(), draws, b.replays,
                b.noBlank ? ", presents not waiting for the blank" : "", b.leaveOut ? ", leaving out \"" : "",
                b.leaveOut ? b.leaveOut : "", b.leaveOut ? "\"" : "");
    std::printf("  game frame / replayed frame: %.2f (aim <= 1.3); aims 60 frames/s, 4 ms CPU a frame\n",
                frameTime / replayWall);
    std::printf("  memory the replayed frames kept: %.1f KB a frame (aim 0; peak %ld MB)\n", keptKb,
                peakResidentKb() / 1024);
    const std::string figure = scene;
    bench::PrintFigure(figure + "_frames_a_second", 1.0 / frameTime, "frames_a_second",
                       bench::Better::Higher);
    bench::PrintFigure(figure + "_main_thread_cpu", cpu / b.frames * 1e3, "ms");
    bench::PrintFigure(figure + "_frame", frameTime / replayWall, "replayed_frame");
    if (b.perOp) {
        std::vector<std::pair<double, std::string>> rows;
        double sum = 0;
        for (const auto& [row, c] : costs) {
            char text[320];
            std::snprintf(text, sizeof text, "%5.1f a frame  %s", double(c.calls) / b.replays, row.c_str());
            rows.push_back({c.ms / b.replays, text});
            sum += c.ms / b.replays;
        }
        std::sort(rows.rbegin(), rows.rend());
        std::printf("  the replayed frame call by call, waiting after each (%.2f ms in all):\n", sum);
        for (const auto& [ms, text] : rows) std::printf("  %7.3f ms  %s\n", ms, text.c_str());
    }
    std::fflush(stdout);
    // The program ends as it does on a close request from the window system.
    finish(0);
}

const char* textOption(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

// Runs this program again for one scene, with the other arguments as given; its status.
int runScene(int argc, char** argv, const char* scene) {
    std::vector<char*> arguments(argv, argv + argc);
    char sceneOption[] = "--scene";
    arguments.push_back(sceneOption);
    arguments.push_back(const_cast<char*>(scene));
    arguments.push_back(nullptr);
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments.data(), environ) != 0) {
        std::perror("bench_frame: the scene's run did not start");
        return 1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::uint32_t option(int argc, char** argv, const char* name, std::uint32_t fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::uint32_t(std::max(1l, std::strtol(argv[i + 1], nullptr, 10)));
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const char* scene = textOption(argc, argv, "--scene");
    if (!scene) {
        const int field = runScene(argc, argv, "field");
        const int battle = runScene(argc, argv, "battle");
        const int four = runScene(argc, argv, "battle4");
        return field != 0 || battle != 0 || four != 0 ? 1 : 0;
    }
    if (std::strcmp(scene, "field") != 0 && std::strcmp(scene, "battle") != 0 && std::strcmp(scene, "battle4") != 0) {
        std::printf("bench_frame: --scene is field, battle or battle4, not %s\n", scene);
        return 1;
    }
    gBench.fourWisps = std::strcmp(scene, "battle4") == 0;
    gBench.battle = gBench.fourWisps || std::strcmp(scene, "battle") == 0;
    gBench.warmup = option(argc, argv, "--warmup", gBench.warmup);
    gBench.frames = option(argc, argv, "--frames", gBench.frames);
    gBench.replays = option(argc, argv, "--replays", gBench.replays);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--per-op") == 0) gBench.perOp = true;
        if (std::strcmp(argv[i], "--no-blank") == 0) gBench.noBlank = true;
    }
    gBench.leaveOut = textOption(argc, argv, "--leave-out");
    // The program's guards and user files go to folders of this run.
    gBench.folder = bench::MakeScratchHome("bench_frame");
    if (gBench.folder.empty()) return 1;
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Varn::Kiva::Engine::Fw::Framework::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    // The debug print tells where on the road the game is; it is kept, not shown.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    // The battle's road goes from the hub straight into the field, as the walk into the wisp
    // does in the program's own tests.
    if (gBench.battle) {
        vireo::setDebugOptionBits(vireo::kDebugHubJumpWord, vireo::kDebugHubJumpSwitch, true);
        gBench.road = 2;
    }
    plat::os::testing::DebugOutputCapture log;
    gBench.log = &log;
    gBench.started = wallSeconds();
    gpu::testing::setPresentObserver(&observe, nullptr);
    char headless[] = "--headless", gpuOption[] = "--gpu", vulkan[] = "vulkan";
    char* arguments[] = {argv[0], headless, gpuOption, vulkan, nullptr};
    const int code = vireo::WinMain(4, arguments, &vireo::createAppGame);
    std::printf("bench_frame: the program ended (status %d) before %u frames were timed (%u presents)\n", code,
                gBench.warmup + gBench.frames, gBench.presents);
    finish(1);
}
