/*
 * Turns a text of timed lines into device events and plays them into the testing rig.
 * Script::parse cuts the text into lines and words, has parseEvent check them and fill an Event,
 * and sorts the result by time. Script::runUntil then hands the events that are due to
 * Script::apply, which makes calls such as setKey or setXInputState; next_ keeps the place between
 * calls. pads_ and controllers_ map the script's device numbers to the rig's ids, with 0 for not
 * plugged, so a script must plug a pad or controller before its other events take effect.
 */
#include <plat/input/Script.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <plat/input/Input.h>
#include <plat/input/Testing.h>

namespace plat::input::testing {

namespace {

enum Device : std::uint8_t { kPad, kCtl, kKey, kMouse };
// One list serves all four devices, so an action has a meaning only together with its device:
// kButton is a key for kKey and a mouse button for kMouse.
enum PadAction : std::uint8_t { kPlug, kUnplug, kButton, kTrigger, kStick, kAxis, kHat, kLost, kMove, kWheel };

struct ButtonName {
    const char* name;
    std::uint16_t bit;
};
// Names are matched exactly, case included. LT and RT are not listed because parseEvent takes them
// earlier, as triggers with a value.
constexpr ButtonName kPadButtons[] = {
    {"A", kXInputA},        {"B", kXInputB},          {"X", kXInputX},         {"Y", kXInputY},
    {"Up", kXInputDpadUp},  {"Down", kXInputDpadDown}, {"Left", kXInputDpadLeft}, {"Right", kXInputDpadRight},
    {"Start", kXInputStart}, {"Back", kXInputBack},    {"LB", kXInputLeftShoulder}, {"RB", kXInputRightShoulder},
    {"LS", kXInputLeftThumb}, {"RS", kXInputRightThumb},
};
// A name's position is stored in the event and later indexes the array of stick pointers in apply,
// so both must keep the same order: RX is 2 in each.
constexpr const char* kSticks[] = {"LX", "LY", "RX", "RY"};

// Base 0 lets a script write 0x1E or 30 for the same number; a leading 0 means octal. On failure
// out is left as it was.
bool parseNumber(const std::string& word, std::int64_t low, std::int64_t high, std::int32_t* out) {
    // strtoll reads an empty word as 0 with nothing left over, which the test below would accept.
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(word.c_str(), &end, 0);
    // errno catches a number too long for long long, and *end a tail such as the x of "12x". The
    // range is tested before the cast to 32 bits, so the cast cannot change the value.
    if (errno != 0 || *end != 0 || value < low || value > high) return false;
    *out = std::int32_t(value);
    return true;
}

bool parseUpDown(const std::string& word, std::int32_t* out) {
    if (word == "down") return (*out = 1), true;
    if (word == "up") return (*out = 0), true;
    return false;
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Blanks at the end of a line leave i at start, and no empty word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Parses "padN" / "ctlN" into the index; false when the word is no such device.
bool deviceIndex(const std::string& word, const char* prefix, std::uint8_t* index) {
    std::size_t n = std::strlen(prefix);
    if (word.compare(0, n, prefix) != 0) return false;
    std::int32_t value = 0;
    std::string digits = word.substr(n);
    // Digits alone are allowed, since parseNumber would also take a sign, as in "pad+1".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    if (!parseNumber(digits, 0, 15, &value)) return false;
    *index = std::uint8_t(value);
    return true;
}

// Fills event from the words after the time; returns the error text, empty when fine.
std::string parseEvent(const std::vector<std::string>& w, Script::Event* e) {
    // The count includes the time, so 'padN <control> <value>' is four words. parse has already
    // made sure of three, which makes w[1] and w[2] readable before any count is checked.
    auto need = [&](std::size_t count) { return w.size() == count; };
    const std::string& dev = w[1];
    if (deviceIndex(dev, "pad", &e->index)) {
        e->device = kPad;
        if (need(3) && w[2] == "plug") return (e->action = kPlug), "";
        if (need(3) && w[2] == "unplug") return (e->action = kUnplug), "";
        if (!need(4)) return "expected 'padN <control> <value>'";
        if (w[2] == "LT" || w[2] == "RT") {
            e->action = kTrigger;
            // a picks the trigger, 0 for left and 1 for right, and b holds the value: "t=100ms
            // pad0 RT 255" gives a = 1 and b = 255.
            e->a = w[2] == "RT";
            return parseNumber(w[3], 0, 255, &e->b) ? "" : "trigger value out of 0..255";
        }
        for (int i = 0; i < 4; ++i) {
            if (w[2] == kSticks[i]) {
                e->action = kStick;
                e->a = i;
                return parseNumber(w[3], -32768, 32767, &e->b) ? "" : "stick value out of -32768..32767";
            }
        }
        for (const ButtonName& b : kPadButtons) {
            if (w[2] == b.name) {
                e->action = kButton;
                // For a pad, a is the button's bit mask, which apply sets or clears directly. For
                // a controller or mouse button it is a number instead.
                e->a = b.bit;
                return parseUpDown(w[3], &e->b) ? "" : "expected down or up";
            }
        }
        return "unknown pad control '" + w[2] + "'";
    }
    if (deviceIndex(dev, "ctl", &e->index)) {
        e->device = kCtl;
        if (need(3) && w[2] == "plug") return (e->action = kPlug), "";
        if (need(3) && w[2] == "unplug") return (e->action = kUnplug), "";
        if (need(5) && w[2] == "button") {
            e->action = kButton;
            if (!parseNumber(w[3], 0, 31, &e->a)) return "button number out of 0..31";
            return parseUpDown(w[4], &e->b) ? "" : "expected down or up";
        }
        if (need(5) && w[2] == "axis") {
            e->action = kAxis;
            if (!parseNumber(w[3], 0, 27, &e->a)) return "axis index out of 0..27";
            return parseNumber(w[4], INT32_MIN, INT32_MAX, &e->b) ? "" : "bad axis value";
        }
        if (need(4) && w[2] == "hat") {
            e->action = kHat;
            return parseNumber(w[3], -1, 35999, &e->b) ? "" : "hat value out of -1..35999";
        }
        return "unknown controller event";
    }
    if (dev == "key") {
        e->device = kKey;
        if (need(3) && w[2] == "lost") return (e->action = kLost), "";
        if (!need(4)) return "expected 'key <code> down|up'";
        e->action = kButton;
        // Code 0 is refused; keyStateIndex uses that value for a key without a place in the state.
        if (!parseNumber(w[2], 1, 255, &e->a)) return "key code out of 1..255";
        return parseUpDown(w[3], &e->b) ? "" : "expected down or up";
    }
    if (dev == "mouse") {
        e->device = kMouse;
        if (need(5) && w[2] == "move") {
            e->action = kMove;
            if (!parseNumber(w[3], INT32_MIN, INT32_MAX, &e->a)) return "bad movement";
            return parseNumber(w[4], INT32_MIN, INT32_MAX, &e->b) ? "" : "bad movement";
        }
        if (need(4) && w[2] == "wheel") {
            e->action = kWheel;
            return parseNumber(w[3], INT32_MIN, INT32_MAX, &e->a) ? "" : "bad wheel delta";
        }
        if (need(5) && w[2] == "button") {
            e->action = kButton;
            if (!parseNumber(w[3], 0, 3, &e->a)) return "mouse button out of 0..3";
            return parseUpDown(w[4], &e->b) ? "" : "expected down or up";
        }
        return "unknown mouse event";
    }
    return "unknown device '" + dev + "'";
}

}  // namespace

bool Script::parse(const char* text, std::string* error) {
    // The old events go before anything is read, and new ones are stored only at the end. A failed
    // parse therefore leaves an empty script, not the former one or half of the new one.
    events_.clear();
    next_ = 0;
    std::vector<Event> parsed;
    std::uint32_t lineNumber = 0;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, '\n');
        std::string line(p, end ? std::size_t(end - p) : std::strlen(p));
        p = end ? end + 1 : p + line.size();
        // Blank and comment lines count too, so the number in an error matches the text as an
        // editor shows it.
        ++lineNumber;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        const std::string& t = words[0];
        std::int32_t ms = 0;
        // The shortest time is "t=0ms", five characters. The first non-digit after "t=" must be
        // the m of the closing "ms", which keeps out signs and hex. For "t=250ms" the length is 7
        // and substr(2, 3) gives "250".
        if (t.size() < 5 || t.compare(0, 2, "t=") != 0 || t.compare(t.size() - 2, 2, "ms") != 0 ||
            t.find_first_not_of("0123456789", 2) != t.size() - 2 ||
            !parseNumber(t.substr(2, t.size() - 4), 0, INT32_MAX, &ms)) {
            return fail("expected a time 't=<ms>ms'");
        }
        if (words.size() < 3) return fail("expected a device and an event");
        Event e{};
        e.timeMs = std::uint32_t(ms);
        e.line = lineNumber;
        std::string why = parseEvent(words, &e);
        if (!why.empty()) return fail(why);
        parsed.push_back(e);
    }
    // Lines may stand in any order of time. The sort is stable so that events of the same
    // millisecond keep the order of the text, such as a plug followed by a button.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Event& a, const Event& b) { return a.timeMs < b.timeMs; });
    events_ = std::move(parsed);
    if (error) error->clear();
    return true;
}

std::size_t Script::runUntil(std::uint32_t elapsedMs) {
    std::size_t ran = 0;
    // An event due exactly at elapsedMs runs now. Since next_ only moves forward here, an event is
    // not applied twice, and a smaller time than before runs nothing.
    while (next_ < events_.size() && events_[next_].timeMs <= elapsedMs) {
        apply(events_[next_++]);
        // Events that apply drops, such as those of an unplugged pad, are counted as well.
        ++ran;
    }
    return ran;
}

// Unplugs what the script plugged and forgets the ids, so that the plug events create new devices
// on the next run. The parsed events stay.
void Script::rewind() {
    for (int& id : pads_) {
        if (id) unplug(id);
        id = 0;
    }
    for (int& id : controllers_) {
        if (id) unplug(id);
        id = 0;
    }
    next_ = 0;
}

void Script::apply(const Event& e) {
    switch (e.device) {
        case kPad: {
            // A reference, so that plugging and unplugging below write the id back into pads_. A
            // second plug while the id is set does nothing.
            int& id = pads_[e.index];
            if (e.action == kPlug) {
                if (!id) id = plugXInputPad();
                return;
            }
            if (!id) return;  // events of a pad that is not plugged are dropped
            if (e.action == kUnplug) {
                unplug(id);
                id = 0;
                return;
            }
            // The rig takes a whole state, so the current one is read, one control is changed and
            // all of it is written back. Starting from an empty state would release the other
            // controls.
            XInputState s{};
            xinputState(id, &s);
            ++s.packetNumber;
            if (e.action == kButton) {
                // With A held and B going down, the OR keeps A's bit; when B goes up, the AND with
                // the inverted mask clears B's bit alone.
                s.buttons = e.b ? std::uint16_t(s.buttons | e.a) : std::uint16_t(s.buttons & ~e.a);
            } else if (e.action == kTrigger) {
                (e.a ? s.rightTrigger : s.leftTrigger) = std::uint8_t(e.b);
            } else if (e.action == kStick) {
                std::int16_t* sticks[4] = {&s.thumbLX, &s.thumbLY, &s.thumbRX, &s.thumbRY};
                *sticks[e.a] = std::int16_t(e.b);
            }
            setXInputState(id, s);
            return;
        }
        case kCtl: {
            int& id = controllers_[e.index];
            if (e.action == kPlug) {
                if (!id) id = plugController(ControllerDesc{});
                return;
            }
            if (!id) return;
            if (e.action == kUnplug) {
                unplug(id);
                id = 0;
                return;
            }
            // Read, change and write back as for a pad, so the other axes, buttons and the hat
            // keep their values.
            ControllerState s{};
            controllerState(id, &s);
            if (e.action == kButton) s.buttons[e.a] = e.b ? 0x80 : 0;
            if (e.action == kAxis) s.axes[e.a] = e.b;
            if (e.action == kHat) s.hat = e.b;
            setControllerState(id, s);
            return;
        }
        case kKey:
            if (e.action == kLost) {
                loseKeyboardAcquisition();
            } else {
                setKey(std::uint32_t(e.a), e.b != 0);
            }
            return;
        case kMouse:
            if (e.action == kMove) moveMouse(e.a, e.b);
            if (e.action == kWheel) turnWheel(e.a);
            if (e.action == kButton) setMouseButton(e.a, e.b != 0);
            return;
        default:
            return;
    }
}

}  // namespace plat::input::testing
