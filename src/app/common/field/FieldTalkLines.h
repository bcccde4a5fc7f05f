// A talk's lines shown one after another in the GUI's talk-line window, from the line of a
// talk id along its chain of following lines; each stands until the decide button closes it.
// A chain longer than kMaxLines (one that leads back into itself) ends there. Field thread,
// or the script context that plays a talk.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldTalkLines {
public:
    static constexpr std::int32_t kMaxLines = 32;

    // Shows the first line; false (one log line naming the id) when the talk data holds no
    // line of that id or the window cannot be made.
    bool start(const FixedName& talkId);
    // True while a line stands; when one has been closed the next of the chain is shown.
    bool step();
    // Closes the standing line and ends.
    void stop();
    bool running() const { return window_ >= 0; }
    std::int32_t shownLines() const { return shown_; }

private:
    bool show(const FixedName& talkId);
    std::int32_t window_ = -1;
    std::int32_t shown_ = 0;
    FixedName next_{};
};

}  // namespace vireo::field
