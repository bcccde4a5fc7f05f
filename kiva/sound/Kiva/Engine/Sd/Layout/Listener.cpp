/*
 * Keeps each listener's view matrix and turns listener state into tool link records and back. When
 * the matrix or priority of a point or line listener is set, the base class stores it and
 * NotifyLink then sends the record that the virtual WriteState builds; ReadState writes the fields
 * directly, so received state is not echoed to the link. A line listener looks its ends up by id
 * through the manager at each use, so an end that was destroyed simply drops out. The listeners
 * take no lock of their own and rely on the caller holding the manager's.
 */
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {
namespace {

constexpr std::uint16_t kStateKind = 5;
constexpr std::uint16_t kStateSize = 64;

void PutVector(std::uint8_t* p, const Vector& v, bool little) {
    for (int i = 0; i < 4; ++i) LinkBytes::PutF32(p + 4 * i, v[i], little);
}
Vector GetVector(const std::uint8_t* p, bool little) {
    return Vector(LinkBytes::GetF32(p, little), LinkBytes::GetF32(p + 4, little), LinkBytes::GetF32(p + 8, little),
                  LinkBytes::GetF32(p + 12, little));
}

}  // namespace

Listener::Listener(std::int32_t kind, std::int32_t id, IListenerHost* manager)
    : kind_(kind), id_(id), manager_(manager) {
    view_.setIdentity();
}

bool Listener::GetPosition(Vector& out) const {
    Matrix44 inverse;
    view_.inverseAffine(inverse);
    // The inverse view leads from listener space to the world, so its translation is the
    // listener's world position: an unrotated view that translates by (-5, 0, 0) gives (5, 0, 0).
    out = Vector(inverse.row[3].x, inverse.row[3].y, inverse.row[3].z, 1.0f);
    return true;
}

bool Listener::SetMatrix(const Matrix44& view) {
    view_.copy(view);
    // MoveMatrix leaves this flag alone, so that a continuous move is not reported as a jump.
    matrixSet_ = true;
    return true;
}

bool Listener::MoveMatrix(const Matrix44& view) {
    view_.copy(view);
    return true;
}

bool Listener::GetMatrix(Matrix44& out) const {
    out.copy(view_);
    return true;
}

bool Listener::SetPriority(std::uint32_t priority) {
    priority_ = priority;
    return true;
}

void Listener::SendState(bool onlyWhenActive) const {
    IToolLink* link = manager_ ? manager_->GetToolLink() : nullptr;
    if (!link || (onlyWhenActive && !link->IsLinkActive())) return;
    // Each WriteState version must fit these 64 bytes, as the virtual call gets no size to check
    // against.
    std::uint8_t record[kStateSize] = {};
    WriteState(record, link->IsLinkLittleEndian());
    link->SendLinkMessage(record, kStateSize);
}

void Listener::NotifyLink() {
    // A plain listener sends even while the link is inactive; the point and line versions pass
    // true and stay silent then.
    SendState(false);
}

std::uint8_t* Listener::WriteHeader(std::uint8_t* record, bool little) const {
    std::memset(record, 0, 16);
    LinkBytes::Put16(record, kStateKind, little);
    LinkBytes::Put16(record + 2, kStateSize, little);
    LinkBytes::Put32(record + 4, std::uint32_t(id_), little);
    return record + 16;
}

std::uint8_t* Listener::WriteState(std::uint8_t* record, bool little) const {
    std::uint8_t* body = WriteHeader(record, little);
    // Body bytes 2, 3 and 8 to 15 are not written below and go out as 0.
    std::memset(body, 0, 48);
    body[0] = std::uint8_t(kind_);
    body[1] = active_ ? 1 : 0;
    LinkBytes::Put32(body + 4, priority_, little);
    PutVector(body + 16, position_, little);
    PutVector(body + 32, second_, little);
    return body + 48;
}

const std::uint8_t* Listener::ReadState(const std::uint8_t* record, bool little) {
    // Offsets count from the record's start here, so 17 is body byte 1 of WriteState. Kind and id
    // are not read, because the caller has already picked the object by them.
    active_ = (record[17] & 1) != 0;
    priority_ = LinkBytes::Get32(record + 20, little);
    position_ = GetVector(record + 32, little);
    second_ = GetVector(record + 48, little);
    return record + 64;
}

// ---- point listeners

bool PointListener::SetMatrix(const Matrix44& view) {
    Listener::SetMatrix(view);
    NotifyLink();
    return true;
}

bool PointListener::MoveMatrix(const Matrix44& view) {
    Listener::MoveMatrix(view);
    NotifyLink();
    return true;
}

bool PointListener::SetPriority(std::uint32_t priority) {
    Listener::SetPriority(priority);
    NotifyLink();
    return true;
}

void PointListener::NotifyLink() {
    SendState(true);
}

// ---- line listeners

bool LineListener::SetMatrix(const Matrix44& view) {
    Listener::SetMatrix(view);
    NotifyLink();
    return true;
}

bool LineListener::MoveMatrix(const Matrix44& view) {
    Listener::MoveMatrix(view);
    NotifyLink();
    return true;
}

bool LineListener::SetPriority(std::uint32_t priority) {
    Listener::SetPriority(priority);
    NotifyLink();
    return true;
}

void LineListener::NotifyLink() {
    SendState(true);
}

bool LineListener::SetEndListener(std::int32_t id, std::uint32_t end) {
    if (end >= 2 || !manager_ || id == id_) return false;
    // An unset end is stored as 0, yet passing 0 does not clear an end: the manager finds no
    // listener for it and the call is refused.
    IListener* target = manager_->FindListener(id);
    if (!target) return false;
    // Tested before anything is stored: if the target's end is a line whose own end is this
    // listener, taking the target would close a loop, so the old end stays.
    if (target->GetKind() == kListenerLine &&
        static_cast<LineListener*>(target)->RefersToWithin(id_, manager_->GetCount()))
        return false;
    ends_[end] = id;
    return true;
}

bool LineListener::SetRatio(float ratio) {
    ratio_ = ratio;
    return true;
}

bool LineListener::GetRatio(float& out) const {
    out = ratio_;
    return true;
}

void LineListener::SetEndOffset(std::uint32_t end, const Vector& offset) {
    if (end < 2) offsets_[end] = offset;
}

bool LineListener::RefersTo(std::int32_t id) const {
    return RefersToWithin(id, manager_ ? manager_->GetCount() : 0);
}

bool LineListener::RefersToWithin(std::int32_t id, std::int32_t links) const {
    // The direct ends are compared before the link budget, so links = 0 still checks them. An
    // unset end holds 0, so asking for id 0 answers true while either end is unset.
    if (ends_[0] == id || ends_[1] == id) return true;
    if (links <= 0 || !manager_) return false;
    for (std::int32_t end : ends_) {
        IListener* target = manager_->FindListener(end);
        if (target && target->GetKind() == kListenerLine &&
            static_cast<const LineListener*>(target)->RefersToWithin(id, links - 1))
            return true;
    }
    return false;
}

bool LineListener::UpdatePosition() {
    return UpdatePositionWithin(manager_ ? manager_->GetCount() : 0);
}

bool LineListener::UpdatePositionWithin(std::int32_t links) {
    // An inactive line keeps its last position vector.
    if (!active_) return false;
    Vector point[2];
    for (int e = 0; e < 2; ++e) {
        point[e] = offsets_[e];
        // With the end unset, its listener gone or the link budget spent, the point is the end
        // offset alone.
        IListener* target = links > 0 && manager_ ? manager_->FindListener(ends_[e]) : nullptr;
        if (!target) continue;
        if (target->GetKind() == kListenerLine) static_cast<LineListener*>(target)->UpdatePositionWithin(links - 1);
        Vector p;
        target->GetPosition(p);
        point[e] = Vector(point[e].x + p.x, point[e].y + p.y, point[e].z + p.z, point[e].w + p.w);
    }
    // With ratio 0.25, points at x = 0 and x = 8 give x = 2. The ratio is passed on unclamped.
    position_.lerp(point[0], point[1], ratio_);
    return true;
}

std::uint8_t* LineListener::WriteState(std::uint8_t* record, bool little) const {
    // The line's data takes the whole 48-byte body in place of the base layout, so a sent line
    // record carries no kind, active flag, priority or position vector.
    std::uint8_t* body = WriteHeader(record, little);
    PutVector(body, offsets_[0], little);
    PutVector(body + 16, offsets_[1], little);
    LinkBytes::Put32(body + 32, std::uint32_t(ends_[0]), little);
    LinkBytes::Put32(body + 36, std::uint32_t(ends_[1]), little);
    LinkBytes::PutF32(body + 40, ratio_, little);
    body[44] = flag_ ? 1 : 0;
    body[45] = body[46] = body[47] = 0;
    return body + 48;
}

const std::uint8_t* LineListener::ReadState(const std::uint8_t* record, bool little) {
    // A received line record differs from a sent one: the 64 base bytes come first and the line's
    // 48 follow, 112 in all.
    const std::uint8_t* line = Listener::ReadState(record, little);
    offsets_[0] = GetVector(line, little);
    offsets_[1] = GetVector(line + 16, little);
    for (std::uint32_t e = 0; e < 2; ++e) {
        // Cleared first, so that a refused id does not leave the old end in place. An end listener
        // must therefore exist before the record naming it arrives.
        ends_[e] = 0;
        SetEndListener(std::int32_t(LinkBytes::Get32(line + 32 + 4 * e, little)), e);
    }
    ratio_ = LinkBytes::GetF32(line + 40, little);
    flag_ = line[44] != 0;
    return line + 48;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
