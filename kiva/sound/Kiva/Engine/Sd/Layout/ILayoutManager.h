// The sound layout manager as its callers see it: 73 operations in a fixed order. The
// LayoutManager implements it; PageController and the layout bridge reach the manager
// through it alone, so they need nothing of the manager's own header.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <Kiva/Engine/Sd/Layout/LayoutTuning.h>
#include <plat/window/Draw.h>

#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundDriver;
}

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Matrix44;
using Math::Vector;
class ListenerManager;
class PageController;
class SoundPage;

// The frame runs in two halves: PreUpdate lets the objects compete for the places of each bus,
// PostUpdate then starts, updates and stops sounds by the result. A sound driver must be set
// before that, because the places come from its bus limits.
class ILayoutManager {
public:
    using LinkSender = std::int32_t (*)(const std::uint8_t* data, std::int32_t length);
    using BankIdMapper = std::int32_t (*)(std::int32_t id);

    virtual ~ILayoutManager() = default;
    // Group -1 mutes the manager as a whole, 0 to 63 mute one group, and other numbers are
    // ignored.
    virtual void SetMute(bool mute, std::int32_t group) = 0;
    // Takes the same numbers as SetMute; a group outside -1 to 63 answers false.
    virtual bool IsMute(std::int32_t group) = 0;
    virtual void SetPause(bool pause) = 0;
    virtual bool IsPause() const = 0;
    // Accepts 0 to 3; for another index it answers false and keeps the current set.
    virtual bool SetVolumeSet(std::int32_t index) = 0;
    virtual std::uint8_t GetVolumeSet() const = 0;
    virtual void SetPanMode(std::int32_t mode) = 0;
    virtual std::int32_t GetPanMode() const = 0;
    virtual bool IsTrackMovement() const = 0;
    virtual void SetTrackMovement(bool on) = 0;
    virtual std::int32_t GetObstructionMode() const = 0;
    virtual void SetObstructionMode(std::int32_t mode) = 0;
    virtual std::int32_t GetListenerPanMode() const = 0;
    virtual void SetListenerPanMode(std::int32_t mode) = 0;
    virtual float GetRearVolumeAttenuation() const = 0;
    virtual void SetRearVolumeAttenuation(float v) = 0;
    virtual float GetRearFilterAttenuation() const = 0;
    virtual void SetRearFilterAttenuation(float v) = 0;
    virtual void GetDistanceFilterRange(float& nearRange, float& farRange) const = 0;
    virtual void SetDistanceFilterRange(float nearRange, float farRange) = 0;
    virtual void GetDistanceFilterCurve(float& scale, float& minimum) const = 0;
    virtual void SetDistanceFilterCurve(float scale, float minimum) = 0;
    virtual void RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs) = 0;
    virtual void SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs) = 0;
    virtual void RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs) = 0;
    virtual void SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs) = 0;
    virtual void SetListenerAngles(float a, float b) = 0;
    // False without a listener manager, and then a and b are not written.
    virtual bool GetListenerAngles(float& a, float& b) = 0;
    // Null is allowed: SendExtValue then drops its values.
    virtual void SetExtCallback(ISoundExtCtrlCallback* callback) = 0;
    virtual void SendExtValue(const SoundExtValue& value) = 0;
    virtual void AddPosAll(const Vector& offset, bool jump) = 0;
    // Applies to the page at index 0 alone, unlike AddPosAll, which moves every page.
    virtual void TransformPosFirstPage(const Matrix44& m) = 0;
    virtual bool PreUpdate(std::int32_t elapsedMs) = 0;
    virtual bool PostUpdate() = 0;
    // Reallocates the candidate lists of the buses, so candidates gathered before the call are
    // lost.
    virtual void SetSoundDriver(Driver::ISoundDriver* driver) = 0;
    virtual Driver::ISoundDriver* GetSoundDriver() const = 0;
    virtual void SetListenerManager(ListenerManager* listeners) = 0;
    virtual ListenerManager* GetListenerManager() const = 0;
    // Answers the id on success and also when the page already exists; 0 means that the page array
    // is full or the allocation failed.
    virtual std::int32_t CreatePage(std::int32_t id) = 0;
    // Null for an unknown id. The pointer is good until the page is deleted, so hold the lock
    // while using it.
    virtual SoundPage* FindPage(std::int32_t id) = 0;
    // Fills the caller's storage and returns it; null storage gives null.
    virtual PageController* GetPageController(PageController* storage, std::int32_t id) = 0;
    // Treats id 0 as "no page" and does nothing.
    virtual void DeletePageIfSet(std::int32_t id) = 0;
    virtual void DeletePage(std::int32_t id) = 0;
    // A null fade counts as 0 ms, here and in SetPauseAll.
    virtual void RemoveAllObjects(const TimeRecord* fade) = 0;
    virtual void RemoveAllObjects(std::int32_t fadeMs) = 0;
    virtual void SetPauseAll(bool pause, const TimeRecord* fade) = 0;
    virtual void SetPauseAll(bool pause, std::int32_t fadeMs) = 0;
    virtual bool IsBankUnused(std::uint32_t bank) = 0;
    // The pair takes effect when both groups are nonzero; with either one 0, every group has the
    // factor 1.
    virtual void SetAbGroups(std::int32_t a, std::int32_t b, float factorA, float factorB) = 0;
    virtual void GetAbGroups(std::int32_t& a, std::int32_t& b, float& factorA, float& factorB) const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Must come before a run of GetNextData calls, since it resets the cursor they share.
    virtual void BeginDataIteration() = 0;
    // Returns a positive length for each object and -1 after the last page. A 0 leaves the cursor
    // where it is, so the next call tries the same object again.
    virtual std::int32_t GetNextData(void* buffer, std::int32_t size) = 0;
    // The record must have room for kStatisticsWords integers; null answers false.
    virtual bool GetStatistics(std::int32_t* record) = 0;
    virtual void SetLinkActive(bool on) = 0;
    virtual bool IsLinkActive() const = 0;
    virtual void SetLinkFlag(bool on) = 0;
    virtual bool GetLinkFlag() const = 0;
    virtual void SetLinkLittleEndian(bool on) = 0;
    virtual bool IsLinkLittleEndian() const = 0;
    virtual void SetLinkSender(LinkSender sender) = 0;
    virtual std::int32_t SendSettings() = 0;
    virtual std::int32_t SendRequest() = 0;
    // Works through the messages in order and stops with false at the first bad one; those before
    // it stay in effect.
    virtual bool ReceiveMessages(const std::uint8_t* data, std::int32_t length) = 0;
    // Serves DrawDebugLine, which has no window arguments of its own.
    virtual void SetDebugView(plat::window::Window window, plat::window::DrawContext dc, float scale) = 0;
    virtual void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) = 0;
    virtual void MeasureAt(const Vector& position, float& loudest, float& lowestFilter) = 0;
    virtual bool WriteText(std::FILE* file) = 0;
    virtual bool ReadText(std::FILE* file) = 0;
    virtual void DrawDebugLine(const Vector& a, const Vector& b) = 0;
    virtual void SetBankIdMapper(BankIdMapper mapper) = 0;
    virtual std::int32_t MapBankId(std::int32_t id) const = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
