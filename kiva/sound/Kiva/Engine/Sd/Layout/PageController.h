// A value handle on one page of the sound layout, for the layout bridge and the game's sound
// layer. Each operation takes the global sound lock and then the manager lock, finds the
// page and calls its operation; page id 0, an empty handle or a missing page changes
// nothing and answers the default in the comment.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class ILayoutManager;
class SoundObject;
struct SoundLayoutObject;
class SoundPage;

class PageController {
public:
    PageController() = default;
    PageController(std::int32_t pageId, ILayoutManager* manager) : pageId_(pageId), manager_(manager) {}
    PageController(const PageController&) = default;
    PageController& operator=(const PageController&) = default;
    virtual ~PageController() = default;

    bool HasObject(std::int32_t id) const;            // false
    SoundObject* GetObject(std::int32_t id) const;    // null
    // A copy of what a debugging view reads of the object, taken under the locks; false
    // (out untouched) without the object.
    bool ReadLayoutObject(std::int32_t id, SoundLayoutObject* out) const;
    void SetEnable(bool enable, std::int32_t group) const;
    std::int32_t RegisterObject(const void* record, std::int32_t id, bool copy) const;  // 0
    void RemoveObject(std::int32_t id, std::int32_t fadeMs) const;
    void RemoveGroup(std::int32_t group) const;
    // Seek pass when set, start value when above 0, then the play; 6 without the object.
    std::int32_t Play(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume, std::int32_t seekPass,
                      std::int32_t startValue) const;
    void SetVolume(std::int32_t id, float volume, std::int32_t fadeMs) const;
    void SetPos(std::int32_t id, const Math::Vector& position) const;
    void TouchObject(std::int32_t id, std::int32_t value) const;
    float GetSoundLength(std::int32_t id) const;  // 0.0
    // The object's sound stops over the fade and the object stays on its page for the next
    // play; false when the page does not hold the object.
    bool StopObject(std::int32_t id, std::int32_t fadeMs) const;

    std::int32_t GetPageId() const { return pageId_; }
    ILayoutManager* GetManager() const { return manager_; }

private:
    template <class R, class F>
    R OnPage(R fallback, F f) const;

    std::int32_t pageId_ = 0;
    ILayoutManager* manager_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
