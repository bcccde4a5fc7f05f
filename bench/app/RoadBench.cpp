// Where a player waits: the program runs inside this benchmark (headless, its own runtime and
// home folders, the demo data beside the build, the Vulkan device) and is driven by the input
// rig as a player drives it. Each road runs in a process of its own:
//   start     the program's entry (its WinMain) to the first frame, to the boot logos' end, to
//             the title logo, to the title menu taking input
//   new       Yes on New game to the first field frame, and to the first without the Now
//             loading mark (the zone is still being made under it)
//   continue  Yes on the load screen's question (the demo's slot among the user's files) to
//             the first field frame, and to the first without the Now loading mark
//   save      a new game's field: Save on the pause choice to the save screen (the first save
//             makes the automatic slot before it), then yes on the new entry's question to the
//             saved notice (the write)
//   menu      a new game's field: "." to the main menu's top page, then three of its pages
//             (Styles, Items, Settings), each from its confirm to its first frame and from the
//             cancel back to the top page's first frame, the menu closed between them (every
//             entry listed, as scripts/run has it)
// Every mark is the first frame presented after the program's own line for it (the debug
// print), so a figure is what a player sees. Beside each figure: the longest stretch of frames
// of pure black (every fourth frame's picture is kept and looked at), the longest wait for a
// frame, and the main thread's CPU time.
//
//   bench_road [--road start|new|continue|save|menu] [--runs N] [--trace FILE]
//
// --trace (with --road) writes the program's debug print into FILE, each line after the time
// of the first frame presented after it (the first line: the start on the monotonic clock),
// and a line for each frame: its time, render-target changes, copies, clears and draws;
// BENCH_ROAD_DUMP_FRAME=N adds frame N's device calls. BENCH_ROAD_KEEP=1 keeps the run's
// folder in /tmp (the pictures in its frames/) instead of removing it.
// Without --road every road runs, N times each (default 1); the figures printed are each
// road's medians.
#include <spawn.h>
#include <stdlib.h>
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
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/FrameworkWindow.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <png.h>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/input/Testing.h>
#include <plat/os/Process.h>
#include <plat/window/Window.h>
#include <util/lib_sys/DebugOptions.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/WinMain.h>

#include "../common/Figure.h"
#include "../common/GameRun.h"

namespace {

namespace gpu = plat::gpu;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The program's lines the roads wait for, and the scan codes pressed.
constexpr const char* kTitleLogo = "addProduct: #titlelogo ";
constexpr const char* kLogosDone = "[CompanyLogo] the logos are done\n";
constexpr const char* kMenuTakesInput = "[GUI] title menu: takes input\n";
constexpr const char* kDifficultyPage = "[GUI] title menu: page 2\n";
constexpr const char* kQuestion = "[GUI] title menu: asks #TitleConfirm\n";
constexpr const char* kAnsweredYes = "[GUI] title menu: answered 0\n";
constexpr const char* kAnsweredNo = "[GUI] title menu: answered 1\n";
constexpr const char* kToLoad = "main state change [STATE_TITLE] -> [STATE_LOAD]\n";
constexpr const char* kLoadStarts = "[SaveLoad] the load of slot ";
constexpr const char* kField = "[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n";
constexpr const char* kRefused = "is refused";
constexpr const char* kPaused = "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n";
constexpr const char* kPauseChoice = "addProduct: #PAUSECHOICE ";
constexpr const char* kPauseEnds = "[STATE_FIELD_PAUSE_END_WAIT] -> [STATE_FIELD_IDLE]\n";
constexpr const char* kLoadingMarkGoes = "destroyProduct: #GuiNowLoading ";
constexpr const char* kSaveScreen = "addProduct: #SaveLoadWin32 ";
constexpr const char* kSaveStarts = "[SaveLoad] the save of slot ";
constexpr const char* kSaved = "[SaveLoad] saved: the notice shows\n";
constexpr const char* kTopPage = "addProduct: #MainTopMenu ";
constexpr const char* kMenuGone = "[STATE_MAIN_MENU_UNINIT] -> [STATE_FIELD_IDLE]\n";
constexpr std::uint32_t kReturn = 0x1C, kUp = 0xC8, kDown = 0xD0, kEscape = 0x01, kPeriod = 0x34, kBackSpace = 0x0E;
constexpr double kRoadLimit = 120;

enum class Road { Start, New, Continue, Save, Menu };

// A mark: when its frame came (seconds from the start, or from the press it times), its
// present, and the main thread's CPU time since the previous mark.
struct Mark {
    std::string name;
    double at = 0, cpu = 0;
    std::uint32_t present = 0;
    // A timed press's present (0: the mark is timed from the start).
    std::uint32_t pressedPresent = 0;
};

// Every few frames a picture is kept, to find the frames of pure black afterwards.
constexpr std::uint32_t kPictureEvery = 4;
constexpr std::uint32_t kAfterField = 120;

struct Bench {
    Road road = Road::Start;
    plat::os::testing::DebugOutputCapture* log = nullptr;
    std::string folder;
    double started = 0;
    std::uint32_t presents = 0;
    double cpuAtMark = 0;
    // When each present returned (index: the present's number, from 1).
    std::vector<double> presentAt{0.0};
    std::vector<Mark> marks;
    // Where in the print the next line is looked for; the step of the road; the key held.
    std::size_t from = 0;
    int step = 0;
    std::uint32_t heldKey = 0, heldUntil = 0, pressedAt = 0, tries = 0;
    // The menu road: the page being opened and the cursor moves still to make to it.
    std::size_t page = 0;
    int moves = 0;
    double yesAt = 0, yesCpu = 0;
    std::uint32_t yesPresent = 0;
    // Where the print stood at the timed press.
    std::size_t yesTextAt = 0;
    // The field's road reports this many frames after its mark (its pictures are then kept).
    std::uint32_t reportAt = 0;
    // --trace: the debug print with the time of each line's frame.
    FILE* trace = nullptr;
    std::size_t traced = 0;
};
Bench gBench;

void finish(int status) {
    std::error_code ignored;
    if (gBench.trace) std::fclose(gBench.trace);
    if (!gBench.folder.empty() && !std::getenv("BENCH_ROAD_KEEP")) std::filesystem::remove_all(gBench.folder, ignored);
    std::fflush(stdout);
    plat::os::exitImmediately(status);
}

// A key held for a few frames, as a player presses it (a cursor's key held longer than 0.2 s
// repeats: on a loaded machine ten frames can be that long).
void press(Bench& b, std::uint32_t key, std::uint32_t frames = 10) {
    bench::TakeGameFocus();
    plat::input::testing::setKey(key, true);
    b.heldKey = key;
    b.heldUntil = b.presents + frames;
    b.pressedAt = b.presents;
}

void mark(Bench& b, const char* name, double now) {
    const double cpu = threadSeconds();
    b.marks.push_back({name, now - b.started, cpu - b.cpuAtMark, b.presents});
    b.cpuAtMark = cpu;
}

// The time from a press (the answer) to now, as its own mark.
void markFrom(Bench& b, const char* name, double now, double since, double cpuSince) {
    const double cpu = threadSeconds();
    b.marks.push_back({name, now - since, cpu - cpuSince, b.presents, b.yesPresent});
    b.cpuAtMark = cpu;
}

// Whether the kept picture of a present is pure black (no pixel above 8 in any channel); -1
// when none was kept or it cannot be read.
int pictureBlack(std::uint32_t present) {
    char name[64];
    std::snprintf(name, sizeof name, "/frames/frame-%06u.png", present);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (gBench.folder + name).c_str())) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -1;
    for (const unsigned char p : pixels)
        if (p > 8) return 0;
    return 1;
}

// Whether line is in the print after the last line found; moves past it when it is.
bool seen(Bench& b, const std::string& text, const char* line) {
    const std::size_t at = text.find(line, b.from);
    if (at == std::string::npos) return false;
    b.from = at + std::strlen(line);
    return true;
}

// Each mark with, over the frames since the one before it (since the press for a timed press),
// the longest stretch of pure black (from a black picture to the next picture that is not) and
// the longest wait for a frame.
void report() {
    Bench& b = gBench;
    plat::gpu::setFrameCapture(nullptr);  // the pictures still being written are finished
    std::uint32_t from = 1;
    for (const Mark& m : b.marks) {
        const std::uint32_t first = m.pressedPresent ? m.pressedPresent : from;
        double black = 0, stall = 0, blackSince = -1;
        for (std::uint32_t p = std::max(first, 1u); p <= m.present; ++p) {
            if (p > 1) stall = std::max(stall, b.presentAt[p] - b.presentAt[p - 1]);
            if ((p - 1) % kPictureEvery != 0) continue;
            const int isBlack = pictureBlack(p);
            if (isBlack == 1 && blackSince < 0) blackSince = b.presentAt[p];
            if (isBlack == 0 && blackSince >= 0) black = std::max(black, b.presentAt[p] - blackSince), blackSince = -1;
        }
        if (blackSince >= 0) black = std::max(black, b.presentAt[m.present] - blackSince);
        std::printf("ROAD %s %.3f %.3f %.3f %.3f\n", m.name.c_str(), m.at, black, stall, m.cpu);
        from = m.present + 1;
    }
    finish(0);
}

// The field shows once the zone's Now loading mark is gone (it stands over the field's first
// frames while the zone is still being made); true once marked.
bool fieldShown(Bench& b, const std::string& text, double now, const char* name) {
    const std::size_t shown = text.find("addProduct: #GuiNowLoading ", b.yesTextAt);
    if (shown != std::string::npos && text.find(kLoadingMarkGoes, shown) == std::string::npos) return false;
    markFrom(b, name, now, b.yesAt, b.yesCpu);
    return true;
}

// New game at the title menu: New game, the first difficulty, Up to the question's yes and
// confirm; a press lost while a page opened is made again after 90 frames.
void stepNewGame(Bench& b, const std::string& text, double now) {
    const bool again = b.presents >= b.pressedAt + 90;
    switch (b.step) {
    case 0:
        if (seen(b, text, kMenuTakesInput) || (b.pressedAt != 0 && again)) press(b, kReturn), b.step = 1;
        break;
    case 1:
        if (seen(b, text, kDifficultyPage)) b.step = 2, b.pressedAt = b.presents;
        else if (again) b.step = 0;
        break;
    case 2:
        if (b.presents >= b.pressedAt + 30) press(b, kReturn), b.step = 3;
        break;
    case 3:
        if (seen(b, text, kQuestion)) b.step = 4, b.pressedAt = b.presents;
        else if (again) b.step = 2;
        break;
    case 4:
        if (b.presents >= b.pressedAt + 45) press(b, kUp, 3), b.step = 5;
        break;
    case 5:
        if (b.presents >= b.pressedAt + 30) {
            press(b, kReturn);
            b.yesAt = now, b.yesCpu = threadSeconds(), b.yesPresent = b.presents, b.yesTextAt = text.size();
            b.step = 6;
        }
        break;
    case 6:
        if (seen(b, text, kAnsweredNo)) b.step = 2, b.pressedAt = b.presents;
        else if (text.find(kAnsweredYes, b.from) != std::string::npos) b.step = 7;
        else if (again) b.step = 5;  // the confirm was lost
        break;
    case 7:
        if (seen(b, text, kField)) {
            markFrom(b, "new_game_to_field", now, b.yesAt, b.yesCpu);
            b.step = 8;
        }
        break;
    case 8:
        if (fieldShown(b, text, now, "new_game_to_field_shown")) {
            if (b.road == Road::Save) b.step = 20, b.pressedAt = b.presents;
            else if (b.road == Road::Menu) b.step = 40, b.pressedAt = b.presents;
            else b.reportAt = b.presents + kAfterField;
        }
        break;
    }
}

// From the field: Escape until the field pauses, Up twice to Save on the pause choice (its
// cursor starts on its last line, back to the game) and confirm; the screen makes the
// automatic slot and opens on the slots; confirm on its new entry asks, and confirm says yes
// (pressed again until the save starts, with Up first after a few tries).
void stepSave(Bench& b, const std::string& text, double now) {
    switch (b.step) {
    case 20:  // the field settles a second first
        if (b.presents >= b.pressedAt + 60) press(b, kEscape), b.step = 21;
        break;
    case 21:
        if (seen(b, text, kPaused)) b.step = 29;
        else if (b.presents >= b.pressedAt + 90) press(b, kEscape);
        break;
    case 29:  // the choice takes keys a little after it opens
        if (seen(b, text, kPauseChoice)) b.step = 22, b.pressedAt = b.presents;
        break;
    case 22:
    case 23:
        if (b.presents >= b.pressedAt + 40) press(b, kUp, 3), ++b.step;
        break;
    case 24:
        if (b.presents >= b.pressedAt + 40) {
            press(b, kReturn);
            b.yesAt = now, b.yesCpu = threadSeconds(), b.yesPresent = b.presents, b.yesTextAt = text.size();
            b.step = 25;
        }
        break;
    case 25:  // the screen opens on its list (made first, after the automatic slot's write)
        if (text.find(kPauseEnds, b.from) != std::string::npos) {
            // An Up was lost and the confirm took back to the game: the road pauses again.
            seen(b, text, kPauseEnds);
            b.step = 20, b.pressedAt = b.presents;
        } else if (seen(b, text, kSaveScreen)) {
            markFrom(b, "pause_to_save_screen", now, b.yesAt, b.yesCpu);
            b.step = 27, b.pressedAt = b.presents, b.tries = 0;
        }
        break;
    case 27:
        if (text.find(kSaveStarts, b.from) != std::string::npos) {
            seen(b, text, kSaveStarts);
            b.step = 28;
        } else if (b.presents >= b.pressedAt + 60) {
            if (++b.tries % 4 == 0) press(b, kUp, 3);
            else press(b, kReturn);
            b.yesAt = now, b.yesCpu = threadSeconds(), b.yesPresent = b.presents, b.yesTextAt = text.size();
        }
        break;
    case 28:
        if (seen(b, text, kSaved)) {
            markFrom(b, "save_write", now, b.yesAt, b.yesCpu);
            b.reportAt = b.presents + 1;
        }
        break;
    }
}

// The main menu's pages the menu road opens: the top page's entry (moves from its first: Up
// from the first reaches the last), the page's screen, the marks' names and the line its
// cancel ends at (the settings' cancel closes the whole menu into the field).
struct MenuPage {
    int moves;
    const char* screen;
    const char* mark;
    const char* back;
    const char* backLine;
};
constexpr MenuPage kMenuPages[] = {
    {2, "addProduct: #StyleMenu ", "menu_page_styles", "menu_page_styles_back", kTopPage},
    {4, "addProduct: #MainItemMenu ", "menu_page_items", "menu_page_items_back", kTopPage},
    {-1, "addProduct: #MainConfigMenu ", "menu_page_settings", "menu_page_settings_to_field", kMenuGone},
};

void timePress(Bench& b, std::uint32_t key, const std::string& text, double now) {
    press(b, key);
    b.yesAt = now, b.yesCpu = threadSeconds(), b.yesPresent = b.presents, b.yesTextAt = text.size();
}

// From the field: "." opens the main menu on its top page; the cursor goes to the page's entry
// and confirm opens it; cancel goes back to the top page and cancel again closes the menu,
// which gives the field back; then the next page.
void stepMenu(Bench& b, const std::string& text, double now) {
    const MenuPage& page = kMenuPages[b.page];
    switch (b.step) {
    case 40:  // the field settles a second first
        if (b.presents >= b.pressedAt + 60) timePress(b, kPeriod, text, now), b.step = 41;
        break;
    case 41:
        if (seen(b, text, kTopPage)) {
            markFrom(b, "menu_open", now, b.yesAt, b.yesCpu);
            b.step = 42, b.pressedAt = b.presents, b.moves = page.moves;
        } else if (b.presents >= b.pressedAt + 240) {
            b.step = 40;  // the press was lost
        }
        break;
    case 42:  // the top page takes keys once its opening is over
        if (b.presents < b.pressedAt + 40) break;
        if (b.moves > 0) press(b, kDown, 3), --b.moves;
        else if (b.moves < 0) press(b, kUp, 3), ++b.moves;
        else timePress(b, kReturn, text, now), b.step = 43;
        break;
    case 43:
        if (seen(b, text, page.screen)) {
            markFrom(b, page.mark, now, b.yesAt, b.yesCpu);
            b.step = 44, b.pressedAt = b.presents;
        }
        break;
    case 44:  // the page settles
        if (b.presents >= b.pressedAt + 60) timePress(b, kBackSpace, text, now), b.step = 45;
        break;
    case 45:
        if (seen(b, text, page.backLine)) {
            markFrom(b, page.back, now, b.yesAt, b.yesCpu);
            b.step = page.backLine == kMenuGone ? 48 : 46, b.pressedAt = b.presents;
        } else if (b.presents >= b.pressedAt + 240) {
            b.step = 44;
        }
        break;
    case 46:
        if (b.presents >= b.pressedAt + 40) press(b, kBackSpace), b.step = 47;
        break;
    case 47:
    case 48:
        if (b.step == 48 || seen(b, text, kMenuGone)) {
            if (++b.page == std::size(kMenuPages)) b.reportAt = b.presents + 1;
            else b.step = 40, b.pressedAt = b.presents;
        } else if (b.presents >= b.pressedAt + 240) {
            b.step = 46;
        }
        break;
    }
}

// Continue: the title's cursor rests on it once the slot check found the slot; confirm opens
// the load screen, confirm takes the slot and confirm again answers its question's yes. Each
// confirm is pressed again every 60 frames until the load starts.
void stepContinue(Bench& b, const std::string& text, double now) {
    if (text.find(kRefused) != std::string::npos) {
        std::printf("bench_road: the demo slot was refused:\n%s\n", text.c_str());
        finish(1);
    }
    switch (b.step) {
    case 0:
        if (seen(b, text, kMenuTakesInput)) press(b, kReturn), b.step = 1;
        break;
    case 1:
        if (seen(b, text, kToLoad)) b.step = 2, b.pressedAt = b.presents;
        else if (b.presents >= b.pressedAt + 90) press(b, kReturn);
        break;
    case 2:
        if (text.find(kLoadStarts, b.from) != std::string::npos) {
            b.step = 3;
        } else if (b.presents >= b.pressedAt + 60) {
            press(b, kReturn);
            b.yesAt = now, b.yesCpu = threadSeconds(), b.yesPresent = b.presents, b.yesTextAt = text.size();
        }
        break;
    case 3:
        if (seen(b, text, kField)) {
            markFrom(b, "continue_to_field", now, b.yesAt, b.yesCpu);
            b.step = 4;
        }
        break;
    case 4:
        if (fieldShown(b, text, now, "continue_to_field_shown")) b.reportAt = b.presents + kAfterField;
        break;
    }
}

void observe(void*) {
    Bench& b = gBench;
    const double now = wallSeconds();
    ++b.presents;
    b.presentAt.push_back(now);
    // The journal is kept short: with --trace each frame's renderings, copies and draws are
    // counted into the trace first.
    if (b.trace) {
        unsigned targets = 0, copies = 0, draws = 0, clears = 0;
        for (const gpu::testing::Entry& e : gpu::testing::journal()) {
            using gpu::testing::Op;
            if (e.op == Op::SetRenderTarget && e.index == 0) ++targets;
            else if (e.op == Op::StretchRect) ++copies;
            else if (e.op == Op::Clear || e.op == Op::ColorFill) ++clears;
            else if (e.op == Op::Draw || e.op == Op::DrawIndexed || e.op == Op::DrawUser || e.op == Op::DrawIndexedUser)
                ++draws;
        }
        static const char* dump = std::getenv("BENCH_ROAD_DUMP_FRAME");
        if (dump && std::strtoul(dump, nullptr, 10) == b.presents)
            for (const gpu::testing::Entry& e : gpu::testing::journal()) {
                using gpu::testing::Op;
                if (e.op == Op::SetRenderTarget || e.op == Op::StretchRect || e.op == Op::Clear || e.op == Op::Draw ||
                    e.op == Op::DrawIndexed || e.op == Op::DrawUser || e.op == Op::DrawIndexedUser ||
                    e.op == Op::SetPixelShader || e.op == Op::SetTexture || e.op == Op::BeginScene || e.op == Op::EndScene)
                    std::fprintf(b.trace, "    op %u index %u type %u value %u object %p object2 %p\n", unsigned(e.op),
                                 e.index, e.type, e.value, e.object, e.object2);
            }
        std::fprintf(b.trace, "%8.3f frame %u (%.0f ms): %u targets, %u copies, %u clears, %u draws\n", now - b.started,
                     b.presents, (now - b.presentAt[b.presents - 1]) * 1000, targets, copies, clears, draws);
    }
    gpu::testing::clearJournal();
    if (b.presents == 1) mark(b, "start_to_first_frame", now);
    if (now - b.started > kRoadLimit) {
        std::printf("bench_road: the road was not over in %.0f s; the debug print:\n%s\n", kRoadLimit,
                    b.log->Text().c_str());
        finish(1);
    }
    if (b.heldKey != 0 && b.presents >= b.heldUntil) {
        plat::input::testing::setKey(b.heldKey, false);
        b.heldKey = 0;
    }
    const std::string text = b.log->Text();
    if (b.trace) {
        // The print's new lines, each after the time of the first frame that followed it.
        for (std::size_t at = b.traced, end; (end = text.find('\n', at)) != std::string::npos; at = b.traced = end + 1)
            std::fprintf(b.trace, "%8.3f %.*s\n", now - b.started, int(end - at), text.c_str() + at);
    }
    // The start's marks come on every road; the start road ends at the menu.
    static int startStep = 0;
    if (startStep == 0 && text.find(kLogosDone) != std::string::npos) {
        mark(b, "start_to_logos_done", now);
        startStep = 1;
    }
    if (startStep == 1 && text.find(kTitleLogo) != std::string::npos) {
        mark(b, "start_to_title_logo", now);
        startStep = 2;
    }
    if (startStep == 2 && text.find(kMenuTakesInput) != std::string::npos) {
        mark(b, "start_to_title_menu", now);
        startStep = 3;
        if (b.road == Road::Start) report();
    }
    if (b.reportAt != 0) {
        if (b.presents >= b.reportAt) report();
        return;
    }
    if (startStep < 3 || b.heldKey != 0) return;
    if (b.road == Road::Continue) stepContinue(b, text, now);
    else if (b.step >= 40) stepMenu(b, text, now);
    else if (b.step >= 20) stepSave(b, text, now);
    else stepNewGame(b, text, now);
}

// Runs this program again for one road; its marks' lines, or empty when it failed.
std::vector<std::string> runRoad(const char* self, const char* road) {
    char roadOption[] = "--road";
    char* arguments[] = {const_cast<char*>(self), roadOption, const_cast<char*>(road), nullptr};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::fflush(stdout);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buffer, std::size_t(n));
    }
    close(pipeEnds[0]);
    if (spawned != 0) return {};
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return {};
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        if (line.rfind("ROAD ", 0) == 0) lines.push_back(line.substr(5));
        else std::printf("%s\n", line.c_str());
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return lines;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int runAll(const char* self, int runs) {
    std::map<std::string, std::vector<double>> at, blank, stall, cpu;
    std::vector<std::string> order;
    bool failed = false;
    for (const char* road : {"start", "new", "continue", "save", "menu"})
        for (int i = 0; i < runs; ++i) {
            const std::vector<std::string> lines = runRoad(self, road);
            if (lines.empty()) {
                std::printf("bench_road: the %s road failed\n", road);
                failed = true;
                break;
            }
            for (const std::string& line : lines) {
                char name[64];
                double a = 0, bl = 0, st = 0, c = 0;
                if (std::sscanf(line.c_str(), "%63s %lf %lf %lf %lf", name, &a, &bl, &st, &c) != 5) continue;
                // The start's marks of the other roads are the start's too.
                if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
                at[name].push_back(a), blank[name].push_back(bl), stall[name].push_back(st), cpu[name].push_back(c);
            }
        }
    char load[64] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) std::strcpy(load, "?");
        std::fclose(f);
    }
    std::printf("bench_road: medians of %d runs a road (load average %.*s)\n", runs, int(std::strcspn(load, " ")), load);
    std::printf("  %-22s %8s %14s %14s %16s\n", "mark", "seconds", "longest black", "longest wait", "main thread CPU");
    for (const std::string& name : order) {
        std::printf("  %-22s %8.2f %14.2f %14.2f %16.2f\n", name.c_str(), median(at[name]), median(blank[name]),
                    median(stall[name]), median(cpu[name]));
        bench::PrintFigure(name, median(at[name]), "seconds");
        bench::PrintFigure(name + "_longest_black", median(blank[name]), "seconds");
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* road = nullptr;
    int runs = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--road") == 0) road = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--trace") == 0) gBench.trace = std::fopen(argv[i + 1], "w");
    }
    if (!road) return runAll(argv[0], runs);
    if (std::strcmp(road, "start") == 0) gBench.road = Road::Start;
    else if (std::strcmp(road, "new") == 0) gBench.road = Road::New;
    else if (std::strcmp(road, "continue") == 0) gBench.road = Road::Continue;
    else if (std::strcmp(road, "save") == 0) gBench.road = Road::Save;
    else if (std::strcmp(road, "menu") == 0) gBench.road = Road::Menu;
    else return std::printf("bench_road: --road is start, new, continue, save or menu, not %s\n", road), 1;
    gBench.folder = bench::MakeScratchHome("bench_road");
    if (gBench.folder.empty()) return 1;
    const std::string home = gBench.folder + "/home";
    if (gBench.road == Road::Continue) {
        // The demo's slot where the store keeps the user's slots (its cloud files, for the
        // game's application id).
        const std::string slots = home + "/VireoStore/1049/cloud";
        std::filesystem::create_directories(slots);
        std::error_code error;
        std::filesystem::copy_file(VIREO_DEMO_SAVE_SLOT, slots + "/qorvex-00.dat", error);
        if (error) return std::printf("bench_road: no demo slot %s\n", VIREO_DEMO_SAVE_SLOT), finish(1), 1;
    }
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Varn::Kiva::Engine::Fw::Framework::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture log;
    gBench.log = &log;
    gBench.started = wallSeconds();
    // The start on the monotonic clock, to find the marks in a profile (perf -k CLOCK_MONOTONIC).
    if (gBench.trace) std::fprintf(gBench.trace, "started at %.6f\n", gBench.started);
    gBench.cpuAtMark = threadSeconds();
    gpu::testing::setPresentObserver(&observe, nullptr);
    std::string frames = gBench.folder + "/frames", every = std::to_string(kPictureEvery);
    char headless[] = "--headless", gpuOption[] = "--gpu", vulkan[] = "vulkan", framesOption[] = "--frames",
         everyOption[] = "--every";
    char settingOption[] = "--setting", fullMenu[] = "menu_full_open=yes";
    char* arguments[] = {argv[0], headless, gpuOption, vulkan, framesOption, frames.data(), everyOption, every.data(),
                         settingOption, fullMenu, nullptr};
    // Only the menu road lists every entry of the main menu.
    const int count = gBench.road == Road::Menu ? 10 : 8;
    arguments[count] = nullptr;
    const int code = vireo::WinMain(count, arguments, &vireo::createAppGame);
    std::printf("bench_road: the program ended (status %d) before the road was over\n", code);
    finish(1);
}
