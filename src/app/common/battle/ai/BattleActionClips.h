// The battle side of the battle action clips: the command shortcut window, aggressive actions
// with their progress and release callback, and enemy AI commands. While no battle runs the
// battle takes none of them (one log line each) and refuses aggressive actions (-1). A test
// installs a stand-in battle that answers in its place.
#pragma once
#include <cstdint>

namespace vireo::battle {

struct AiCommand {
    std::int32_t kind = 0;  // 0, 1 named signals; 2, 3 set and clear an AI flag bit; 4-6 modes
    const char* name = nullptr;
    std::int16_t count = 0;
    std::int32_t value = 0;
    std::int32_t chara = -1;
    std::int32_t flagBit = -1;
    std::int32_t mode = -1;
};

// Called by the battle when it ends an aggressive action first.
using AggressiveActionRelease = void (*)(void* context);

// The battle character index of a scene object, -1 for none.
std::int32_t battleCharaOfObject(std::int32_t object);
void startShortCut(std::int32_t chara, std::int32_t frame, const std::uint8_t* record);
void endShortCut(std::int32_t chara, const std::uint8_t* record);
// The new action's id, -1 when refused.
std::int32_t createAggressiveAction(std::int32_t chara, const std::uint8_t* record);
// The action object's release callback and its context; false for an id that names none.
bool setAggressiveActionRelease(std::int32_t id, AggressiveActionRelease release, void* context);
void setAggressiveActionProgress(std::int32_t id, std::int32_t progress);
// Clears the action object's state word, callback and context.
void clearAggressiveAction(std::int32_t id);
void sendAiCommand(const AiCommand& command);

namespace testing {
class ActionClipBattle {
public:
    virtual ~ActionClipBattle() = default;
    virtual std::int32_t battleCharaOfObject(std::int32_t object) = 0;
    virtual void startShortCut(std::int32_t chara, std::int32_t frame, const std::uint8_t* record) = 0;
    virtual void endShortCut(std::int32_t chara, const std::uint8_t* record) = 0;
    virtual std::int32_t createAggressiveAction(std::int32_t chara, const std::uint8_t* record) = 0;
    virtual bool setAggressiveActionRelease(std::int32_t id, AggressiveActionRelease release, void* context) = 0;
    virtual void setAggressiveActionProgress(std::int32_t id, std::int32_t progress) = 0;
    virtual void clearAggressiveAction(std::int32_t id) = 0;
    virtual void sendAiCommand(const AiCommand& command) = 0;
};
// Null puts the idle battle back.
void setActionClipBattle(ActionClipBattle* battle);
}  // namespace testing

}  // namespace vireo::battle
