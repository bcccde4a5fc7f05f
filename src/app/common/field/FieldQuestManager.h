// The field's quests: one FieldQuest for each row of the resident quest-control sheet, offered
// by the quest's script and day limit, activated, deactivated and cleared (taking its items),
// the lists the bulletin board reads and the two buffers of one board operation. The lasting
// state of a quest (active flag, activation day, taken and completed marks) is the database's.
// Main thread only.
#pragma once
#include "FieldQuest.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

// What the quests need of the database, the script machine, the GUI and the field API. The
// default (absent) answers: no sheet, scripts answer 0, nothing stored or held.
class IFieldQuestServices {
public:
    static constexpr std::int32_t kTakenTable = 16;
    static constexpr std::int32_t kCompletedTable = 15;
    virtual ~IFieldQuestServices() = default;
    // The quest-control sheet (resident sheet 93); null when not loaded.
    virtual const ds::Datasheet* questSheet();
    // A static method of the quest's script class called with one value; its result.
    virtual std::int32_t callScript(const FixedName& scriptClass, const FixedName& method, std::int32_t value);
    // The database's quest state of a slot.
    virtual bool questActive(std::int32_t slot);
    virtual void setQuestActive(std::int32_t slot, bool on);
    virtual std::int8_t activationDay(std::int32_t slot);
    virtual void setActivationDay(std::int32_t slot, std::int8_t day);
    // A party bit-table mark: bit number - 1 of the 150-bit table (kind 1) or number - 1001 of
    // the 512-bit one (kind 2).
    virtual bool questMark(std::int32_t table, std::int32_t kind, std::int32_t bit);
    virtual void setQuestMark(std::int32_t table, std::int32_t kind, std::int32_t bit, bool on);
    // The item bag: the count held, and count taken from it.
    virtual std::int32_t itemCount(const FixedName& item);
    virtual void takeItem(const FixedName& item, std::int32_t count);
    // The GUI's quest window and notice.
    virtual std::int32_t openQuestWindow(const char* window, std::int32_t value, std::int32_t mode);
    virtual void showQuestNotice(const char* window, std::int32_t value);
    // A named field object or map marker switched to a marker state.
    virtual void setMarkerObjectState(const FixedName& name, std::int32_t state);
};

// The services the game installs (null: the absent ones). A manager built without services of
// its own takes the installed ones each time it is reset or built.
void setFieldQuestServices(IFieldQuestServices* services);

class FieldQuestManager;

class IQuestActivationCallBack {
public:
    virtual ~IQuestActivationCallBack() = default;
    virtual void onActivated(class FieldQuest& quest) = 0;
    virtual void onDeactivated(class FieldQuest& quest) = 0;
};

class FieldQuest {
public:
    static constexpr std::int32_t kItems = 3;
    FixedName name{};
    std::int32_t number = -1;
    const std::uint8_t* row = nullptr;
    IQuestActivationCallBack* callback = nullptr;
    std::int32_t slot = -1;

    bool holds() const { return row != nullptr; }
    // Texts of the row (empty without one): 1 window, 2 is-active, 3 clear condition, 4 start,
    // 5 end, 6 board, 11 target object; scripts as names of at most 15 characters.
    const char* text(std::int32_t word) const;
    FixedName script(std::int32_t word) const;
    std::uint32_t packedA() const;
    std::uint32_t packedB() const;
    std::int32_t dayLimit() const { return std::int32_t(packedA() & 0xF); }
    std::int32_t markerState() const { return std::int32_t(packedA() >> 29 & 7); }
    std::int32_t category() const { return std::int32_t(packedB() >> 23 & 0xF); }
    FixedName itemName(std::int32_t i) const;
    std::int32_t itemCount(std::int32_t i) const;

    bool checkOffered();
    void activate();
    void deactivate();
    void clear(std::int32_t value);
    bool canClear();
    void runBoardScript(std::int32_t value);
    // The bulletin board's acceptance: the board script with 0, then the taken mark.
    void accept();
    // The bulletin board's report: cleared (the notice's value 1 on the first clear, 0 on a
    // repeat), then the completed mark.
    void complete(bool firstTime);
    bool isTaken();
    bool isCompleted();
    std::int32_t remainingDays();
    bool listsItem(const FixedName& item) const;
    bool active();
    std::int8_t activationDay();

private:
    friend class FieldQuestManager;
    std::int32_t call(std::int32_t word, std::int32_t value);
    void switchTarget(std::int32_t state);
    const ds::Datasheet* sheet_ = nullptr;
    IFieldQuestServices* services_ = nullptr;
};

class FieldQuestManager : public IWorldAlarmCallback, public IQuestActivationCallBack {
public:
    static constexpr std::int32_t kBufferSize = 32;

    // Null services: those installed by the game, else the absent ones.
    explicit FieldQuestManager(IFieldQuestServices* services = nullptr);
    void setServices(IFieldQuestServices* services);

    void build();
    void reset();
    void resolveRecords();
    void update();
    void beginPass();
    void beginBoardOperation();
    bool addClearedToBuffer(std::int32_t number);
    bool addAcceptedToBuffer(std::int32_t number);
    FieldQuest* findQuest(std::int32_t number);
    std::int32_t setQuestActive(std::int32_t number, bool on);
    void showQuestNotice(std::int32_t number, std::int32_t value);
    std::int32_t openQuestWindow(std::int32_t number, std::int32_t value, std::int32_t mode);
    std::int32_t getMarkerState(std::int32_t number);
    bool isItemWanted(const FixedName& item);
    std::int32_t countOfferedQuests(std::int32_t category, bool all);

    void onAlarm(WorldTime) override {}
    void onActivated(FieldQuest& quest) override;
    void onDeactivated(FieldQuest& quest) override;

    std::int32_t registeredCount() const { return registered_; }
    FieldQuest& slot(std::int32_t i) { return quests_[i]; }
    // The lists by slot index, in their order.
    struct List {
        std::int16_t slots[kQuestSlotCount];
        std::int32_t count = 0;
        void add(std::int32_t slot) { slots[count++] = std::int16_t(slot); }
        bool remove(std::int32_t slot);
        bool contains(std::int32_t slot) const;
    };
    const List& scripted() const { return scripted_; }
    const List& unscripted() const { return unscripted_; }
    const List& activeIndices() const { return active_; }
    const List& inactiveIndices() const { return inactive_; }
    const std::int32_t* cleared(std::int32_t* count) const {
        *count = clearedCount_;
        return cleared_;
    }
    const std::int32_t* accepted(std::int32_t* count) const {
        *count = acceptedCount_;
        return accepted_;
    }
    bool passPending() const { return passPending_; }

private:
    const ds::Datasheet* sheet() const;
    FieldQuest quests_[kQuestSlotCount];
    List scripted_, unscripted_, active_, inactive_;
    std::int32_t registered_ = 0;
    std::int32_t passCurrent_ = 0;
    bool passPending_ = false;
    std::int32_t cleared_[kBufferSize] = {};
    std::int32_t clearedCount_ = 0;
    std::int32_t accepted_[kBufferSize] = {};
    std::int32_t acceptedCount_ = 0;
    IFieldQuestServices* given_;
    IFieldQuestServices* services_;
};

// The row's number of a quest name (0 when absent) and the name of the first row of a number.
std::int32_t questNumberOfName(const ds::Datasheet* sheet, const FixedName& name);
FixedName questNameOfNumber(const ds::Datasheet* sheet, std::int32_t number);

}  // namespace vireo::field
