// The automatic talk log "#AutoTalkLog": the field's overheard talk. Every text put in takes an
// id from the screen id pool (a script ends it as it destroys a screen) and is cut into lines
// of 520 pixels of the system font, each line opening in the colour and 0x02 state in which the
// one before it ended. At most four texts are active: a fifth ends the oldest silently. An
// ended text's lines are stamped with the field's running time and purged 3000 ms later. The
// ids still active when a log is destroyed wait in a class-wide queue of eight, so a script
// can still end them. The auto-hide and lock words are shared by every log and outlive it.
// The rows' scrolling, fading and the faces are not drawn yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo::gui {

// A GUI heap buffer: the colour code (index c, when nonzero) and the 0x02 byte (when state02)
// of the language, then the bytes [start, end) and a terminator. Null when the heap is full.
char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02,
                           std::int32_t language);
char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02);

struct TalkLogLine {
    struct HeapFree {
        void operator()(char* text) const;
    };
    std::unique_ptr<char, HeapFree> text;
    std::int32_t slot = 4;  // row 0 (top) to 4 (bottom)
    bool speaker = false;
    std::uint8_t colourIndex = 0;
    std::int32_t textId = -1;   // -1 once the text has ended
    std::uint32_t endStamp = 0;  // running time when the text ended; 0 while active
};

class GuiAutoTalkLog : public GuiProduct {
public:
    static constexpr std::size_t kMaxActiveIds = 4;
    static constexpr std::size_t kMaxEndedIds = 8;
    static constexpr std::uint32_t kEndedLineMs = 3000;
    static constexpr std::int32_t kLineWidth = 520;

    GuiAutoTalkLog();
    ~GuiAutoTalkLog() override;

    // The text's id (-1 when the lock is on, or, still taking the text, when the pool is full).
    // speaker names the speaker's scene object, work its actor data name.
    std::int32_t addText(const FixedName& speaker, const char* text, const FixedName& work);
    // An active id (endText) or one queued by a destroyed log (endOldText): released, true;
    // false for any other.
    bool endText(std::int32_t id);
    static bool endOldText(std::int32_t id);
    // Removes the oldest lines whose text ended at least 3000 ms ago, up to the first that did not.
    void purgeEndedLines();
    void open(bool immediate, bool takeInput) override;
    void close(bool immediate) override;
    void update(float timeStep) override;

    const std::vector<TalkLogLine>& lines() const { return lines_; }
    const std::vector<std::int32_t>& activeIds() const { return activeIds_; }
    float hideTimer() const { return hideTimer_; }
    void setHideTimer(float ms) { hideTimer_ = ms; }
    std::int32_t lastSpeaker() const { return lastSpeaker_; }
    static const std::vector<std::int32_t>& endedIds() { return endedIds_; }
    static void clearEndedIds() { endedIds_.clear(); }

    static std::int32_t autoHide;
    static std::int32_t lockWord;

private:
    void stamp(std::int32_t id);
    std::int32_t speakerIndex(const FixedName& speaker, const char* text) const;

    std::vector<TalkLogLine> lines_;
    std::vector<std::int32_t> activeIds_;
    float hideTimer_ = 0.0f;
    std::int32_t lastSpeaker_ = -2;
    bool hiddenByRequest_ = true;
    bool reopen_ = false;
    static std::vector<std::int32_t> endedIds_;
};

}  // namespace vireo::gui
