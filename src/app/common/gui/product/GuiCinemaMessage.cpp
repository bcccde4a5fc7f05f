/*
 * Works out where a subtitle stands on the screen and builds the cutscene message window from a
 * text. layoutSubtitle depends on nothing but its measures. setMessage fills in only the screen
 * size and uses only the bottom edge of the result, then places the finished window by its own
 * scaled size. It also settles whether the text is forced, which draw later consults through
 * isDrawn.
 */
#include <app/common/gui/GuiInterface.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiCinemaMessage.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiStoryText.h>

#include <cstring>

namespace vireo::gui {

std::int32_t GuiCinemaMessage::layout = 0;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

SubtitleLayout layoutSubtitle(const SubtitleMeasures& m) {
    constexpr float kEnlarge = 4.0f / 3.0f;
    SubtitleLayout out;
    const std::int32_t s = m.fontSize;
    const std::int32_t g = m.lineSpacing;
    // With font size 28 this is 29 * 36 = 1044 for language 0 and 30 * 36 = 1080 for the others.
    out.boxWidth = (m.language == 0 ? s + 1 : s + 2) * 36;
    const std::int32_t pitch = s == 28 ? 42 : s + 8;
    // A height of 720 gives 612 here; half of the remaining 108 goes below the frame, so bottom
    // becomes 666.
    const std::int32_t safe = std::int32_t(float(m.screenHeight) * 0.85f);
    // The bottom edge of the safe frame.
    out.bottom = m.screenHeight - ((m.screenHeight - safe) >> 1);
    out.x = (m.screenWidth - out.boxWidth) / 2;
    out.y = out.bottom - pitch - g;
    const std::int32_t lines = m.lines < 1 ? 1 : m.lines;
    if (m.layout == 1 || m.layout == 2) {
        // Two lines stay where they are. With g at 0, a single line drops by 4 in layout 1 or by 8
        // in layout 2, and three lines rise by 8.
        if (lines == 1) out.y += m.layout == 1 ? (g + 8) >> 1 : g + 8;
        if (lines == 3) out.y -= g + 8;
    }
    if (m.enlarged) {
        const float w = float(m.labelWidth);
        // A label 900 wide would grow to 1200 in a box of 1080, so it is scaled by 1080 / 900 =
        // 1.2 instead. The test on w keeps a zero width out of the division.
        out.scaleX = w * kEnlarge > float(out.boxWidth) && w > 0.0f ? float(out.boxWidth) / w : kEnlarge;
        out.scaleY = kEnlarge;
        out.y -= (out.bottom - out.y) / 3;
        out.x -= std::int32_t((out.scaleX - 1.0f) * float(out.boxWidth) / 2.0f);
        out.speakerX = 97.0f;
        out.speakerY = float(out.y - 6 - 60);
        out.plateX = float(m.speakerWidth) * kEnlarge - 1255.0f;
        out.plateY = float(out.y - 6 - 38);
    } else {
        const bool plain = m.language == 0 || (m.language >= 8 && m.language <= 10);
        out.speakerX = 97.0f;
        out.speakerY = float(out.y - 50);
        out.plateX = plain ? -926.0f : float(m.speakerWidth - 1255);
        out.plateY = float(out.y - 38);
    }
    return out;
}

GuiCinemaMessage::GuiCinemaMessage() : GuiMessageWindow(0) { setName("#cinema"); }

bool GuiCinemaMessage::setMessage(const char* text, std::int32_t value, std::int32_t kind) {
    // A forced subtitle is read by its first 15 characters.
    char id[16] = {};
    if (text) std::memcpy(id, text, strnlen(text, 15));
    GuiInterface* frame = getGuiInterface();
    // Judged on the id as given, before the token is resolved; a null text leaves the id empty.
    forced_ = util::isForcedSubtitle(id, frame ? frame->fieldInterfaceB : nullptr);
    GuiString resolved;
    resolved.setWithNameToken(text, true);
    // Stored before the window is built, so both change even when setupFromText fails.
    value_ = value;
    kind_ = kind;
    // The resolved text is taken as it is.
    if (!setupFromText(0, 0, 0, 0, resolved.text() ? resolved.text() : "", 0, 0, kModeTextOnly, 0, 0)) return false;
    // The box stands centred on the safe frame's bottom edge.
    SubtitleMeasures measures;
    measures.screenWidth = util::getScreenWidth();
    measures.screenHeight = util::getScreenHeight();
    const SubtitleLayout place = layoutSubtitle(measures);
    if (GuiComponent* root = getRoot()) {
        root->position.x = float((measures.screenWidth - getScaledWidth()) / 2);
        root->position.y = float(place.bottom - getScaledHeight());
        root->flags |= kObjectDirty;
    }
    return true;
}

void GuiCinemaMessage::draw(std::int32_t pass) {
    if (isDrawn()) GuiMessageWindow::draw(pass);
}

}  // namespace vireo::gui
