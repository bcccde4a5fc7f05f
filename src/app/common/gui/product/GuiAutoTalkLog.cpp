#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiProductIds.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiAutoTalkLog.h>

namespace vireo::gui {

std::int32_t GuiAutoTalkLog::autoHide = 0;
std::int32_t GuiAutoTalkLog::lockWord = 0;

GuiAutoTalkLog::GuiAutoTalkLog() : GuiProduct("#AutoTalkLog") {
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

GuiAutoTalkLog::~GuiAutoTalkLog() {
    for (const Line& line : lines_) releaseProductId(line.id);
    getGuiManager()->releaseAutoTalkLog(this);
}

std::int32_t GuiAutoTalkLog::addLine(const FixedName& speaker, const char* text, const FixedName& work) {
    if (lines_.size() >= kMaxLines) {
        releaseProductId(lines_.front().id);
        lines_.erase(lines_.begin());
    }
    const std::int32_t id = allocateProductId();
    if (id < 0) return -1;
    lines_.push_back(Line{id, speaker, text ? text : "", work, false});
    return id;
}

bool GuiAutoTalkLog::endLine(std::int32_t id, bool old) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->id != id || it->old != old) continue;
        releaseProductId(id);
        lines_.erase(it);
        return true;
    }
    return false;
}

bool GuiAutoTalkLog::endText(std::int32_t id) {
    return id >= 0 && endLine(id, false);
}

bool GuiAutoTalkLog::endOldText(std::int32_t id) {
    return id >= 0 && endLine(id, true);
}

void GuiAutoTalkLog::close(bool immediate) {
    for (Line& line : lines_) line.old = true;
    GuiProduct::close(immediate);
}

void GuiAutoTalkLog::trimTexts() {
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (!it->old) {
            ++it;
            continue;
        }
        releaseProductId(it->id);
        it = lines_.erase(it);
    }
}

}  // namespace vireo::gui
