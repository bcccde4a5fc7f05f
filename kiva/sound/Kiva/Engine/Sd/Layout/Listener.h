// Listeners: a view matrix (world to listener space), a priority and an active flag; the
// listener manager makes the active one of highest priority current. A point listener tells
// the tool link of its changes; a line listener also sits between two other listeners (its
// ends) at a ratio. Listeners are made, found and destroyed only through ListenerManager and
// used under its lock; see LinkRecords.txt for their state records.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/Layout/IListenerHost.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Matrix44;
using Math::Vector;

enum ListenerKind : std::int32_t {
    kListenerPlain = 1,
    kListenerPoint = 2,
    kListenerLine = 3,
};

class IListener : public SdMemoryAllocator {
public:
    ~IListener() override = default;
    virtual std::int32_t GetKind() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
    // The translation row of the view matrix's inverse, w = 1.
    virtual bool GetPosition(Vector& out) const = 0;
    // Also marks the matrix as set, which raises the manager's jump flag at its next update.
    virtual bool SetMatrix(const Matrix44& view) = 0;
    virtual bool MoveMatrix(const Matrix44& view) = 0;
    virtual bool GetMatrix(Matrix44& out) const = 0;
    virtual bool SetPriority(std::uint32_t priority) = 0;
    virtual std::uint32_t GetPriority() const = 0;
    virtual void SetEnvironmentFlag(std::uint32_t flag) = 0;
    virtual std::uint32_t GetEnvironmentFlag() const = 0;
    virtual void SetEnvironmentParam(float param) = 0;
    virtual float GetEnvironmentParam() const = 0;
    // Line listeners only (others answer false, 0).
    virtual bool SetEndListener(std::int32_t id, std::uint32_t end) = 0;
    virtual std::int32_t GetEndListener(std::uint32_t end) const = 0;
    virtual bool SetRatio(float ratio) = 0;
    virtual bool GetRatio(float& out) const = 0;
    virtual bool RefersTo(std::int32_t id) const = 0;
    // False when inactive; a line listener also recomputes its position vector.
    virtual bool UpdatePosition() = 0;
    virtual void NotifyLink() = 0;
    // The 64-byte state record; returns the end of the written bytes.
    virtual std::uint8_t* WriteState(std::uint8_t* record, bool littleEndian) const = 0;
    // Reads a received state record whose length the caller checked (64 bytes, 112 for a line
    // listener); returns the end of the read bytes.
    virtual const std::uint8_t* ReadState(const std::uint8_t* record, bool littleEndian) = 0;
};

class Listener : public IListener {
public:
    Listener(std::int32_t id, IListenerHost* manager) : Listener(kListenerPlain, id, manager) {}
    ~Listener() override = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::int32_t GetKind() const override { return kind_; }
    void SetActive(bool active) override { active_ = active; }
    bool IsActive() const override { return active_; }
    bool GetPosition(Vector& out) const override;
    bool SetMatrix(const Matrix44& view) override;
    bool MoveMatrix(const Matrix44& view) override;
    bool GetMatrix(Matrix44& out) const override;
    bool SetPriority(std::uint32_t priority) override;
    std::uint32_t GetPriority() const override { return priority_; }
    void SetEnvironmentFlag(std::uint32_t flag) override { environmentFlag_ = flag; }
    std::uint32_t GetEnvironmentFlag() const override { return environmentFlag_; }
    void SetEnvironmentParam(float param) override { environmentParam_ = param; }
    float GetEnvironmentParam() const override { return environmentParam_; }
    bool SetEndListener(std::int32_t, std::uint32_t) override { return false; }
    std::int32_t GetEndListener(std::uint32_t) const override { return 0; }
    bool SetRatio(float) override { return false; }
    bool GetRatio(float&) const override { return false; }
    bool RefersTo(std::int32_t) const override { return false; }
    bool UpdatePosition() override { return active_; }
    void NotifyLink() override;
    std::uint8_t* WriteState(std::uint8_t* record, bool littleEndian) const override;
    const std::uint8_t* ReadState(const std::uint8_t* record, bool littleEndian) override;

    std::int32_t GetId() const { return id_; }
    bool IsMatrixSet() const { return matrixSet_; }
    void ClearMatrixSet() { matrixSet_ = false; }
    const Vector& GetPositionVector() const { return position_; }
    const Vector& GetSecondVector() const { return second_; }

protected:
    Listener(std::int32_t kind, std::int32_t id, IListenerHost* manager);
    // Sends the state record when the manager has a link (and, if asked, it is active).
    void SendState(bool onlyWhenActive) const;
    std::uint8_t* WriteHeader(std::uint8_t* record, bool littleEndian) const;

    std::int32_t kind_;
    std::int32_t id_;
    IListenerHost* manager_;
    Vector position_;
    Vector second_;
    Matrix44 view_;
    std::uint32_t priority_ = 0;
    std::uint32_t environmentFlag_ = 0;
    float environmentParam_ = 0.0f;
    bool active_ = true;
    bool matrixSet_ = true;
};

class PointListener : public Listener {
public:
    PointListener(std::int32_t id, IListenerHost* manager) : Listener(kListenerPoint, id, manager) {}
    bool SetMatrix(const Matrix44& view) override;
    bool MoveMatrix(const Matrix44& view) override;
    bool SetPriority(std::uint32_t priority) override;
    void NotifyLink() override;
};

class LineListener : public Listener {
public:
    LineListener(std::int32_t id, IListenerHost* manager) : Listener(kListenerLine, id, manager) {}
    bool SetMatrix(const Matrix44& view) override;
    bool MoveMatrix(const Matrix44& view) override;
    bool SetPriority(std::uint32_t priority) override;
    void NotifyLink() override;
    // False for end >= 2, an id without a listener, the listener itself, or a line listener
    // that already refers to this one (the ends would form a cycle).
    bool SetEndListener(std::int32_t id, std::uint32_t end) override;
    std::int32_t GetEndListener(std::uint32_t end) const override { return end < 2 ? ends_[end] : 0; }
    bool SetRatio(float ratio) override;
    bool GetRatio(float& out) const override;
    bool RefersTo(std::int32_t id) const override;
    // Position vector := point0 + (point1 - point0) x ratio, each point being its end offset
    // plus the end listener's position (after that listener's own update if it is a line).
    bool UpdatePosition() override;
    std::uint8_t* WriteState(std::uint8_t* record, bool littleEndian) const override;
    // Ends go through SetEndListener's test; a refused end becomes 0.
    const std::uint8_t* ReadState(const std::uint8_t* record, bool littleEndian) override;

    void SetEndOffset(std::uint32_t end, const Vector& offset);
    bool GetFlag() const { return flag_; }

private:
    // Both walks follow at most as many links as the manager has listeners, so a cycle that
    // got past the tests still ends.
    bool RefersToWithin(std::int32_t id, std::int32_t links) const;
    bool UpdatePositionWithin(std::int32_t links);

    Vector offsets_[2];
    std::int32_t ends_[2] = {0, 0};
    float ratio_ = 0.0f;
    bool flag_ = true;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
