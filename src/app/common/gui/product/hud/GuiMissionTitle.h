// The mission title "#MISTITLE": a banner announcing a mission or a special event, shown for a
// fixed time of active play; with input the decide button cuts it short. Its tree comes from
// the text and type: the performance banner of "gr_cinematic" for "$abcb_perf", the battle
// mission banners of "gr_bmission" for types 1 and 2, else (and when those are missing) the
// title's own plate of "gr_mission3" with the text on every glyph-font label.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMissionTitle : public GuiProduct {
public:
    static constexpr std::int32_t kOwnResource = 30;      // "gr_mission3"
    static constexpr std::int32_t kMissionResource = 41;  // "gr_bmission"
    static constexpr std::int32_t kBannerResource = 43;   // "gr_cinematic"
    static constexpr std::int32_t kBannerParts = 272, kType1Parts = 246, kType2Parts = 205;
    static constexpr std::int32_t kOwnParts = 0, kCaptionParts = 164;
    // Banners of resources stamped after this date carry a sign line.
    static constexpr std::int32_t kBannerSignStamp = 2011072711;
    static constexpr float kOwnX = 640.0f, kOwnY = 300.0f;
    static constexpr std::int32_t kSkipSound = 39;  // "system_mi_comp2"

    GuiMissionTitle();
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessMissionTitle ? this : GuiProduct::getAccessor(slot);
    }
    // Builds the tree (closed) and hands the title to the manager; the creator opens it.
    void build(const char* text, std::int32_t duration, bool destroyAfter, bool takeInput, std::int32_t type,
               bool caption);
    // Counts active time; at the duration it closes (to be destroyed with destroy-after).
    void updateActive(float ms) override;
    // The timer jumps to the duration, with the skip sound: it closes on the next active frame.
    void skip();

    float timer() const { return timer_; }
    std::int32_t duration() const { return duration_; }
    bool destroysAfter() const { return destroyAfter_; }
    // The text as given (a "$" id or a literal).
    const char* text() const { return given_; }
    // The caption line as formatted (empty without one).
    const char* captionText() const { return caption_; }
    // The database's title caption record the caption line is formatted from.
    static constexpr std::int32_t kCaptionRecord = 0;

private:
    void buildOwnPlate(const char* text, bool plain);
    void buildCaption();
    GuiString text_;
    char given_[256] = {};
    char caption_[256] = {};
    float timer_ = 0.0f;
    std::int32_t duration_ = 0;
    bool destroyAfter_ = false;
};

// The text on the glyph-font label of every object of the sibling chain from first and of
// their subtrees; labels of parts 161 and 162 draw with blend mode 3, the others with 1.
void setTextOnFontLabels(GuiActionObject* first, const char* text);

}  // namespace vireo::gui
