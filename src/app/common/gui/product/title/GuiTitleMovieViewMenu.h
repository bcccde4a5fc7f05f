// The title's chapter story viewer "#TitleMovieView": fourteen chapter rows over the title's
// effects, the chapter under the cursor lighting its own effect while its digest cutscene
// plays behind. Deciding narrates the chapter (the list hides, the chapter text shows in a
// briefing window, its voice reads it and its music replaces the title music); cancel goes
// back to the list, and cancel on the list fades everything out and closes. Before the first
// input the viewer has its loader job open the zone-240 image archive on a loader thread;
// the job lives in the viewer, so the destructor waits until the loader is done with it.
// The archive, the cutscene slot and the loader reach the GUI through hooks the game sets;
// absent ones answer "no archive", "not running" and "no loader" (said once). Main thread,
// under the GUI manager's lock, except the job's run.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/loader/AsyncLoader.h>

#include <atomic>
#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiBriefingWindow;
class GuiFrame;
class GuiHelpWindow;
class GuiTextLabel;

class TitleMovieViewMenuHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
};

class GuiTitleMovieViewMenu : public GuiProduct {
public:
    static constexpr const char* kName = "#TitleMovieView";
    static constexpr std::int32_t kChapterCount = 14;
    static constexpr std::int32_t kArchiveZone = 240;
    static constexpr float kInputDelayMs = 1000.0f;
    static constexpr std::int32_t kDigestSheet = 35;
    static constexpr const char* kTitleMusic = "music_madfade";
    static constexpr const char* kVoiceGroup = "general";
    // The row parts and their pitch.
    static constexpr float kRowTop = 116.0f, kRowPitch = 29.0f;
    static constexpr float kRowLabelWidth = 320.0f, kRowLabelHeight = 32.0f;

    // What the game hands in; null entries are absent.
    struct Services {
        // The zone's image archive (zone, part, flag) or null; its release.
        void* (*openArchive)(std::int32_t zone, std::int32_t part, bool flag) = nullptr;
        void (*closeArchive)(void* archive) = nullptr;
        // The loader the viewer's work queues on.
        loader::AsyncLoader* (*loader)() = nullptr;
        // Runs the data-sheet cutscene in the viewer's slot with a setting; its task id, 0 none.
        std::uint32_t (*runCutscene)(const char* cutscene, const char* setting) = nullptr;
        bool (*isCutsceneRunning)(std::uint32_t id) = nullptr;
        void (*rerunCutscene)(std::uint32_t id) = nullptr;
        // Whether the movie player has the narrated chapter under way.
        bool (*isMovieReady)() = nullptr;
    };
    static void setServices(const Services& services);
    static const Services& services();

    // Opens the archive on the loader thread; the release goes with the job.
    class AddFileListLoader : public loader::AsyncLoadJob {
    public:
        void run() override;
        ~AddFileListLoader() override;
        void* archive() const { return archive_; }
        bool hasRun() const { return ran_.load(); }

    private:
        void* archive_ = nullptr;
        std::atomic<bool> ran_{false};
    };

    // The chapter's music ("" none), its voice "01comn000%dhca0" with chapter + 62 and its
    // digest record; chapters outside 0-13 give empty names.
    static const char* chapterMusic(std::int32_t chapter);
    static void voiceName(std::int32_t chapter, char (&out)[16]);
    static void digestName(std::int32_t chapter, char (&out)[16]);

    GuiTitleMovieViewMenu();
    ~GuiTitleMovieViewMenu() override;

    void build();
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void getCursorRect(Vector* out) override;

    void selectChapter(std::int32_t index);
    // Each returns whether it acted.
    bool decide();
    bool cancel();
    bool cursorUp();
    bool cursorDown();
    // True while input is taken: the archive is readable and the decide delay has run out.
    bool takesInput() const { return loadStep_ == kLoadReady && inputDelay_ <= 0.0f; }

    enum LoadStep : std::int32_t { kLoadIdle = 0, kLoadRequest = 1, kLoadWaiting = 2, kLoadReady = 3 };
    enum VoiceStep : std::int32_t { kVoiceIdle = 0, kVoiceLoad = 1, kVoiceLoading = 2, kVoicePlaying = 3, kVoiceUnload = 4 };
    // The effect handles' slots.
    enum Effect : std::int32_t {
        kFxBackground = 0,
        kFxChapter0 = 1,  // fourteen chapter effects
        kFxFrame = kFxChapter0 + kChapterCount,
        kFxWorldTime,
        kFxTime,
        kFxGear,
        kFxHand,
        kFxWorldFont,
        kFxLight,
        kFxLocation,
        kFxLogo,
        kFxLocationBright,
        kFxCount
    };

    std::int32_t chapter() const { return chapter_; }
    bool playing() const { return playing_; }
    bool narrationUnderWay() const { return narrationUnderWay_; }
    std::int32_t loadStep() const { return loadStep_; }
    std::int32_t voiceStep() const { return voiceStep_; }
    float inputDelay() const { return inputDelay_; }
    const char* currentVoice() const { return voice_; }
    std::int32_t effect(std::int32_t slot) const { return slot >= 0 && slot < kFxCount ? effects_[slot] : -1; }
    std::int32_t camera() const { return camera_; }
    std::uint32_t cutscene() const { return cutscene_; }
    const AddFileListLoader& archiveLoader() const { return loader_; }
    GuiActionObject* listFrame() const { return listFrame_; }
    GuiActionObject* row(std::int32_t index) const;
    GuiTextLabel* titleLabel() const { return titleLabel_; }
    GuiBriefingWindow* bodyWindow() const { return bodyWindow_; }
    GuiHelpWindow* helpWindow() const { return helpWindow_; }
    // The object that hears the narration's start and end (none unless set).
    void setNarrator(std::int32_t object) { narrator_ = object; }

private:
    void playEffect(std::int32_t slot, const char* name, bool on);
    void switchEffect(std::int32_t slot, bool on);
    void stopEffect(std::int32_t slot, float fadeMs);
    void updateDigest();
    void updateVoice();
    void narrate(std::int32_t value);
    void waitForLoader();

    std::int32_t chapter_ = 0;
    GuiActionObject* listFrame_ = nullptr;
    GuiActionObject* listHolder_ = nullptr;
    GuiTextLabel* titleLabel_ = nullptr;
    // The texts of the caption and the button guide, which their labels show.
    GuiString captionText_, guideText_;
    GuiBriefingWindow* bodyWindow_ = nullptr;
    GuiHelpWindow* helpWindow_ = nullptr;
    char voice_[16] = {};
    float inputDelay_ = 0.0f;
    std::int32_t loadStep_ = kLoadIdle;
    std::uint32_t loadTask_ = 0;
    loader::AsyncLoader* queuedOn_ = nullptr;
    std::int32_t camera_ = -1;
    std::int32_t narrator_ = -1;
    std::int32_t effects_[kFxCount];
    bool playing_ = false;
    bool narrationUnderWay_ = false;
    bool digestRequest_ = false;
    std::uint32_t cutscene_ = 0;
    std::int32_t voiceStep_ = kVoiceIdle;
    std::uint32_t voiceRequest_ = 0;
    std::uint8_t seenState_ = kConstructed;
    AddFileListLoader loader_;
};

}  // namespace vireo::gui
