/*
 * Puts a debug shell behind the keyboard: key events go from the device to InputDistributor, which
 * either acts on them (open, close, page) or passes them through two proxy objects to the shell.
 * The proxies keep the shell off the real keyboard, so a closed terminal hides the keys from it
 * without the shell knowing. DebugTerminal adds two more sources of input, the window's typed text
 * and lines read from standard input by a second thread. The free functions at the end work on one
 * process-wide terminal, and some of them build it on first use. The reader's queue is the one
 * place guarded by a lock; the rest expects a single thread.
 */
#include <app/common/debug_terminal/Terminal.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vireo::debug::terminal {

namespace kb = io::keyboard;

namespace {

// DirectInput codes, in the same numbering as kTerminalOpenKey. With Alt held, P or Up pages back
// and N or Down pages forward; F5 and F6 change the keyboard's read mode.
constexpr std::uint32_t kKeyP = 25;
constexpr std::uint32_t kKeyN = 49;
constexpr std::uint32_t kKeyF5 = 63;
constexpr std::uint32_t kKeyF6 = 64;
constexpr std::uint32_t kKeyUp = 200;
constexpr std::uint32_t kKeyDown = 208;

// Forwards every query to the real keyboard and holds the one listener (the shell).
class KeyboardProxy : public kb::IKeyboard {
public:
    // Null while no real keyboard is attached; a forwarded query in that state ends in fatal().
    kb::IKeyboard* target = nullptr;
    kb::IKeyboardListener* listener = nullptr;

    void addListener(kb::IKeyboardListener* l) override {
        if (listener != nullptr) plat::os::fatal("[Terminal] keyboard proxy holds one listener");
        listener = l;
    }
    void removeListener(kb::IKeyboardListener* l) override {
        if (l != listener) plat::os::fatal("[Terminal] keyboard proxy: removing a listener never added");
        listener = nullptr;
    }
    void getState(kb::KeyState* out) const override { real()->getState(out); }
    bool isModifierDown(const std::uint32_t* code) const override { return real()->isModifierDown(code); }
    bool isConnected() const override { return real()->isConnected(); }
    void deviceHook1() override { real()->deviceHook1(); }
    void setLayout(const std::uint32_t* layout) override { real()->setLayout(layout); }
    void deviceHook2(std::uint32_t value) override { real()->deviceHook2(value); }
    void deviceHook3(std::uint32_t value) override { real()->deviceHook3(value); }
    void setReadMode(const kb::ReadMode* mode) override { real()->setReadMode(mode); }

private:
    // Each forwarded query passes through here, so a call made outside the span between onAttached
    // and onDetached stops with a message instead of following a null pointer.
    kb::IKeyboard* real() const {
        if (target == nullptr) plat::os::fatal("[Terminal] keyboard query without a keyboard");
        return target;
    }
};

// Holds one device-state listener and passes it the proxy keyboard.
class KeyboardDeviceProxy : public kb::IKeyboardDevice {
public:
    kb::IDeviceStateListener* listener = nullptr;

    kb::IKeyboard* attached = nullptr;  // the proxy keyboard while a real one is attached

    // A listener that registers after the keyboard was attached is told at once, so it does not
    // matter whether the shell or the keyboard arrives first.
    void addStateListener(kb::IDeviceStateListener* l) override {
        listener = l;
        if (listener != nullptr && attached != nullptr) listener->onAttached(attached);
    }
    void removeStateListener(kb::IDeviceStateListener* l) override {
        if (l == listener) listener = nullptr;
    }
    // Listeners get their keyboard through onAttached, so asking for one by number counts as a
    // programming error.
    kb::IKeyboard* getKeyboard(std::uint32_t) override {
        plat::os::fatal("[Terminal] the shell's keyboard device has no keyboards to hand out");
    }
    void update() override {}
};

}  // namespace

// Sits between the real device and the shell. It is the listener of the one keyboard it accepted,
// and owns both proxies, so it has to outlive the shell's use of them.
class Terminal::InputDistributor : public kb::IDeviceStateListener, public kb::IKeyboardListener {
public:
    // Registers in the body, when the proxies are already built, so an onAttached call made from
    // inside addStateListener finds them ready. A null device just means that no keys arrive.
    InputDistributor(Terminal& terminal, kb::IKeyboardDevice* device) : terminal_(terminal), device_(device) {
        if (device_ != nullptr) device_->addStateListener(this);
    }
    ~InputDistributor() override {
        // Runs the normal detach first, so the keyboard drops its pointer to this object before
        // the object goes.
        if (keyboard_ != nullptr) onDetached(keyboard_);
        if (device_ != nullptr) device_->removeStateListener(this);
    }

    kb::IKeyboardDevice* proxyDevice() { return &deviceProxy_; }

    void onAttached(kb::IKeyboard* keyboard) override {
        if (keyboard_ != nullptr) return;  // a second keyboard is ignored
        keyboard_ = keyboard;
        keyboard->addListener(this);
        // The target is set before the shell's listener hears of the keyboard, because a query
        // made from inside its onAttached would otherwise hit the null target and be fatal.
        proxy_.target = keyboard;
        deviceProxy_.attached = &proxy_;
        if (deviceProxy_.listener != nullptr) deviceProxy_.listener->onAttached(&proxy_);
    }
    void onDetached(kb::IKeyboard* keyboard) override {
        if (keyboard != keyboard_) return;
        // The reverse order of onAttached: the listener is told while the proxy still has its
        // target, so it can still query the keyboard while it lets go.
        if (deviceProxy_.listener != nullptr) deviceProxy_.listener->onDetached(&proxy_);
        deviceProxy_.attached = nullptr;
        proxy_.target = nullptr;
        keyboard->removeListener(this);
        keyboard_ = nullptr;
    }
    // While closed, the opening key is the one key acted on and the others are dropped. While
    // open, the close key and the Alt paging keys are used up here, and what remains goes to the
    // shell.
    void onKeyDown(const std::uint32_t* key, kb::IKeyboard* keyboard) override {
        if (!terminal_.isOpen()) {
            if (*key == kTerminalOpenKey) {
                terminal_.open();
                // Its own key-up and character are not typed.
                openedBy_ = true;
                // Read once by typeText, which drops the character that the window may send for
                // the same key press.
                terminal_.openingCharacter_ = true;
            }
            return;
        }
        if (*key == kTerminalCloseKey) {
            terminal_.close();
            return;
        }
        const bool alt = keyboard->isModifierDown(&kb::kModAlt);
        if (alt && (*key == kKeyP || *key == kKeyUp)) {
            terminal_.pageUp();
            return;
        }
        if (alt && (*key == kKeyN || *key == kKeyDown)) {
            terminal_.pageDown();
            return;
        }
        // Typing brings the view back to the newest lines, where the input line is drawn.
        terminal_.clear();
        // The shell is handed the proxy as the source of the key, not the real keyboard, so
        // whatever it asks or registers goes through the proxy.
        if (proxy_.listener != nullptr) proxy_.listener->onKeyDown(key, &proxy_);
    }
    void onKeyUp(const std::uint32_t* key, kb::IKeyboard* keyboard) override {
        // Also drops the release of the close key, since its key-down has already closed the
        // terminal.
        if (!terminal_.isOpen()) return;
        // Swallows one release of the opening key, whose key-down the shell did not see. Later
        // presses of that key while open reach the shell in full.
        if (openedBy_ && *key == kTerminalOpenKey) {
            openedBy_ = false;
            return;
        }
        // The mode changes on release and on the real keyboard. The release is still passed on to
        // the shell below.
        if (*key == kKeyF5) {
            const kb::ReadMode mode = kb::ReadMode::InputChar;
            keyboard->setReadMode(&mode);
        } else if (*key == kKeyF6) {
            const kb::ReadMode mode = kb::ReadMode::Packet;
            keyboard->setReadMode(&mode);
        }
        if (proxy_.listener != nullptr) proxy_.listener->onKeyUp(key, &proxy_);
    }

private:
    Terminal& terminal_;
    kb::IKeyboardDevice* device_;
    // The accepted keyboard, or null. It is set and cleared together with proxy_.target and
    // deviceProxy_.attached.
    kb::IKeyboard* keyboard_ = nullptr;
    KeyboardProxy proxy_;
    KeyboardDeviceProxy deviceProxy_;
    bool openedBy_ = false;
};

Terminal::Terminal(IShell* shell) : shell_(shell) {}

Terminal::Terminal(IShell* shell, kb::IKeyboardDevice* device) : shell_(shell) {
    // The distributor comes first because the shell needs its proxy device. A keyboard attached
    // during this construction is not lost, as the proxy device reports it to a listener that
    // comes later.
    distributor_ = new InputDistributor(*this, device);
    shell_->setKeyboardDevice(distributor_->proxyDevice());
    // Brings the shell in line with open_, which starts out false.
    shell_->deactivate();
}

Terminal::~Terminal() {
    // The shell leaves the proxy device before the distributor that owns it goes.
    delete shell_;
    // Null for a terminal built without keyboard routing, where this does nothing.
    delete distributor_;
}

void Terminal::update() {
    if (!open_) return;
    // Counts updates while open, not time, so the cursor blinks at a rate tied to the frame rate.
    ++blink_;
    shell_->update();
}

void Terminal::draw() {
    if (!open_) return;
    const float grey[4] = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 0xd8 / 255.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DebugDraw::drawRectangle(64, 16, 1150, 700, grey, 1);
    DebugDraw::drawRectangle(64, 16, 1150, 700, white, 0);
    DebugDraw::endDrawMode();
    const LineBuffer& output = shell_->getOutput();
    const std::int32_t lines = static_cast<std::int32_t>(output.count());
    const std::int32_t page = static_cast<std::int32_t>(kTerminalPageLines);
    const std::int32_t first = std::max(0, lines + page * scrollOffset_ - page);
    const std::int32_t last = scrollOffset_ == 0 ? lines : std::min(lines, first + page + 1);
    float y = 22;
    for (std::int32_t i = first; i < last; ++i, y += 12) {
        const ShellString& line = output.line(static_cast<std::uint32_t>(i));
        DebugDraw::drawScreenText(67, y, line.substr(0, 180).c_str(), 0xffffffffu);
    }
    if (scrollOffset_ != 0) return;
    ShellString input = shell_->getInputLine();
    // Off for 15 updates, then on for 15. The underscore goes into the local copy of the input,
    // over the character at the cursor, or after the text when the cursor stands at its end.
    if ((blink_ / 15) % 2 == 1) {
        const std::uint32_t column = shell_->getCursorColumn();
        if (column < input.size())
            input[column] = '_';
        else
            input += '_';
    }
    // y carries on from the loop, so the input line follows the last output line; after a full
    // page of 55 lines it is at 22 + 55 * 12 = 682.
    DebugDraw::drawScreenText(67, y, input.substr(0, 180).c_str(), 0xffffffffu);
}

void Terminal::open() {
    // Opening twice has no effect, so activate() and the claim on the keyboard are paired with one
    // close().
    if (open_) return;
    open_ = true;
    shell_->activate();
    io::setKeyboardTakenByTerminal(true);
    debugPrintf("[Terminal] debug terminal open\n");
}

void Terminal::close() {
    if (!open_) return;
    open_ = false;
    shell_->deactivate();
    io::setKeyboardTakenByTerminal(false);
    debugPrintf("[Terminal] debug terminal closed\n");
}

void Terminal::pageUp() {
    const std::int32_t lines = static_cast<std::int32_t>(shell_->getOutput().count());
    const std::int32_t pages = (lines + static_cast<std::int32_t>(kTerminalPageLines) - 1) / kTerminalPageLines;
    scrollOffset_ = std::max(scrollOffset_ - 1, 1 - pages);
}

void Terminal::pageDown() {
    if (scrollOffset_ < 0) ++scrollOffset_;
}

void Terminal::clear() {
    scrollOffset_ = 0;
}

// Uses the constructor without keyboard routing, so no key can open it. getShell() still returns a
// shell, so commands can be attached without a check for null.
NullTerminal::NullTerminal() : Terminal(new NullShell()) {}

namespace {

class EchoCommand : public ICommand {
public:
    void execute(const ShellString&, const std::vector<ShellString>& arguments, IOutputStream& output) override {
        ShellString line;
        // Puts a space after each argument, the last one included: "echo a b" writes "a b ".
        for (const ShellString& a : arguments) {
            line += a;
            line += ' ';
        }
        output.write(line);
    }
};

class ExitCommand : public ICommand {
public:
    // Closes the process terminal through the free function, whichever shell ran the command.
    void execute(const ShellString&, const std::vector<ShellString>&, IOutputStream&) override { closeTerminal(); }
};

// The console of the sound system; the sound operations it drives are not in this program
// yet, so only its usage is served.
class SoundCommand : public ICommand {
public:
    void execute(const ShellString&, const std::vector<ShellString>& arguments, IOutputStream& output) override {
        if (!arguments.empty()) {
            output.write("snd: the sound console is not available");
            return;
        }
        static const char* const kUsage[] = {
            "Usage:",
            "  snd play     qzb_name [group name] [fadein time]",
            "  snd play3d   qzb_name [group name] [fadein time]",
            "  snd lplay    qzb_name [fadein time]",
            "  snd lplay3d  qzb_name [fadein time]",
            "  snd stop     qzb_name [group name] [fadeout time]",
            "  snd dynamix  ratio qzb_name [group name]",
            "  snd (load|unload) qzb_name. load/unload to [__test__]",
            "  snd puts-busvol",
            "  snd busvol category busnumber volume",
            "  snd mem    ... resource memory",
            "",
            " test group name is [__test__]",
            " can't require xkq file.",
        };
        for (const char* line : kUsage) output.write(line);
    }
};

// Static objects that the shell merely points to, so they are detached, not deleted, when a
// terminal goes.
EchoCommand gEcho;
ExitCommand gExit;
SoundCommand gSound;

// The standard input's lines, read on a thread of its own until the input ends or the
// reader goes; the terminal's update takes them.
class StandardInputReader {
public:
    StandardInputReader() : thread_([this] { run(); }) {}
    ~StandardInputReader() {
        // The flag is looked at between reads, so join() waits for the read in progress to return.
        stop_.store(true);
        thread_.join();
    }
    // Returns false at once when no line is waiting, so the frame is not held up by standard
    // input.
    bool take(std::string* line) {
        std::lock_guard<std::mutex> g(lock_);
        if (lines_.empty()) return false;
        *line = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }

private:
    void run() {
        std::string line;
        while (!stop_.load()) {
            const int got = plat::os::readStandardInputLine(&line, 100);
            // A negative result ends the thread for good, while zero means no line yet and goes
            // round again to look at stop_.
            if (got < 0) return;
            if (got == 0) continue;
            // The lock is taken after the read, so take() is not blocked while the thread waits
            // for input.
            std::lock_guard<std::mutex> g(lock_);
            // A flood waits in the pipe rather than here.
            lines_.push_back(line);
        }
    }
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::deque<std::string> lines_;
    // Has to stay the last member: members are built in order of declaration, and run() uses the
    // others as soon as the thread starts.
    std::thread thread_;
};

void mirrorLine(const char* line) { plat::os::writeStandardOutputLine(line); }

// Keeps its own pointer to the concrete Shell, because the base holds it as an IShell, and typed
// text, mirroring and runLine are called on the Shell type. The base still owns and deletes it.
class DebugTerminal : public Terminal {
public:
    DebugTerminal(Shell* shell, kb::IKeyboardDevice* device) : Terminal(shell, device), shell_(shell) {}
    ~DebugTerminal() override {
        // This destructor runs before the base one, so the shell is still there for the detaching
        // below.
        delete reader_;
        // The terminal may be destroyed while open, without a close() to hand the keyboard back.
        io::setKeyboardTakenByTerminal(false);
        shell_->detachCommand(&gSound);
        // Detached twice because it was attached under two names, "loadkeys" and "ti".
        shell_->detachCommand(shell_);
        shell_->detachCommand(shell_);
        shell_->detachCommand(&gExit);
        shell_->detachCommand(&gEcho);
    }
    void update() override {
        std::string line;
        // A few lines a frame: the frame goes on while a long script is fed in.
        for (int i = 0; i < 8 && reader_ != nullptr && reader_->take(&line); ++i) shell_->runLine(line.c_str());
        // The base returns early when closed, but the lines above have run by then, so standard
        // input works with the terminal shut. If one of them was "exit", the shell is not stepped
        // in this frame.
        Terminal::update();
    }
    void typeText(const char* text) override {
        if (!isOpen() || text == nullptr) return;
        // The opening key's own character, when the window sends it after the key opened.
        const bool opening = takeOpeningCharacter();
        // The mark is cleared by the first text of any kind, but just these two characters are
        // dropped. Other text that arrives first is typed as usual.
        if (opening && (std::strcmp(text, "`") == 0 || std::strcmp(text, "~") == 0)) return;
        shell_->insertText(text);
    }
    void useTypedText() { shell_->setTypedText(true); }
    void useStandardStreams() {
        shell_->setMirror(&mirrorLine);
        // A repeated call keeps the running reader, so there are not two threads sharing the
        // input.
        if (reader_ == nullptr) reader_ = new StandardInputReader();
    }

private:
    Shell* shell_;
    StandardInputReader* reader_ = nullptr;
};

Terminal* gTerminal = nullptr;

}  // namespace

Terminal* createDebugTerminal(kb::IKeyboardDevice* device) {
    // The shell is itself the command object for "loadkeys" and "ti". It belongs to the new
    // terminal from the return on.
    Shell* shell = new Shell(selectShellKeyTable());
    shell->attachCommand("echo", &gEcho);
    shell->attachCommand("exit", &gExit);
    shell->attachCommand("loadkeys", shell);
    shell->attachCommand("ti", shell);
    shell->attachCommand("snd", &gSound);
    return new DebugTerminal(shell, device);
}

Terminal* getTerminal() {
    if (gTerminal == nullptr) gTerminal = createDebugTerminal(kb::getKeyboardDevice());
    return gTerminal;
}

Terminal* installedTerminal() { return gTerminal; }

void setTerminal(Terminal* terminal) {
    Terminal* old = gTerminal;
    // The new terminal is in place before the old one is destroyed, so code reached from the old
    // destructor does not find the dying terminal in gTerminal.
    gTerminal = terminal;
    delete old;
}

void updateTerminal() {
    // Builds the terminal on the first frame if none is installed; drawing and typed text leave
    // that to this call.
    getTerminal()->update();
}

void drawTerminal() {
    if (gTerminal != nullptr) gTerminal->draw();
}

void typeTerminalText(const char* text) {
    if (gTerminal != nullptr) gTerminal->typeText(text);
}

bool useTypedText() {
    // The cast gives null both when nothing is installed and when a NullTerminal is, so both cases
    // return false.
    auto* terminal = dynamic_cast<DebugTerminal*>(gTerminal);
    if (terminal == nullptr) return false;
    terminal->useTypedText();
    return true;
}

bool useStandardStreams() {
    auto* terminal = dynamic_cast<DebugTerminal*>(gTerminal);
    if (terminal == nullptr) return false;
    terminal->useStandardStreams();
    return true;
}

void attachShellCommand(const char* name, ICommand* command) {
    // May build the terminal, so commands can be attached before the first update. With a
    // NullTerminal they go to its NullShell.
    getTerminal()->getShell()->attachCommand(name, command);
}

void detachShellCommand(ICommand* command) {
    getTerminal()->getShell()->detachCommand(command);
}

void closeTerminal() {
    getTerminal()->close();
}

std::uint32_t selectShellKeyTable() {
    std::uintptr_t value = 0;
    if (io::getExeConfig().getIntList("keytable", &value, 1) != 1 || value == 0) return 3;
    // The setting arrives as an integer that holds the address of its text, hence the cast. A
    // missing setting, a zero or an unknown name ends in table 3.
    const char* name = reinterpret_cast<const char*>(value);
    if (std::strcmp(name, "us_101") == 0) return 1;
    if (std::strcmp(name, "us_101_caps_is_ctrl_l") == 0) return 2;
    if (std::strcmp(name, "jp_106") == 0) return 0;
    return 3;
}

}  // namespace vireo::debug::terminal
