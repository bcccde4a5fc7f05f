// The GUI framework's services as screens and settings reach them: the screen base
// GuiProduct with its input listener, and the GuiManager (windows by name, message windows
// with answers, sounds, input focus, texture lookup, change notifications, and the text
// table behind the "$" text ids). The GUI's screens do not exist yet: the base GuiManager
// answers "absent" (no window, -1, false) with one log line, and a real manager overrides
// those calls. Its text table works already: its services run under the manager's lock
// (recursive for its holder) on any thread; the rest is main-thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <app/common/gui/GuiTextTables.h>

namespace vireo::gui {

// One input event of the GUI: pad 0's pressed buttons and its repeated (moving) buttons.
struct GuiInputEvent {
    std::uint32_t pressed;
    std::uint32_t moves;
};

class GuiProduct {
public:
    enum State : std::uint8_t { kClosing = 2, kClosed = 3, kOpening = 4, kActive = 5 };

    class HidListener {
    public:
        virtual ~HidListener() = default;
        virtual void onInput(const GuiInputEvent& event) = 0;
    };

    explicit GuiProduct(const char* name) : name_(name) {}
    virtual ~GuiProduct() = default;
    GuiProduct(const GuiProduct&) = delete;
    GuiProduct& operator=(const GuiProduct&) = delete;

    const char* getName() const { return name_; }
    std::uint8_t getState() const { return state_; }
    bool isActive() const { return state_ == kActive; }
    virtual void open() { state_ = kActive; }
    virtual void close() { state_ = kClosed; }
    // elapsed: GUI time units since the last update.
    virtual void update(float elapsed) {}

private:
    const char* name_;
    std::uint8_t state_ = kOpening;
};

class GuiManager {
public:
    enum Answer : std::int32_t { kNoAnswer = -1, kYes = 0, kNo = 1 };
    enum InputState : std::uint8_t { kTextEntryActive = 4 };

    GuiManager() = default;
    virtual ~GuiManager() = default;

    // The window's id, or -1 when no window of that name is open.
    virtual std::int32_t findWindow(const char* name);
    virtual void closeWindow(std::int32_t id);
    // Opens the named message window with a text ("$id", or "$id|$yes|$no" for a question);
    // defaultNo presets the answer to no. The window's id, or -1.
    virtual std::int32_t openMessage(const char* windowName, const char* text, bool defaultNo);
    // kYes or kNo once answered, kNoAnswer while open (or for an unknown id).
    virtual std::int32_t getAnswer(std::int32_t id);
    // 3 error or cancel, 4 confirm, 5 cursor move, 74 delete.
    virtual void playSound(std::int32_t number);
    // The text cursor's own sound.
    virtual void playCursorSound();
    virtual void recomputeInputFocus();
    virtual std::uint8_t getInputState();
    // Sets or clears bits of the input-state byte (kTextEntryActive: a text entry is open).
    virtual void setInputState(std::uint8_t bits, bool on);
    // Width in pixels of the text (the game's multibyte text) in the GUI's text font, at
    // most kMaxTextWidth; 0 without a GUI.
    virtual std::int32_t measureTextWidth(const char* text);
    static constexpr std::int32_t kMaxTextWidth = 1280;
    // GuiTextureManager: true when a texture of that name is loaded.
    virtual bool hasTexture(const char* name);
    // Notifications of the settings files.
    virtual void onButtonLayoutChanged();
    virtual void onKeyGlyphsChanged();
    // The input hub's GUI client calls it in frames with pad input; the manager reads the
    // pad records itself.
    virtual void handleInput();
    // The field's map-screen refresh: under the lock, tells the current map screen to update.
    // No map screen exists yet, so the call is only counted.
    virtual void refreshMapScreen();
    std::int32_t mapScreenRefreshCount() const { return mapScreenRefreshes_; }

    // The manager's lock, recursive for its holder.
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

    // The text table, each under the lock. The plain-table entry of an id ("$..."), its
    // text staying in the table; null when absent.
    const TextEntry* findTextEntry(const char* id);
    // A new copy of the id's text from the packed resources (free with
    // GuiTxtResManager::freeText), or null.
    char* getDecodedText(const char* id);
    // Registers a loaded text pack under name: -1 for data under 20 bytes (nothing is
    // registered) or a table the text system refuses, else 0.
    std::int32_t addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size);
    void removeTextData(const FixedName& name);
    // The id's packed text into buffer; the bytes written, 0 when absent.
    std::int32_t decodeTextInto(const char* id, char* buffer, std::int32_t size);
    // Drops every table (shutdown and tests).
    void clearTextTable();
    static constexpr std::size_t kMinTextDataSize = 20;

private:
    std::uint8_t inputState_ = 0;
    std::int32_t mapScreenRefreshes_ = 0;
    std::recursive_mutex lock_;
    GuiTxtResManager textTable_;
};

// The published manager; never null (the "absent" manager until one is set).
GuiManager* getGuiManager();
// manager null puts the "absent" manager back.
void setGuiManager(GuiManager* manager);

}  // namespace vireo::gui
