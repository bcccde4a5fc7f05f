// A small timed script of input events, for tests and whole-program runs. One event a line:
//
//   t=<ms>ms <device> <what...>          blank lines and lines from '#' on are ignored
//
//   padN plug | unplug                     XInput pad number N of the script
//   padN <button> down | up                A B X Y Up Down Left Right Start Back LB RB LS RS
//   padN LT|RT <0..255>                    triggers
//   padN LX|LY|RX|RY <-32768..32767>       sticks
//   ctlN plug | unplug                     generic controller number N (default axes)
//   ctlN button <0..31> down | up
//   ctlN axis <0..27> <value>              axis index type x 4 + aspect
//   ctlN hat <value>                       hundredths of a degree, -1 centred
//   key <scan code> down | up              decimal or 0x hexadecimal
//   key lost                               the keyboard loses its acquisition
//   mouse move <dx> <dy> | mouse wheel <delta> | mouse button <0..3> down | up
//
// Example: "t=120ms pad0 A down". Events run in time order (lines with equal times in text
// order) through the rig, so the devices must be the stand-in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::input::testing {

class Script {
public:
    // False with a message naming the line ("line 3: unknown button 'Q'") when the text is not
    // a script; the script is then empty.
    bool parse(const char* text, std::string* error);
    std::size_t eventCount() const { return events_.size(); }

    // Runs every event due at elapsedMs (counted from the start of the script) that has not
    // run yet; returns how many ran.
    std::size_t runUntil(std::uint32_t elapsedMs);
    bool finished() const { return next_ >= events_.size(); }
    // Unplugs what the script plugged and starts over.
    void rewind();

    struct Event {
        std::uint32_t timeMs;
        std::uint32_t line;
        std::uint8_t device;  // 0 pad, 1 ctl, 2 key, 3 mouse
        std::uint8_t index;   // pad or ctl number
        std::uint8_t action;
        std::int32_t a, b;
    };

private:
    void apply(const Event& event);

    std::vector<Event> events_;
    std::size_t next_ = 0;
    int pads_[16] = {};
    int controllers_[16] = {};
};

}  // namespace plat::input::testing
