// The debug shell: an edit line with history and kill buffer fed by keyboard events, an
// output buffer of the newest 384 lines and a table of up to 256 named commands. A submitted
// line runs on the next update: its first space-separated word picks the command (exact
// match), the rest are its arguments. Frame thread only; no locks.
#pragma once
#include <app/common/io/keyboard/Keyboard.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vireo::debug::terminal {

// Strings of the shell; the bytes they hold and the peak are counted.
std::size_t shellStringBytesNow();
std::size_t shellStringBytesPeak();
namespace detail {
void countShellStringBytes(std::ptrdiff_t delta);
}

template <class T>
struct DebugStringAllocator {
    using value_type = T;
    DebugStringAllocator() = default;
    template <class U>
    DebugStringAllocator(const DebugStringAllocator<U>&) {}
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>().allocate(n);
        detail::countShellStringBytes(static_cast<std::ptrdiff_t>(n * sizeof(T)));
        return p;
    }
    void deallocate(T* p, std::size_t n) {
        detail::countShellStringBytes(-static_cast<std::ptrdiff_t>(n * sizeof(T)));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const DebugStringAllocator<U>&) const { return true; }
};
using ShellString = std::basic_string<char, std::char_traits<char>, DebugStringAllocator<char>>;

// A bounded list of text lines that keeps the newest `capacity` lines.
class LineBuffer {
public:
    explicit LineBuffer(std::uint32_t capacity) : capacity_(capacity) {}
    // Splits text at every '\n'. One append holds at most twice the capacity in lines: of a
    // longer text only its last lines are looked at (the rest would be dropped anyway).
    void append(const char* text);
    void append(const ShellString& text) { append(text.c_str()); }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(lines_.size()); }
    const ShellString& line(std::uint32_t index) const { return lines_[index]; }
    void clear() { lines_.clear(); }

private:
    std::uint32_t capacity_;
    std::vector<ShellString> lines_;
};

// At most this many words are parsed; words beyond are dropped.
constexpr std::uint32_t kMaxParsedWords = 256;
// Splits at runs of spaces (32 only); no quoting. word is empty for an empty or all-space line.
void parseCommandLine(const ShellString& line, ShellString& word, std::vector<ShellString>& arguments);

class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    virtual void write(const ShellString& text) = 0;
};

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void execute(const ShellString& word, const std::vector<ShellString>& arguments,
                         IOutputStream& output) = 0;
};

// A small text hash for debug item keys: 0 for null, else h = h * 1103515245 + byte + 12345
// from h = 1, bytes signed.
std::uint32_t hashDebugName(const char* text);

class ShellLineEditor {
public:
    ShellLineEditor();
    const ShellString& line() const { return line_; }
    std::uint32_t cursor() const { return cursor_; }
    const ShellString& killBuffer() const { return killBuffer_; }
    const LineBuffer& history() const { return history_; }

    void insert(char c);
    // The line replaced, the cursor put at min(cursor, its length); history and kill buffer kept.
    void setLine(const ShellString& line, std::uint32_t cursor);
    void home() { cursor_ = 0; }
    void end() { cursor_ = static_cast<std::uint32_t>(line_.size()); }
    void left();
    void right();
    void backspace();
    void deleteAtCursor();
    void kill();  // cut cursor..end into the kill buffer
    void yank();
    void historyPrevious();
    void historyNext();
    // Appends the line to the history (even empty) and clears line, saved text and cursor.
    void submit();

private:
    ShellString line_;
    std::uint32_t cursor_ = 0;
    LineBuffer history_{32};
    bool browsing_ = false;
    std::int32_t historyIndex_ = 0;
    ShellString saved_;
    ShellString killBuffer_;
};

class IShell {
public:
    virtual ~IShell() = default;
    virtual void setKeyboardDevice(io::keyboard::IKeyboardDevice* device) = 0;
    virtual const LineBuffer& getOutput() const = 0;
    virtual void update() = 0;
    virtual void attachCommand(const char* name, ICommand* command) = 0;
    virtual void detachCommand(ICommand* command) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual ShellString getInputLine() const = 0;
    virtual std::uint32_t getCursorColumn() const = 0;
};

constexpr std::uint32_t kShellCommandCapacity = 256;
constexpr std::uint32_t kShellOutputCapacity = 384;

class Shell : public IShell,
              public io::keyboard::IDeviceStateListener,
              public io::keyboard::IKeyboardListener,
              public ICommand {
public:
    explicit Shell(std::uint32_t keyTable);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Giving the device already set stops the program.
    void setKeyboardDevice(io::keyboard::IKeyboardDevice* device) override;
    const LineBuffer& getOutput() const override { return output_; }
    void update() override;
    // A name already registered or a 257th entry stops the program.
    void attachCommand(const char* name, ICommand* command) override;
    // An unknown command is reported and changes nothing.
    void detachCommand(ICommand* command) override;
    void activate() override { active_ = true; }
    void deactivate() override { active_ = false; }
    ShellString getInputLine() const override;
    std::uint32_t getCursorColumn() const override;

    void onAttached(io::keyboard::IKeyboard* keyboard) override;
    void onDetached(io::keyboard::IKeyboard* keyboard) override;
    void onKeyDown(const std::uint32_t* key, io::keyboard::IKeyboard* keyboard) override;
    void onKeyUp(const std::uint32_t* key, io::keyboard::IKeyboard* keyboard) override;
    // "loadkeys" and "ti".
    void execute(const ShellString& word, const std::vector<ShellString>& arguments, IOutputStream& output) override;

    // A whole line run now, as if typed and submitted (the standard input's lines): the
    // prompt line, the command, the history; whether the shell is active or not.
    void runLine(const ShellString& line);
    // Typed text from the window's character input: its printable characters at the cursor.
    void insertText(const char* text);
    // With typed text on, keys only edit (Enter, Backspace, arrows, the Ctrl chords): their
    // characters come as text, so they are not inserted a second time.
    void setTypedText(bool on) { typedText_ = on; }
    // Every output line (the prompt lines too) is also handed to the mirror (null: none).
    using Mirror = void (*)(const char* line);
    void setMirror(Mirror mirror) { mirror_ = mirror; }

    std::uint32_t keyTable() const { return keyTable_; }
    bool isActive() const { return active_; }
    const ShellLineEditor& editor() const { return editor_; }
    std::uint32_t commandCount() const { return static_cast<std::uint32_t>(commands_.size()); }
    // Writes into the output as a command would.
    IOutputStream& output() { return stream_; }

private:
    struct CommandEntry {
        ShellString name;
        ICommand* command;
    };
    class OutputStream : public IOutputStream {
    public:
        explicit OutputStream(Shell& shell) : shell_(shell) {}
        void write(const ShellString& text) override { shell_.emit(text); }

    private:
        Shell& shell_;
    };
    void emit(const ShellString& text);
    void runSubmitted(const ShellString& line);

    io::keyboard::IKeyboardDevice* device_ = nullptr;
    bool lineReady_ = false;
    ShellLineEditor editor_;
    LineBuffer output_{kShellOutputCapacity};
    OutputStream stream_{*this};
    std::vector<CommandEntry> commands_;
    bool active_ = true;
    ShellString prompt_{"> "};
    std::uint32_t keyTable_;
    bool typedText_ = false;
    Mirror mirror_ = nullptr;
};

// Every operation does nothing; registration is ignored.
class NullShell : public IShell {
public:
    void setKeyboardDevice(io::keyboard::IKeyboardDevice*) override {}
    const LineBuffer& getOutput() const override { return output_; }
    void update() override {}
    void attachCommand(const char*, ICommand*) override {}
    void detachCommand(ICommand*) override {}
    void activate() override {}
    void deactivate() override {}
    ShellString getInputLine() const override { return ShellString(); }
    std::uint32_t getCursorColumn() const override { return 0; }

private:
    LineBuffer output_{1};
};

}  // namespace vireo::debug::terminal
