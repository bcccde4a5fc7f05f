// Kind 3: a live event. Characters talk on the field while the automatic scheduler places the
// cameras; a small program of up to 14 steps plays the lines, asks quiz, yes/no and
// confirmation questions and shows screens. A skipped event answers every open question with
// its default (0, 0, 1) and starts no further line.
#pragma once
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaTalkLines.h>

namespace vireo::cinema {

class CinemaContextAutomatic final : public CinemaContext,
                                     public IAutomaticCinemaActionEvent,
                                     public IAutomaticSchedulerListener {
public:
    static constexpr std::int32_t kMaxQuizNames = 5;
    static constexpr std::int32_t kMaxQuizCandidates = 128;

    // description: the live event (copied whole); null gives an event without steps.
    CinemaContextAutomatic(CinemaController* controller, const LiveEventDescription* description);

    std::int32_t getKind() const override { return 3; }
    const char* getKindName() const override { return "automatic"; }
    void prepare() override {}
    void end() override {}
    bool play() override;
    void quit() override {}
    void setPause(bool) override {}
    void skip() override;
    std::int32_t getResult() const { return result; }

    void onAction(const FixedName& name) override;
    void onFirstCamera() override;

    std::int32_t screen = -1;
    std::int32_t phase = 0;
    std::uint32_t waitTask = 0;
    std::int32_t skipped = 0;
    std::int32_t result = 0;
    std::int32_t firstCameraSeen = 0;
    std::int32_t talkValue = 0;
    std::int32_t hasQuiz = 0;
    std::int32_t pc = 0;
    std::int32_t programState = 0;
    std::uint32_t programLoadTask = 0;
    std::int32_t quizCount = 0;
    LiveEventDescription description;
    FixedName eventName{};
    FixedName quizNames[kMaxQuizNames];

private:
    bool runProgram();
    void startStep();
    void waitStep();
    void resolveQuizNames();
    void destroyScreen();
    ICinemaTalkManager* talk() const;
};

}  // namespace vireo::cinema
