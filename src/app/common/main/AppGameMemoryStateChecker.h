// A development guard over what the game has loaded: a running byte count per memory kind
// (main, video) and content category, with the peak of each. A peak above the category's
// expected size is reported; when switched on (flag bit 0), every count is also checked
// against the current budget state's row. It never refuses or frees anything. Any thread.
#pragma once
#include <app/common/main/GameQueries.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo {

class AppGameMemoryStateChecker {
public:
    static constexpr std::int32_t kCategoryCount = 12;
    static constexpr std::int32_t kStateCount = 2;
    static constexpr std::uint32_t kFlagBudgetCheck = 1;

    enum Category : std::int32_t {
        kVfx, kFieldVfx, kFont, kGui, kLoadGui, kBg, kPop, kCharaEnv, kEventVfx, kEvent, kSound, kHy
    };

    // What the checker asks of the zone and the background loader; a null hook answers
    // false or no name (the zone interface or the loader does not exist).
    struct Probes {
        bool (*isCurrentZone100)() = &vireo::isCurrentZone100;
        bool (*hasCurrentZones)() = nullptr;           // the zone interface holds both references
        const char* (*currentMapSetName)() = nullptr;  // the background loader's; null: none
    };

    AppGameMemoryStateChecker();
    ~AppGameMemoryStateChecker();
    AppGameMemoryStateChecker(const AppGameMemoryStateChecker&) = delete;
    AppGameMemoryStateChecker& operator=(const AppGameMemoryStateChecker&) = delete;

    void setProbes(const Probes& probes) { probes_ = probes; }
    // 0 "NAN" or 1 "FLD"; anything else stops the program.
    void setState(std::int32_t state);
    std::int32_t getState() const { return state_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }

    // Signed byte counts: positive on load, negative on release. A category outside 0-11
    // stops the program.
    void addMainMemory(std::int32_t category, std::int32_t bytes);
    void addVideoMemory(std::int32_t category, std::int32_t bytes);

    const std::uint16_t* getMainBudgetRow() const;
    const std::uint16_t* getVideoBudgetRow() const;
    void checkBudgets(bool video);

    std::int32_t getMainCurrent(std::int32_t category) const { return mainCurrent_[category]; }
    std::int32_t getVideoCurrent(std::int32_t category) const { return videoCurrent_[category]; }
    std::int32_t getMainPeak(std::int32_t category) const { return mainPeak_[category]; }
    std::int32_t getVideoPeak(std::int32_t category) const { return videoPeak_[category]; }

private:
    bool probe(bool (*hook)()) const { return hook != nullptr && hook(); }
    void checkBudgetsLocked(bool video);

    ThreadUtil::MutexEx lock_;
    std::int32_t mainCurrent_[kCategoryCount] = {};
    std::int32_t videoCurrent_[kCategoryCount] = {};
    std::int32_t mainPeak_[kCategoryCount] = {};
    std::int32_t videoPeak_[kCategoryCount] = {};
    std::int32_t state_ = 0;
    std::uint32_t flags_ = 0;
    Probes probes_;
};

}  // namespace vireo
