/*
 * Turns key events into edits of one line and runs the finished line as a command. onKeyDown
 * merely edits or sets lineReady_; the next update() sees the flag, lets runSubmitted echo, parse
 * and dispatch the line, and then has the editor move it into the history. runLine takes the same
 * path at once and puts the half-typed line back. What the shell and its commands write goes
 * through emit into the bounded output and to the mirror.
 */
#include <app/common/debug_terminal/Shell.h>

#include <app/common/debug_terminal/Terminal.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::debug::terminal {
namespace {

// Shared by all ShellStrings through their allocator. Short text that a string keeps inside its
// own object allocates nothing and is not counted.
std::size_t gStringBytes = 0;
std::size_t gStringPeak = 0;

// DirectInput key codes the shell reacts to.
constexpr std::uint32_t kKeyEscape = 1;
constexpr std::uint32_t kKeyBackspace = 14;
constexpr std::uint32_t kKeyTab = 15;
constexpr std::uint32_t kKeyEnter = 28;
constexpr std::uint32_t kKeyUp = 200;
constexpr std::uint32_t kKeyLeft = 203;
constexpr std::uint32_t kKeyRight = 205;
constexpr std::uint32_t kKeyDown = 208;
constexpr std::uint32_t kKeyDelete = 211;

}  // namespace

std::size_t shellStringBytesNow() {
    return gStringBytes;
}
std::size_t shellStringBytesPeak() {
    return gStringPeak;
}

namespace detail {
void countShellStringBytes(std::ptrdiff_t delta) {
    // Checked before the subtraction, since the unsigned total would otherwise wrap to a huge
    // value and spoil the peak as well.
    if (delta < 0 && static_cast<std::size_t>(-delta) > gStringBytes)
        plat::os::fatal("[Shell] string freed more bytes than held");
    gStringBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(gStringBytes) + delta);
    gStringPeak = std::max(gStringPeak, gStringBytes);
}
}  // namespace detail

// A text with n newlines gives n + 1 lines, so "a\n" adds "a" and an empty line, and an empty text
// adds one empty line. The text must not point into this buffer's own lines, which can move as the
// vector grows.
void LineBuffer::append(const char* text) {
    // Collect line starts, keeping only the last 2 x capacity lines of an oversized text.
    const std::size_t length = std::strlen(text);
    const std::size_t limit = static_cast<std::size_t>(capacity_) * 2;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // begin, end
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == '\n') {
            spans.emplace_back(begin, i);
            begin = i + 1;
        }
    }
    std::size_t first = spans.size() > limit ? spans.size() - limit : 0;
    // Only the newest capacity lines of this text can survive.
    first = std::max(first, spans.size() > capacity_ ? spans.size() - capacity_ : std::size_t{0});
    for (std::size_t i = first; i < spans.size(); ++i)
        lines_.emplace_back(text + spans[i].first, spans[i].second - spans[i].first);
    // With a capacity of 384, 380 lines held and 10 added, the 6 oldest go.
    if (lines_.size() > capacity_) lines_.erase(lines_.begin(), lines_.end() - capacity_);
}

// "  give sword  3" yields the word "give" and the arguments "sword" and "3". The command word
// counts towards the limit, so at most 255 arguments come out.
void parseCommandLine(const ShellString& line, ShellString& word, std::vector<ShellString>& arguments) {
    word.clear();
    arguments.clear();
    std::uint32_t words = 0;
    std::size_t i = 0;
    while (i < line.size() && words < kMaxParsedWords) {
        while (i < line.size() && line[i] == ' ') ++i;
        // Trailing spaces end here, without adding an empty word.
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        ShellString w = line.substr(start, i - start);
        if (words == 0)
            word = std::move(w);
        else
            arguments.push_back(std::move(w));
        ++words;
    }
}

// The arithmetic wraps at 32 bits: "a" gives 1103515245 + 97 + 12345 = 1103527687. An empty text
// gives 1, apart from null's 0. The cast through signed char keeps the result the same whether the
// platform's char is signed or not.
std::uint32_t hashDebugName(const char* text) {
    if (text == nullptr) return 0;
    std::uint32_t h = 1;
    for (const char* p = text; *p != '\0'; ++p)
        h = h * 1103515245u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p))) +
            12345u;
    return h;
}

ShellLineEditor::ShellLineEditor() {
    line_.reserve(384);
    saved_.reserve(384);
    killBuffer_.reserve(384);
}

// The cursor is a position between characters, from 0 to the line's length. Every edit keeps it in
// that range, which the erase and insert calls below rely on.
void ShellLineEditor::insert(char c) {
    line_.insert(line_.begin() + cursor_, c);
    ++cursor_;
}

void ShellLineEditor::setLine(const ShellString& line, std::uint32_t cursor) {
    line_ = line;
    cursor_ = std::min(cursor, static_cast<std::uint32_t>(line_.size()));
}

void ShellLineEditor::left() {
    if (cursor_ > 0) --cursor_;
}

void ShellLineEditor::right() {
    if (cursor_ < line_.size()) ++cursor_;
}

void ShellLineEditor::backspace() {
    if (cursor_ == 0 || line_.empty()) return;
    line_.erase(cursor_ - 1, 1);
    --cursor_;
}

void ShellLineEditor::deleteAtCursor() {
    if (cursor_ < line_.size()) line_.erase(cursor_, 1);
}

// The kill buffer is replaced, not extended; with the cursor at the end of the line it becomes
// empty.
void ShellLineEditor::kill() {
    killBuffer_.assign(line_, cursor_, ShellString::npos);
    line_.erase(cursor_);
}

// The cursor lands behind the inserted text and the buffer is kept, so repeated yanks line up one
// after another.
void ShellLineEditor::yank() {
    line_.insert(cursor_, killBuffer_);
    cursor_ += static_cast<std::uint32_t>(killBuffer_.size());
}

// The first step saves the typed line and shows the newest entry; further steps stop at the
// oldest. With three entries the index goes 2, 1, 0 and stays at 0. Changes made to a recalled
// line are lost on the next step.
void ShellLineEditor::historyPrevious() {
    const std::int32_t count = static_cast<std::int32_t>(history_.count());
    if (count == 0) return;
    if (!browsing_) {
        browsing_ = true;
        saved_ = line_;
        historyIndex_ = count - 1;
    } else if (historyIndex_ > 0) {
        --historyIndex_;
    }
    line_ = history_.line(static_cast<std::uint32_t>(historyIndex_));
    end();
}

void ShellLineEditor::historyNext() {
    if (!browsing_) return;
    if (historyIndex_ + 1 < static_cast<std::int32_t>(history_.count())) {
        ++historyIndex_;
        line_ = history_.line(static_cast<std::uint32_t>(historyIndex_));
    } else {
        // Stepping past the newest entry brings back the line that was being typed and ends
        // browsing.
        line_ = saved_;
        browsing_ = false;
    }
    end();
}

void ShellLineEditor::submit() {
    history_.append(line_);
    // The append can drop the oldest of the 32 entries and shift the rest, so a browsing index
    // must not outlive it.
    browsing_ = false;
    line_.clear();
    saved_.clear();
    cursor_ = 0;
}

Shell::Shell(std::uint32_t keyTable) : keyTable_(keyTable) {
    commands_.reserve(kShellCommandCapacity);
}

Shell::~Shell() {
    // The device has to be alive still, or have been replaced through setKeyboardDevice
    // beforehand.
    if (device_ != nullptr) device_->removeStateListener(this);
}

void Shell::setKeyboardDevice(io::keyboard::IKeyboardDevice* device) {
    // Null detaches the current device, but null while none is set counts as the same device too.
    if (device == device_) plat::os::fatal("[Shell] keyboard device set twice");
    if (device_ != nullptr) device_->removeStateListener(this);
    device_ = device;
    if (device_ != nullptr) device_->addStateListener(this);
}

// While the shell is inactive a finished line stays pending. The editor is cleared only after the
// run, because runSubmitted works on a reference to its line.
void Shell::update() {
    if (!active_ || !lineReady_) return;
    lineReady_ = false;
    runSubmitted(editor_.line());
    editor_.submit();
}

void Shell::runSubmitted(const ShellString& line) {
    // Echoed first, so that the command's output follows its prompt line. An empty line echoes the
    // prompt and runs nothing.
    emit(prompt_ + line);
    ShellString word;
    std::vector<ShellString> arguments;
    parseCommandLine(line, word, arguments);
    auto found = std::find_if(commands_.begin(), commands_.end(),
                              [&](const CommandEntry& e) { return e.name == word; });
    if (found != commands_.end())
        found->command->execute(word, arguments, stream_);
    else if (!word.empty())
        emit("shell: " + word + ": command not found");
}

void Shell::runLine(const ShellString& line) {
    // The line being typed stays as it is; the run line joins the history.
    const ShellString typed = editor_.line();
    const std::uint32_t cursor = editor_.cursor();
    runSubmitted(line);
    // submit() takes its text from the editor, so the run line passes through it. This also ends
    // any history browsing.
    editor_.setLine(line, 0);
    editor_.submit();
    editor_.setLine(typed, cursor);
}

void Shell::insertText(const char* text) {
    if (!active_ || text == nullptr) return;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p >= 32 && *p <= 126) editor_.insert(*p);
}

void Shell::emit(const ShellString& text) {
    output_.append(text);
    if (mirror_ != nullptr) mirror_(text.c_str());
}

// The name is copied but the command is only pointed to, so it has to be detached before it is
// destroyed.
void Shell::attachCommand(const char* name, ICommand* command) {
    for (const CommandEntry& e : commands_)
        if (e.name == name) plat::os::fatal("[Shell] command \"%s\" registered twice", name);
    if (commands_.size() >= kShellCommandCapacity) plat::os::fatal("[Shell] command table full at \"%s\"", name);
    commands_.push_back(CommandEntry{ShellString(name), command});
}

// One entry is removed per call; a command attached under two names needs two calls.
void Shell::detachCommand(ICommand* command) {
    auto found = std::find_if(commands_.begin(), commands_.end(),
                              [&](const CommandEntry& e) { return e.command == command; });
    if (found == commands_.end()) {
        reportDebugError(nullptr, __FILE__, __LINE__, 22, "%s():  %p は登録されていない",
                         "vireo::debug::terminal::Shell::detachCommand", static_cast<void*>(command));
        return;
    }
    commands_.erase(found);
}

ShellString Shell::getInputLine() const {
    return prompt_ + editor_.line();
}

// The prompt "> " takes two columns, so cursor 3 is shown at column 5.
std::uint32_t Shell::getCursorColumn() const {
    return static_cast<std::uint32_t>(prompt_.size()) + editor_.cursor();
}

void Shell::onAttached(io::keyboard::IKeyboard* keyboard) {
    keyboard->setLayout(&keyTable_);
    keyboard->addListener(this);
}

void Shell::onDetached(io::keyboard::IKeyboard* keyboard) {
    keyboard->removeListener(this);
}

void Shell::onKeyUp(const std::uint32_t*, io::keyboard::IKeyboard*) {}

void Shell::onKeyDown(const std::uint32_t* key, io::keyboard::IKeyboard* keyboard) {
    if (!active_) return;
    const std::uint32_t code = *key;
    if (code == kKeyTab || code == kKeyEscape) return;
    const bool shift = keyboard->isModifierDown(&io::keyboard::kModShift);
    const char c = shift ? io::keyboard::toShiftedCharacter(key, &keyTable_) : io::keyboard::toCharacter(key, &keyTable_);
    // A Control chord returns whether it is known or not, so its letter never reaches the line.
    if (keyboard->isModifierDown(&io::keyboard::kModControl)) {
        switch (c) {
        case 'a': editor_.home(); break;
        case 'b': editor_.left(); break;
        case 'd': editor_.deleteAtCursor(); break;
        case 'e': editor_.end(); break;
        case 'f': editor_.right(); break;
        case 'h': editor_.backspace(); break;
        // Only the flag is set here; the command runs in update(), not inside the keyboard's
        // callback.
        case 'm': lineReady_ = true; break;
        case 'n': editor_.historyNext(); break;
        case 'p': editor_.historyPrevious(); break;
        case 'u':
            // Killing cuts from the cursor on, so moving to the start first makes it take the
            // whole line.
            editor_.home();
            editor_.kill();
            break;
        case 'k': editor_.kill(); break;
        case 'y': editor_.yank(); break;
        default: break;
        }
        return;
    }
    switch (code) {
    case kKeyBackspace: editor_.backspace(); break;
    case kKeyEnter: lineReady_ = true; break;
    case kKeyUp: editor_.historyPrevious(); break;
    case kKeyLeft: editor_.left(); break;
    case kKeyRight: editor_.right(); break;
    case kKeyDown: editor_.historyNext(); break;
    case kKeyDelete: editor_.deleteAtCursor(); break;
    default:
        // A zero character means the key has none in this table.
        if (c != 0 && !typedText_) editor_.insert(c);
        break;
    }
}

// One object can serve both names, as word tells which one was used.
void Shell::execute(const ShellString& word, const std::vector<ShellString>& arguments, IOutputStream& output) {
    if (word == "loadkeys") {
        if (arguments.empty()) {
            output.write("Usage:");
            output.write(" loadkeys (us | jp106)");
        } else if (arguments[0] == "us") {
            // onKeyDown reads this member for each key, so the next key press already uses the new
            // table.
            keyTable_ = io::keyboard::kLayoutUs101;
            output.write("change to us_101");
        } else if (arguments[0] == "jp106") {
            keyTable_ = io::keyboard::kLayoutJp106;
            output.write("change to jp_106");
        } else {
            output.write(arguments[0] + " is not valid");
        }
    } else if (word == "ti") {
        output.write("Terminal information");
        output.write("Memory for ShellString");
        // std::to_string returns a string with the standard allocator, a different type from
        // ShellString, hence the step through c_str().
        output.write("  max : " + ShellString(std::to_string(shellStringBytesPeak()).c_str()) + " byte");
        output.write("  now : " + ShellString(std::to_string(shellStringBytesNow()).c_str()) + " byte");
    }
}

}  // namespace vireo::debug::terminal
