// Debug-draw groups and the debug-draw text calls. A group is a name (up to 32 characters)
// and a callback that the debug view calls once per character id; at most 8 groups exist.
// The screen texts (drawScreenText, drawText, printLine) are collected into the frame's text
// list only while debug drawing is switched on (kDebugDrawSwitch); the next drawPrintedText
// draws them with the debug font and empties the list. Any thread; the text list has its own
// lock, which one thread never takes twice.
//
// The drawing wrappers below go to the engine's debug utility on the main thread, inside a
// scene; each does nothing unless debug drawing is switched on (kDebugDrawSwitch) and first
// selects the text or primitive mode it needs. Colours are four floats 0..1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace vireo::debug {

constexpr std::uint32_t kDrawGroupCount = 8;
// A screen text keeps at most this many bytes of its text (the rest is cut).
constexpr std::size_t kScreenTextLength = 231;
constexpr std::uint32_t kDrawGroupNameLength = 32;

using DrawGroupCallback = void (*)(std::int32_t charaId);

// False (and nothing registered) when 8 groups exist, the name is null, empty or longer than
// 32 characters, or a group of that name exists.
bool registerDrawGroup(const char* name, DrawGroupCallback callback);
// The callback of a group, or null.
DrawGroupCallback findDrawGroup(const char* name);

// One screen text of the frame's list; kept in memory only.
struct DebugTextEntry {
    std::int32_t x, y;
    std::uint32_t colour;  // 0xAARRGGBB
    char text[kScreenTextLength + 1];
};
static_assert(sizeof(DebugTextEntry) == 4 + 4 + 4 + 232);

class DebugDraw {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    // A frame's list holds at most this many texts (a frame whose list is never drawn, as in
    // a run without the debug pass, drops the rest with one log line).
    static constexpr std::size_t kFrameTextLimit = 4096;
    static constexpr std::int32_t kPrintLeft = 32, kPrintTop = 16, kPrintLineHeight = 12;

    // Appends a text to the frame's list whatever the switches (x and y cut to integers, the
    // text to 231 bytes without splitting a Shift_JIS pair). Colours are 0xAARRGGBB.
    static void addScreenText(float x, float y, const char* text, std::uint32_t colour);
    // addScreenText while debug drawing is on; else nothing.
    static void drawScreenText(float x, float y, const char* text, std::uint32_t colour);
    static void drawScreenText(float x, float y, const char* text, const float colour[4]);
    static void drawScreenText(float x, float y, const char* text, float r, float g, float b, float a);
    static void drawText(float x, float y, std::uint32_t colour, const char* text);
    // The frame's list as it stands (a copy), for the tests and the debug pass.
    static std::vector<DebugTextEntry> screenTexts();
    // A line in screen pixels for the frame's line list, collected like the screen texts
    // while debug drawing is on and drawn with them by drawPrintedText: for drawing that runs
    // outside the frame's scene (the layout world's notifications run in the update step).
    // A frame's list holds at most kFrameLineLimit lines; the rest are dropped.
    struct ScreenLine {
        float x0, y0, x1, y1;
        float colour[4];
    };
    static constexpr std::size_t kFrameLineLimit = 4096;
    static void addScreenLine(float x0, float y0, float x1, float y1, const float colour[4]);
    static std::vector<ScreenLine> screenLines();
    // The text laid out in the rectangle and queued like drawText, piece by piece. Markup: "@_"
    // splits the text (the pieces share the free width), "@s" with digits inserts that many
    // spaces, "@t" spaces up to the next multiple of 8 columns, "@" and another character that
    // character. Alignment 0-8 is a cell (column alignment % 3: left, centre, right; row
    // alignment / 3: top, middle, bottom); another one puts the text at (0, 0). Texts of 896
    // characters or more are not drawn; the expansion stops at its buffer's end.
    static void drawText(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                         std::uint32_t colour);
    struct LaidOutPiece {
        float x, y;
        std::uint32_t offset, length;  // into the expanded text
    };
    static constexpr std::size_t kLayoutLimit = 896;
    static constexpr std::size_t kExpandedBytes = 1024;
    static constexpr std::int32_t kMaxPieces = 64;  // split marks past these join the last piece
    // The layout alone: the expanded text (terminated) and its pieces; how many pieces (0 for
    // a text not drawn).
    static std::int32_t layoutText(const char* text, float x0, float y0, float x1, float y1, std::int32_t alignment,
                                   char expanded[kExpandedBytes], LaidOutPiece pieces[kMaxPieces]);
    // At x 32 and the print position, which then moves down 12 (also while nothing is
    // collected). colour -1: white.
    static void printLine(const char* text, std::int32_t colour);
    // The same without moving the print position.
    static void printSameLine(const char* text, std::int32_t colour);
    // Print position back to 16; the debug-menu frame task calls it every frame.
    static void resetPrintLine();
    static std::int32_t printPosition();
    // Main thread, at the debug back-buffer draw row: draws the frame's line list through the
    // engine's debug utility, then the heading (null: none) above the printed lines, the
    // frame's text list and the shown on-screen messages, through the engine's debug text on
    // the render interface's back buffer, and empties both lists. No lines are drawn without
    // a utility and no text without a text manager (the lists are emptied all the same).
    static void drawPrintedText(const char* heading);

    // 0 none, 1 primitives, 2 text: closes the open mode and opens the new one; the mode that
    // is already open is kept as it is.
    static void selectLayerMode(std::uint32_t mode);
    static void setDrawMode(std::uint32_t mode) { selectLayerMode(mode); }
    static void endDrawMode() { selectLayerMode(0); }
    static std::uint32_t layerMode();

    // The device and the render interface's state caches back to the debug pass's defaults.
    static void resetRenderState();
    // Alpha test comparison index 0-7 (the device's comparisons 1 to 8; another index is
    // ignored) and reference 0..1 (sent as reference x 255).
    static void setAlphaTest(std::int32_t index, float reference);
    // Whether the renderer's debug pass runs in mode 4.
    static bool isDebugPassMode4();

    // Immediate drawing through the render interface's debug primitives (kept there for the
    // debug view); nothing while debug drawing is off. Colours 0xAARRGGBB or four floats.
    static void drawText3d(float x, float y, const char* text, std::uint32_t colour);
    static void drawText3d(float x, float y, const char* text, const float colour[4]);
    // Corners in order around the quad (x, y pairs); mode 0 outline, else filled.
    static void drawQuad(const float corners[8], std::uint32_t colour, std::int32_t mode);
    static void drawQuadOutline(const float corners[8], std::uint32_t colour, float lineWidth);
    // drawText's layout drawn at once through the utility's text instead of the frame's list.
    static void drawTextNow(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                            std::uint32_t colour);
    static void drawTextNow(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                            const float colour[4]);

    // Timed messages: drawn by drawPrintedText until their end time (the millisecond clock),
    // then freed. They and their texts come from the debug heap of 8,192 bytes; null (nothing
    // shown) when it is full. Any thread; under the debug lock.
    struct TimedMessage {
        TimedMessage* next;
        TimedMessage* previous;
        float position[4];  // x, y, and the vector's other two
        char* text;         // the heap's copy; null when it could not be copied
        std::uint32_t startMs, endMs;
        std::uint32_t colour;  // 0xAARRGGBB
        std::int32_t value;
        std::uint32_t spare;
    };
    static TimedMessage* addTimedMessage(const Vector& position, std::uint32_t colour, const char* text,
                                         std::uint32_t durationMs, std::int32_t value);
    // At the screen's centre, moved left 3 pixels a character and up 6.
    static TimedMessage* addCentredMessage(const char* text, std::uint32_t durationMs, std::int32_t value);
    // Unlinks and frees a message (null: nothing).
    static void freeTimedMessage(TimedMessage* message);
    // The on-screen message list (the one the reports feed): one row per 24 pixels of screen
    // height beyond 32; a text already listed, or no free row, shows nothing; unless quiet the
    // text is printed ("<%s>\n") and, under word 1 bit 16, queued for the warning file.
    static void showMessage(const char* text, std::uint32_t durationMs, std::uint32_t colour, bool quiet);
    // Shift_JIS: below 256 a lead byte (0x81-0x9f, 0xe0-0xef); above, a pair 0x8140-0x9ffc or
    // 0xe040-0xeffc.
    static bool isDoubleByteCode(std::uint32_t code);
    // The global debug-setting word (0 until a debug tool sets it); non-zero turns off the
    // debug-pad camera's field-of-view buttons.
    static std::uint32_t getDebugSetting();
    // Lets the effects engine's world run (true) or stops it (false) through its stop bit;
    // false, with one log line, while the framework has no effects manager or world.
    static bool setEffectsRunning(bool running);
    static void setDebugSetting(std::uint32_t word);
    static void drawText2D(float x, float y, const char* text, const float colour[4]);  // left, top
    // Both kept for inspection (testing::takeDrawnShapes) while debug drawing is on.
    static void drawRectangle(float x0, float y0, float x1, float y1, const float colour[4], std::int32_t filled);
    static void drawLine2D(float x0, float y0, float x1, float y1, const float colour[4]);
    // Solid unless wire.
    static void drawSphere(const Matrix44& matrix, float radius, const float colour[4], bool wire);
    static void drawMarkerAt(const Vector& position, float radius, const float colour[4], bool wire);
    static void drawCylinder(const Vector& centre, const Vector& axis, float length, float radius,
                             const float colour[4], bool wire);
    static void drawBox(const Matrix44& matrix, const Vector& extent, const float colour[4], bool wire);
    static void drawAxes(const Matrix44& matrix, float length);
    static void drawLine(const Vector& p0, const Vector& p1, const float colour[4]);
    // rect[0], rect[1] = the anchor of type (column type % 3: 0, width / 2, width; row type / 3:
    // 0, height / 2, height; types above 8 anchor at 0) plus (dx, dy); rect[2] += dz, rect[3] += dw.
    static void anchorRect(float rect[4], std::uint32_t type, float width, float height, float dx, float dy,
                           float dz, float dw);
    // The timed view is never switched on in this program, so this form records nothing:
    // always null. Timed markers go through addDebugPositionTimer.
    static void* addTimedPosition(float time, const Vector& position, const float colour[4], float scale,
                                  std::uint32_t kind);

    // A marker at a position for a while: a line to a second position and a small wire sphere,
    // white, drawn by the scene's debug pass until its time is up.
    struct PositionTimer {
        Vector position{}, target{};
        std::uint32_t spare[4] = {};
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bool used = false;
        std::uint32_t startMs = 0, durationMs = 0;
        char name[32] = {};
        char text[64] = {};
    };
    // The 64 marker slots. Any thread adds; the scene's debug pass draws.
    class DrawPositionTimer {
    public:
        static constexpr std::int32_t kSlots = 64;
        static constexpr float kMarkerRadius = 0.1f;
        DrawPositionTimer();
        ~DrawPositionTimer();
        DrawPositionTimer(const DrawPositionTimer&) = delete;
        DrawPositionTimer& operator=(const DrawPositionTimer&) = delete;
        // Into the first free slot (the name and text cut to 31 and 63 bytes), timed from now
        // on the millisecond clock; null while debug drawing is off or all 64 are used.
        PositionTimer* add(std::uint32_t durationMs, const Vector& from, const Vector& to, const char* name,
                           const char* text);
        // Frees the markers whose time is up and draws the others; how many it drew.
        std::int32_t draw();
        std::int32_t usedCount() const;
        void clear();

    private:
        mutable std::mutex lock_;
        PositionTimer timers_[kSlots];
    };
    static DrawPositionTimer& drawPositionTimer();
    static PositionTimer* addDebugPositionTimer(std::uint32_t durationMs, const Vector& from, const Vector& to,
                                                const char* name, const char* text);
    // Bytes red, green, blue, alpha in memory order.
    static std::uint32_t toColor32(const float colour[4]);
    // The text in the rectangle from nearCorner to farCorner, placed by alignment as an anchor
    // cell (column alignment % 3: left, centre, right; row alignment / 3: top, middle,
    // bottom; others left-top), 6 pixels a byte and 12 high; a text with drawText's markup
    // ("@_" between a name and its value) is laid out in pieces as drawText lays it out. Kept
    // as given for inspection (testing::takeDrawnTexts, takeDrawnTextBoxes) while debug
    // drawing is on.
    static void drawText2D(const Vector& nearCorner, const Vector& farCorner, std::int32_t alignment, const char* text,
                           const float colour[4]);
    // x, y, width, height of the debug drawing area: the override rectangle when one is set,
    // else (0, 0) and the start-up configuration's screen size (1280 x 720 before it exists).
    static void getViewport(float out[4]);
};

// The overlap marks of the frame: the scene's overlap tests and the battle's hit tests queue
// their records (32 at most a frame; one more is dropped with a warning to the engine log) and
// the scene's debug pass draws and frees them. A second table of 32 keeps test shapes until
// cleared. Any thread.
struct DebugOverlapRecord {
    Varn::Kiva::Engine::Math::Vector from{}, to{};
    float radius = 0.0f;
    std::uint64_t first = 0, second = 0;  // what overlapped (handles, ids)
    std::int32_t kind = 0;
};
class DebugOverlapQueue {
public:
    static constexpr std::int32_t kSlots = 32;
    static DebugOverlapQueue& instance();
    // Frees every entry of the second table.
    void clear();
    // Into the first free entry of the second table; false when all 32 are used.
    bool add(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to, float radius,
             std::uint64_t first, std::uint64_t second, std::int32_t kind);
    // Into the first free slot of the frame's queue; false (and the warning) when none is free.
    bool drawOverlap(const DebugOverlapRecord& record);
    // The scene's debug pass: each queued record drawn as a line and a wire sphere at its end,
    // then its slot freed; how many.
    std::int32_t drawQueued();
    std::int32_t queuedCount() const;
    std::int32_t addedCount() const;

private:
    struct Slot {
        bool queued = false;
        DebugOverlapRecord record;
    };
    struct Added {
        bool used = false;
        DebugOverlapRecord record;
    };
    mutable std::mutex lock_;
    Slot slots_[kSlots];
    Added added_[kSlots];
};

// The viewer manager's sample recorder: while its trigger is set, once a frame it keeps the
// current sample (a zero vector in this program) when the frame rate is under the threshold:
// a sample far from the anchor starts afresh, one within 60 degrees of a held one is not kept,
// and 18 are the most. Main thread.
class ViewerSampleRecorder {
public:
    static constexpr std::int32_t kSamples = 18;
    static constexpr float kRestartDistance = 2.0f;
    static constexpr float kAngleConstant = 3.14159265f;  // a third of it is the nearest angle kept
    static constexpr std::int32_t kThresholdSetting = 16;  // the debug setting of the rate threshold
    // The program-wide trigger; each step that runs clears it.
    static void setTrigger(bool on);
    static bool trigger();

    // One frame over the profiler's frame start times of the frames 1 and 2 back.
    void step();
    // The same over given times, threshold and sample.
    void step(std::uint64_t frameStart1, std::uint64_t frameStart2, std::int32_t threshold,
              const Varn::Kiva::Engine::Math::Vector& sample);

    bool reset = true;
    std::uint8_t count = 0;
    Varn::Kiva::Engine::Math::Vector anchor{};
    Varn::Kiva::Engine::Math::Vector samples[kSamples] = {};
};

// The listed timed messages as drawPrintedText draws them (expired ones freed first).
struct TimedMessageView {
    std::string text;
    float x, y;
    std::uint32_t colour;  // 0xAARRGGBB
};
std::vector<TimedMessageView> timedMessages();

// Small services the debug code shares.
void setZero(Varn::Kiva::Engine::Math::Vector& vector);  // all four components 0
void zeroRecord20(void* record);                          // 20 bytes cleared
std::int32_t* storeInt(std::int32_t* where, std::int32_t value);

// The screen size the debug drawing covers: the start-up configuration's, 1280 x 720 before it.
std::int32_t getScreenWidth();
std::int32_t getScreenHeight();

namespace testing {
void resetDrawGroups();
// Frees every timed message.
void clearTimedMessages();
// Takes the debug lock twice on this thread (which stops the program).
void takeDebugLockTwice();
// The texts given to drawText and printLine since the last call, in order; empties the list.
std::vector<std::string> takeDrawnTexts();
// The 2-D lines and rectangles drawn (debug drawing on) since the last call; empties the list.
struct DrawnShape {
    bool rectangle;
    float x0, y0, x1, y1;
    float colour[4];
};
std::vector<DrawnShape> takeDrawnShapes();
// The texts of the rectangle form of drawText2D since the last call; empties the list.
struct DrawnText {
    std::string text;
    float x0, y0, x1, y1;
    std::int32_t alignment;
    float colour[4];
    float x, y;  // where the text's top-left corner was placed
};
std::vector<DrawnText> takeDrawnTextBoxes();
// The override rectangle of getViewport (null: none).
void setViewportOverride(const float* rect);
}  // namespace testing

}  // namespace vireo::debug
