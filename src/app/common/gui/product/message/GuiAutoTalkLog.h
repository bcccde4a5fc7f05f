// The automatic talk log "#AutoTalkLog": the field's overheard talk. Every text put in takes an
// id from the screen id pool (a script ends it as it destroys a screen) and is cut into lines
// of 520 pixels of the system font, each line opening in the colour and 0x02 state in which the
// one before it ended. At most four texts are active: a fifth ends the oldest silently. An
// ended text's lines are stamped with the field's running time and purged 3000 ms later. The
// ids still active when a log is destroyed wait in a class-wide queue of eight, so a script
// can still end them. The auto-hide and lock words are shared by every log and outlive it.
// Lines show one at a time at the bottom row of the panel of "gr_btlparts01", revealed by
// characters; each later line first pushes the shown ones up a row over 250 ms, the rows
// fading towards the top, and a fifth shown line takes the top one away. The speaker's face
// shows beside the panel once its texture is loaded.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo::gui {

// A GUI heap buffer: the colour code (index c, when nonzero) and the 0x02 byte (when state02)
// of the language, then the bytes [start, end) and a terminator. Null when the heap is full.
char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02,
                           std::int32_t language);
char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02);

class GuiComponent;
class GuiPrimitiveText;
class GuiPrimitiveRectangle;
class GuiActionObject;

struct TalkLogLine {
    struct HeapFree {
        void operator()(char* text) const;
    };
    std::unique_ptr<char, HeapFree> text;
    GuiPrimitiveText* primitive = nullptr;  // a child of the line container once shown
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
    static constexpr std::int32_t kPartsResource = 19;  // "gr_btlparts01"
    static constexpr float kScrollMs = 250.0f;
    static constexpr std::int32_t kRows = 4;  // rows 0-4: the fifth shown line takes row 0 away
    static constexpr std::int32_t kNoFace = -1, kNoSpeaker = -2;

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
    // The display option (first value 0): rebuilt at the new size, lines and faces kept.
    void onManagerNotify(std::int32_t a, std::int32_t b, std::int32_t c) override;
    // The panel's parts for the size, the line container kept over rebuilds.
    void build(bool enlarged);
    // The speaker's face (-1: the no-face icon); the one shown before is hidden.
    void showFace(std::int32_t speaker);
    void hideFace(std::int32_t face, bool immediate);

    const std::vector<TalkLogLine>& lines() const { return lines_; }
    GuiComponent* lineContainer() const { return container_; }
    float scrollTimer() const { return scrollTimer_; }
    float lineHeight() const { return lineHeight_; }
    GuiComponent* faceGroup() const { return faceGroup_; }
    GuiComponent* noFaceIcon() const { return noFace_; }
    GuiComponent* titlePart() const { return title_; }
    std::int32_t pendingFace() const { return pendingFace_; }
    // The face icon of a face number: the group's child of its place in the child order.
    GuiPrimitiveRectangle* faceIcon(std::int32_t face) const;
    // The face number of a speaker index.
    static std::int32_t faceOfSpeaker(std::int32_t speaker);
    const std::vector<std::int32_t>& activeIds() const { return activeIds_; }
    float hideTimer() const { return hideTimer_; }
    void setHideTimer(float ms) { hideTimer_ = ms; }
    std::int32_t lastSpeaker() const { return lastSpeaker_; }
    // The face shown: -2 none, -1 the no-face icon, else a speaker index.
    std::int32_t currentFace() const { return face_; }
    static const std::vector<std::int32_t>& endedIds() { return endedIds_; }
    static void clearEndedIds() { endedIds_.clear(); }

    static std::int32_t autoHide;
    static std::int32_t lockWord;

private:
    void stamp(std::int32_t id);
    void colourLine(TalkLogLine& line, std::uint8_t alpha);
    void showLine(TalkLogLine& line);
    void removeLine(std::size_t index);
    void walkLines();
    void glide(float timeStep);
    void playParts(std::uint32_t stop, std::uint32_t play, bool finish);
    // Every face icon and the no-face icon in their out pose, at once.
    void restFaces();
    void updatePendingFace();
    std::int32_t speakerIndex(const FixedName& speaker, const char* text, const FixedName& work) const;

    std::vector<TalkLogLine> lines_;
    std::vector<std::int32_t> activeIds_;
    float hideTimer_ = 0.0f;
    std::int32_t lastSpeaker_ = -2;
    std::int32_t face_ = kNoSpeaker;
    bool hiddenByRequest_ = true;
    bool reopen_ = false;
    bool enlarged_ = false;
    float scrollTimer_ = 0.0f;
    float lineHeight_ = 24.0f;
    Varn::Kiva::Engine::Math::Vector anchor_{0.0f, 0.0f, 0.0f, 0.0f};
    GuiComponent* frame1_ = nullptr;
    GuiComponent* frame2_ = nullptr;
    GuiComponent* noFace_ = nullptr;
    GuiComponent* title_ = nullptr;
    GuiComponent* faceGroup_ = nullptr;
    GuiComponent* container_ = nullptr;
    // Two face slots: an image record naming the face's texture and the face it holds.
    struct FaceSlot {
        std::uint8_t image[64] = {};
        std::int32_t face = -1;
    };
    FaceSlot slots_[2];
    std::int32_t slot_ = 1;  // the first face goes to slot 0
    std::int32_t pendingFace_ = -1;
    static std::vector<std::int32_t> endedIds_;
};

}  // namespace vireo::gui
