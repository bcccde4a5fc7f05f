// The sound layout's pages of placed 3-D sound objects, as the layout bridge reaches them,
// and the driver's one-shot sounds. The sound layout subsystem registers its manager with
// SetSoundLayoutManager; until then GetSoundLayoutManager answers null (said once) and
// every page operation answers its "no page" value. Every page-controller operation and
// every one-shot function takes the sound system's global lock.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

// Sizes of the sound-layout object records by kind (1 to 11); 0 for a kind without one.
std::uint32_t GetSoundObjectRecordSize(std::uint32_t kind);

// One page of placed sound objects, as the layout bridge reaches it.
class LayoutPage {
public:
    virtual ~LayoutPage() = default;
    virtual void Switch(std::int32_t on, std::int32_t fade) = 0;
    // The page keeps its own copy of the record; the object id, negative on refusal.
    virtual std::int32_t AddObject(const void* record, std::int32_t serial, std::int32_t flag) = 0;
    virtual void RemoveObject(std::int32_t object, std::int32_t flag) = 0;  // object -1: all of them
    virtual void SetObjectValues(std::int32_t object, float a, float b) = 0;
    virtual void SetObjectSwitch(std::int32_t object, std::int32_t on) = 0;
    virtual void SetObjectPosition(std::int32_t object, const float position[4]) = 0;
    virtual bool IsObjectPlaying(std::int32_t object) = 0;
};

class LayoutPageController;

// The manager as the layout bridge reaches it.
class LayoutBridge {
public:
    virtual ~LayoutBridge() = default;
    // The page's number, or negative when the manager refuses it.
    virtual std::int32_t CreatePage(std::int32_t number) = 0;
    virtual LayoutPage* FindPage(std::int32_t number) = 0;
    LayoutPageController MakePageController(std::int32_t number);
    virtual void DeletePage(std::int32_t number) = 0;  // 0 is ignored
    virtual void StopOneShotOnPages(std::uint32_t handle) = 0;
    virtual void SetOneShotValueOnPages(std::uint32_t handle, float value) = 0;
    virtual void SetParameters(std::int32_t a, std::int32_t b, float c, float d) = 0;
    virtual bool QueryState() = 0;
};

// A view of one page for the length of a call; a missing page answers -1 or false.
class LayoutPageController {
public:
    LayoutPageController(LayoutBridge* manager, std::int32_t number) : manager_(manager), number_(number) {}

    bool Exists();
    void Switch(std::int32_t on, std::int32_t fade);
    std::int32_t AddObject(const void* record, std::int32_t serial, std::int32_t flag);
    void RemoveObject(std::int32_t object, std::int32_t flag);
    void SetObjectValues(std::int32_t object, float a, float b);
    void SetObjectSwitch(std::int32_t object, std::int32_t on);
    void SetObjectPosition(std::int32_t object, const float position[4]);
    bool IsObjectPlaying(std::int32_t object);

private:
    LayoutPage* Page();  // under the lock

    LayoutBridge* manager_;
    std::int32_t number_;
};

// The process-wide manager (not owned); null until registered.
LayoutBridge* GetSoundLayoutManager();
void SetSoundLayoutManager(LayoutBridge* manager);

}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd {

// A sound from the two ids given the parameter and the position, started; its handle, 0
// without a driver or when the sound could not be made.
std::uint32_t PlayOneShotSound(std::uint32_t firstId, std::int32_t secondId, float parameter, const float position[4]);
// Every page and the driver stop the handle / receive the value for it.
void StopOneShotSound(std::uint32_t handle);
void SetOneShotSoundValue(std::uint32_t handle, float value);

}  // namespace Varn::Kiva::Engine::Sd
