/*
 * Builds one subtitle, with an optional speaker label and plate, and counts its display time down.
 * The placing is pure arithmetic on a set of measures and runs twice in a build: first for the
 * wrap width, then, once the texts are laid out, for positions and scales. Of the shared switches,
 * the layout and the speaker names are read during the build, so a later change leaves a built
 * subtitle as it is, while the drawing switch is read at every draw.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/gui/util/GuiTextConvert.h>

#include <cstring>

namespace vireo::gui {
namespace {

// The label fonts are the manager's fonts 1-3: the subtitle font (28 points) is the third.
constexpr std::int32_t kSubtitleFontSlot = 2;
constexpr std::int32_t kSubtitleColumns = 36;
// The system font and the 14-point font (its metrics over the 28-point sheet).
constexpr std::int32_t kSystemFontSlot = 1, kSmallFontSlot = 4;
constexpr std::uint32_t kSmallFontSize = 14;
constexpr std::int32_t kSpeakerColumns = 12, kSpeakerWideColumns = 256;
constexpr std::int32_t kSpeakerBoxWidth = 330, kSpeakerBoxHeight = 28;
constexpr std::uint16_t kCentring = 0x4;

GuiTextLabel* makeLabel(const char* text, std::int32_t wrapWidth) {
    GuiTextLabel* label = newTextLabel(kSubtitleFontSlot, 0.0f, 0.0f);
    label->boxWidth = wrapWidth;
    label->setText(text);
    return label;
}

// Has to agree with the same test in layoutSubtitle: in these languages an unenlarged name sits in
// a fixed box, so the plate gets a fixed x instead of one that follows the name's width.
bool plainLanguage(std::int32_t language) { return language == 0 || (language >= 8 && language <= 10); }

}  // namespace

std::int32_t GuiCinemaMessage::layout = 1;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

// With the default measures the box is 30 * 36 = 1080 wide, x is 100, the bottom edge 666 and y
// 666 - 42 + 4 = 628. boxWidth depends on font size and language alone, which lets build ask for
// it before the line count and label widths are known.
SubtitleLayout layoutSubtitle(const SubtitleMeasures& m) {
    constexpr float kEnlarge = 4.0f / 3.0f;
    SubtitleLayout out;
    const std::int32_t s = m.fontSize;
    const std::int32_t g = m.lineSpacing;
    out.boxWidth = (m.language == 0 ? s + 1 : s + 2) * 36;
    const std::int32_t pitch = s == 28 ? 42 : s + 8;
    const std::int32_t safe = std::int32_t(float(m.screenHeight) * 0.85f);
    // The bottom edge of the safe frame.
    out.bottom = m.screenHeight - ((m.screenHeight - safe) >> 1);
    out.x = (m.screenWidth - out.boxWidth) / 2;
    out.y = out.bottom - pitch - g;
    const std::int32_t lines = m.lines < 1 ? 1 : m.lines;
    // At spacing 0 a single line drops by 4 in layout 1 and by 8 in layout 2, and three lines rise
    // by 8 in both. Two lines, or another layout value, keep the base y.
    if (m.layout == 1 || m.layout == 2) {
        if (lines == 1) out.y += m.layout == 1 ? (g + 8) >> 1 : g + 8;
        if (lines == 3) out.y -= g + 8;
    }
    if (m.enlarged) {
        const float w = float(m.labelWidth);
        // The width stops growing where the text would overrun the box: a label 900 wide would
        // reach 1200 in a 1080 box, so scaleX is 1080 / 900 = 1.2, while one 600 wide takes the
        // full 4/3.
        out.scaleX = w * kEnlarge > float(out.boxWidth) && w > 0.0f ? float(out.boxWidth) / w : kEnlarge;
        out.scaleY = kEnlarge;
        // Moves the top up by the height gained, so the enlarged block still ends near the bottom
        // edge: from y 628, 38 / 3 = 12 gives 616.
        out.y -= (out.bottom - out.y) / 3;
        // Half of the box's growth goes to the left to keep it centred: at scaleX 1.2 a 1080 box
        // moves from x 100 to -8 and spans 1296, its centre still at 640.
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

GuiCinemaMessage::GuiCinemaMessage() : GuiProduct("#CinemaMessage") {
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setDrawLayer(kDrawLayer);
}

void GuiCinemaMessage::build(const char* text, std::int32_t value, std::int32_t plain) {
    value_ = value;
    kind_ = plain;
    // A forced subtitle is read by its first 15 characters.
    char id[16] = {};
    if (text) std::memcpy(id, text, strnlen(text, 15));
    GuiInterface* frame = getGuiInterface();
    forced_ = util::isForcedSubtitle(id, frame ? frame->fieldInterfaceB : nullptr);

    GuiManager* manager = getGuiManager();
    const GuiFont* font = manager ? &manager->getFont(kSubtitleFontSlot + 1) : nullptr;
    SubtitleMeasures m;
    m.screenWidth = util::getScreenWidth();
    m.screenHeight = util::getScreenHeight();
    if (font && font->cell > 0) m.fontSize = std::int32_t(font->cell);
    // The line box beyond the glyph cell is the spacing between lines.
    if (font && font->lineBoxHeight > font->cell) m.lineSpacing = std::int32_t(font->lineBoxHeight - font->cell);
    m.language = util::currentTextLanguage();
    m.layout = layout;
    m.enlarged = manager && manager->isLargeFont();

    message_.setWithNameToken(text, true);
    auto* root = new GuiFrame();
    setRoot(root);

    const std::int32_t boxWidth = layoutSubtitle(m).boxWidth;
    subtitle_ = makeLabel(messageText(), boxWidth);
    if (manager) {
        const GuiFont& small = manager->getFont(kSmallFontSlot);
        subtitle_->secondState.bindFontTexture(small.cell == kSmallFontSize ? &small : &manager->getFont(kSystemFontSlot));
    }
    subtitle_->textPrimitive().setColumns(kSubtitleColumns, 0);
    subtitle_->textPrimitive().textFlags |= kCentring;
    // The widest line stands centred in the box, at its top.
    subtitle_->alignText(3, boxWidth, 0);
    root->appendChild(subtitle_);

    // The speaker is looked up by the text as passed in, not by the resolved message. An empty
    // message or a missing speaker id leaves out both label and plate.
    const char* speakerId = showActor && *messageText() ? util::speakerTextIdForCode(text) : nullptr;
    if (speakerId && *speakerId) {
        GuiResourceProvider* parts = manager ? manager->getProvider(kPlateResource) : nullptr;
        setProvider(parts);
        GuiActionObject* tree = parts ? parts->createParts(kPlateParts) : nullptr;
        plate_ = tree ? tree->asComponent() : nullptr;
        // A tree that is no component cannot be appended, so nothing else would take it over.
        if (tree && !plate_) delete tree;
        if (plate_) {
            for (std::uint32_t action : {1u, 2u, 3u}) GuiActionObject::removeActions(plate_, action);
            root->appendChild(plate_);
        }
        speaker_.set(speakerId, true);
        const bool boxed = plainLanguage(m.language) && !m.enlarged;
        speakerLabel_ = makeLabel(speakerText(), 0);
        if (manager) speakerLabel_->secondState.bindFontTexture(&manager->getFont(kSystemFontSlot));
        speakerLabel_->textPrimitive().setColumns(boxed ? kSpeakerColumns : kSpeakerWideColumns, 0);
        if (boxed) speakerLabel_->alignText(4, kSpeakerBoxWidth, kSpeakerBoxHeight);
        root->appendChild(speakerLabel_);
    }

    // The line count and widths come from the laid-out texts.
    subtitle_->ensureLayout();
    subtitle_->textPrimitive().centerLines(boxWidth);
    m.lines = std::int32_t(subtitle_->textPrimitive().lineCount());
    m.labelWidth = std::int32_t(subtitle_->textState().widest);
    if (speakerLabel_ && speakerLabel_->ensureLayout()) m.speakerWidth = std::int32_t(speakerLabel_->textState().widest);
    const SubtitleLayout place = layoutSubtitle(m);
    subtitle_->position = Vector(float(place.x), float(place.y), 0.0f, 1.0f);
    subtitle_->scaleX = place.scaleX;
    subtitle_->scaleY = place.scaleY;
    if (m.enlarged) subtitle_->setTextOption20(true);
    subtitle_->flags |= kObjectDirty;
    if (speakerLabel_) {
        speakerLabel_->position = Vector(place.speakerX, place.speakerY, 0.0f, 1.0f);
        if (m.enlarged) {
            speakerLabel_->scaleX = speakerLabel_->scaleY = 4.0f / 3.0f;
            speakerLabel_->setTextOption20(true);
        }
        speakerLabel_->flags |= kObjectDirty;
    }
    if (plate_) {
        plate_->position = Vector(place.plateX, place.plateY, 0.0f, 1.0f);
        plate_->flags |= kObjectDirty;
    }
    util::addSubtitleActions(root, plate_);

    adoptRootTree();
    close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    // The manager gets the product last, with its tree adopted, its state set and one update of 0
    // ms done.
    if (manager) manager->addProduct(this);
}

// The call that closes leaves the time at 0 or below, so later calls return at the first test and
// do not close again. 1000 ms at 16 ms a call runs out on the 63rd call.
void GuiCinemaMessage::updateActive(float ms) {
    if (displayTime_ <= 0.0f) return;
    displayTime_ -= ms;
    if (displayTime_ <= 0.0f) close(false);
}

void GuiCinemaMessage::draw(std::int32_t pass) {
    if (isDrawn()) GuiProduct::draw(pass);
}

}  // namespace vireo::gui
