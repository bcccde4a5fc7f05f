// The in-game debug terminal: routes the keyboard to its shell while open, steps the shell
// each frame, scrolls the output by pages of 55 lines and draws itself over the game. One
// terminal per process, reached through the free functions below; with debug tools off the
// application installs a NullTerminal, which does nothing. The grave key (`) opens it, Escape
// closes it; while it is open the pads take no keys. Frame thread only.
#pragma once
#include <app/common/debug_terminal/Shell.h>

#include <cstdint>

namespace vireo::debug::terminal {

constexpr std::uint32_t kTerminalPageLines = 55;

class Terminal {
public:
    // Takes ownership of shell. With a keyboard device, the terminal listens for its
    // keyboards and gives the shell a proxy device that only sees keys while open.
    Terminal(IShell* shell, io::keyboard::IKeyboardDevice* device);
    virtual ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    virtual void update();
    // While open: the grey panel, the output lines of the scroll position and, at the newest
    // lines, the input line with its blinking cursor, through the debug drawing.
    virtual void draw();
    virtual IShell* getShell() { return shell_; }
    virtual void open();
    virtual void close();
    virtual void pageUp();
    virtual void pageDown();
    virtual void clear();  // back to the newest lines
    // Typed text of the window's character input, for the shell while open.
    virtual void typeText(const char* text) { (void)text; }

    bool isOpen() const { return open_; }
    std::int32_t scrollOffset() const { return scrollOffset_; }
    std::uint32_t blinkCounter() const { return blink_; }

    class InputDistributor;

protected:
    explicit Terminal(IShell* shell);  // without keyboard routing
    // Whether the terminal was opened by its key and no text has come since.
    bool takeOpeningCharacter() {
        const bool pending = openingCharacter_;
        openingCharacter_ = false;
        return pending;
    }

private:
    InputDistributor* distributor_ = nullptr;
    IShell* shell_;
    bool open_ = false;
    std::uint32_t blink_ = 0;
    std::int32_t scrollOffset_ = 0;
    bool openingCharacter_ = false;
};

class NullTerminal : public Terminal {
public:
    NullTerminal();
    void update() override {}
    void draw() override {}
    void open() override {}
    void close() override {}
    void pageUp() override {}
    void pageDown() override {}
    void clear() override {}
};

// The process terminal; the first call builds a real one over the keyboard device with the
// shell commands "echo", "exit", "loadkeys", "ti" and "snd".
Terminal* getTerminal();
// The installed terminal, null when none is (builds nothing).
Terminal* installedTerminal();
// Destroys the installed terminal and installs this one (ownership passes; null uninstalls).
void setTerminal(Terminal* terminal);
void updateTerminal();
void attachShellCommand(const char* name, ICommand* command);
void detachShellCommand(ICommand* command);
void closeTerminal();
// 1 for "us_101", 2 for "us_101_caps_is_ctrl_l", 0 for "jp_106", else 3 (the "keytable"
// setting of the executable).
std::uint32_t selectShellKeyTable();

// Builds the real shell with its built-in commands (what getTerminal does on first use).
Terminal* createDebugTerminal(io::keyboard::IKeyboardDevice* device);

// The installed terminal's draw (nothing when none is installed).
void drawTerminal();
// Typed text for the installed terminal (nothing when none is installed).
void typeTerminalText(const char* text);
// The real terminal's shell takes its characters from typed text (typeTerminalText), not
// from the keys, which then only edit. False (nothing changed) without a real terminal.
bool useTypedText();
// The real terminal mirrors its output lines on standard output, and the lines of the
// standard input run as commands on its update, open or not (read on a thread of its own
// until the input ends or the terminal goes). False without a real terminal.
bool useStandardStreams();

// The key that opens a closed terminal (DirectInput code of the grave key) and the one that
// closes an open one.
constexpr std::uint32_t kTerminalOpenKey = 41;
constexpr std::uint32_t kTerminalCloseKey = 1;

}  // namespace vireo::debug::terminal
