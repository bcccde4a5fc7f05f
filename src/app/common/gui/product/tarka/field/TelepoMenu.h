// The teleport screen "#TelepoMenu": the teleport points the player has unlocked, by point
// number, a question, and then the player's move (field use, no caller) or the chosen point
// left as the teleport result for the screen that opened it (menu use, with its "none" row).
// The question is polled, not answered through a listener; the destructor closes it. GUI
// thread, under the lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::gui {
class GuiMainMenuFrameList;
}

namespace vireo::gui::tarka::field {

// The list's data: at most 16 entries (slot 0 may be the "none" row, a null record), each a
// point record of "r_telepopoint" and its destination, sorted by point number, equal numbers
// in sheet order. Records and vectors live in memory only.
struct TelepoListImpl {
    static constexpr std::int32_t kMaxEntries = 16, kMaxRecords = 15;
    static constexpr std::uint32_t kPointWordByte = 16;
    std::uint32_t count = 0;
    const std::uint8_t* records[kMaxEntries] = {};
    float destinations[kMaxEntries][4] = {};
    bool hasDestination[kMaxEntries] = {};

    // The point number (0-15) and icon kind of a record; -1 and 16 for the none row.
    static std::int32_t pointOf(const std::uint8_t* record);
    static std::int32_t iconOf(const std::uint8_t* record);
    // Fills from the sheet (null: empty): unlocked points only, by point number; more than 15
    // records are reported and 15 considered. With the none row slot 0 stays null.
    void build(const ds::Datasheet* sheet, bool withNoneRow);
};

class TelepoMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kResultNone = 98, kResultCancelled = 99;
    static constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundTeleport = 171;
    static constexpr std::int32_t kZoneStateMainMenuEnd = 62;
    static constexpr std::int32_t kMapIconPoints = 10;
    static constexpr float kRingUpMs = 250.0f, kRingDownMs = 500.0f;

    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };

    // Null caller: field use.
    explicit TelepoMenu(GuiProduct* caller);
    ~TelepoMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void onActivate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;

    bool onEvent(const ButtonEvent& event) override;
    void onButton1(bool repeated) override { moveCursor(-1, repeated); }
    void onButton2(bool repeated) override { moveCursor(1, repeated); }
    void onButton5() override { ask(); }
    void onButton6() override { cancel(); }

    void moveCursor(std::int32_t step, bool repeated);
    void ask();
    void cancel();

    bool fieldUse() const { return caller_ == nullptr; }
    const TelepoListImpl& entries() const { return list_; }
    std::int32_t cursor() const { return cursor_; }
    GuiMainMenuFrameList* list() const { return rows_; }
    bool isAsking() const { return asking_; }
    bool answerYes() const { return answerYes_; }
    std::int32_t questionId() const { return questionId_; }
    const char* helpText() const { return help_; }
    // The row's text id ("$telepo_name90" for the none row) and whether it carries "new".
    const char* rowTextId(std::int32_t row) const;
    bool rowIsNew(std::int32_t row) const;
    bool cursorEffectShown() const { return cursorEffectShown_; }
    float ringScaleA() const { return ringA_; }
    float ringScaleB() const { return ringB_; }
    // The question as it would be asked for the cursor row (the fallback when untranslated).
    static void questionText(bool fieldUse, const char* pointName, char* out, std::size_t size);

private:
    void buildPage();
    void refreshCells();
    void refreshCursorEffect();
    void startRing(float toA, float toB, float durationMs);
    void advanceRing(float ms);
    void applyRing() const;
    void pollAnswer();
    void teleport();
    void closeQuestion();

    GuiProduct* caller_;
    TelepoListImpl list_;
    GuiMainMenuFrameList* rows_ = nullptr;
    std::int32_t cursor_ = 0;
    std::int32_t top_ = 0;
    bool built_ = false;
    bool ready_ = false;
    bool asking_ = false;
    bool answerYes_ = false;
    bool answered_ = false;
    bool cursorEffectShown_ = false;
    std::int32_t questionId_ = -1;
    float ringA_ = 1.0f, ringB_ = 1.0f;
    float ringFrom_[2] = {1.0f, 1.0f}, ringTo_[2] = {1.0f, 1.0f};
    float ringTime_ = 0.0f, ringDuration_ = 0.0f;
    std::uint8_t seenState_ = kConstructed;
    char help_[32] = {};
    char rowTexts_[TelepoListImpl::kMaxEntries][96] = {};
    HidListener hidListener_;
};

}  // namespace vireo::gui::tarka::field
