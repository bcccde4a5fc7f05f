// The automatic talk log: the lines of the field's automatic talk, each a speaker, a text (or
// a text id the log resolves) and the speaker's 16-byte work value, with an id from the
// screen id pool so that destroying that id ends the line. Lines added while the log shows
// are current; when it closes they become old lines, kept for the closed log until it is
// shown again (trimTexts drops them). The oldest line goes once kMaxLines are held, so a long
// talk never runs the id pool dry. Its destruction tells the GUI manager. The auto-hide and
// lock words are shared by every log and outlive it. The HUD's own drawing is not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::gui {

class GuiAutoTalkLog : public GuiProduct {
public:
    static constexpr std::size_t kMaxLines = 16;
    struct Line {
        std::int32_t id;
        FixedName speaker;
        std::string text;
        FixedName work;
        bool old;
    };

    GuiAutoTalkLog();
    ~GuiAutoTalkLog() override;

    // The line's id, -1 when the id pool has none to give.
    std::int32_t addLine(const FixedName& speaker, const char* text, const FixedName& work);
    // A current (endText) or old (endOldText) line of that id: its id freed and the line
    // removed, true; false when no such line is held.
    bool endText(std::int32_t id);
    bool endOldText(std::int32_t id);
    // Closing makes every line old.
    void close(bool immediate) override;
    // Drops the old lines.
    void trimTexts();
    const std::vector<Line>& lines() const { return lines_; }

    static std::int32_t autoHide;
    static std::int32_t lockWord;

private:
    bool endLine(std::int32_t id, bool old);

    std::vector<Line> lines_;
};

}  // namespace vireo::gui
