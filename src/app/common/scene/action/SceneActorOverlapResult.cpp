/*
 * Gathers the overlap contacts of one frame into keyed records and reduces them to an average
 * vector. Contacts enter through addContact, where the mode picks one of two filters:
 * weight-shared pushes between two owners, or hits on the other side's shape groups. Both share
 * one record array, and each record keeps only its contact with the longest vector. endFrame must
 * run after the frame's contacts, since getAveragePush answers from what it stored.
 */
#include <app/common/scene/action/SceneActorOverlapResult.h>

#include <cmath>

#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;

namespace {
constexpr std::uint32_t kRoleBattlePlanner = 19;
constexpr std::uint32_t kRoleBattleProgrammer = 14;
constexpr std::uint32_t kColourBit = 0x8000;
// The first bit is tested on side A, the other two on side B, so a push needs both sides to agree.
constexpr std::uint32_t kIsPushed = 1, kPushes = 2, kRecordsHits = 4;

float len2(const Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

void reset(OverlapRecord& r) {
    r.point = r.normal = r.vector = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    r.key1 = r.key2 = -1;
    r.body = nullptr;
    r.attribute = 0;
    r.flags[0] = r.flags[1] = r.flags[2] = 0;
}
}  // namespace

// Mode 0 matches neither branch of addContact, so contacts are dropped until a mode is set.
void SceneActorOverlapResult::init() {
    for (OverlapRecord& r : records_) r.key1 = -1;
    count_ = previousCount_ = 0;
    average_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    mode_ = 0;
    owner_ = nullptr;
}

void SceneActorOverlapResult::addContact(const OverlapContact& contact) {
    if (mode_ == 1)
        addActorPush(contact);
    else if (mode_ == 2)
        addShapeGroupHit(contact);
}

// Answers null when the key pair is new and the array is full; existing pairs are still found
// then. A returned record is good until endFrame, after which its slot is reused.
OverlapRecord* SceneActorOverlapResult::findOrAddRecord(std::int32_t key1, std::int32_t key2) {
    for (std::int32_t i = 0; i < count_; ++i)
        if (records_[i].key1 == key1 && records_[i].key2 == key2) return &records_[i];
    if (count_ >= kRecords) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattleProgrammer | kColourBit,
                         "オーバーラップレコードがMAXを超えました");
        return nullptr;
    }
    OverlapRecord& r = records_[count_++];
    reset(r);
    r.key1 = key1;
    r.key2 = key2;
    return &r;
}

void SceneActorOverlapResult::addActorPush(const OverlapContact& c) {
    if (c.a.handle < 0 || c.b.handle < 0 || !c.a.hasController || !c.b.hasController) return;
    // Negative flags must go before the cast: -1 as unsigned has every bit set and would pass both
    // tests below.
    if (c.a.secondEntryFlags < 0 || c.b.secondEntryFlags < 0) return;
    if ((std::uint32_t(c.a.secondEntryFlags) & kIsPushed) == 0 || (std::uint32_t(c.b.secondEntryFlags) & kPushes) == 0)
        return;
    OverlapRecord* r = findOrAddRecord(c.b.handle, 0);
    if (!r) return;
    const Vector& pa = c.a.ownerPosition;
    const Vector& pb = c.b.ownerPosition;
    Vector ab(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z, 0.0f);
    const float l = std::sqrt(len2(ab));
    // Owners at the same position leave a zero direction, which ends as a zero push.
    if (l > 0.0f) ab = Vector(ab.x / l, ab.y / l, ab.z / l, 0.0f);
    // The negated normal's part along A to B: it must point from B back towards A.
    const float along = -(c.normal.x * ab.x + c.normal.y * ab.y + c.normal.z * ab.z);
    Vector v(ab.x * along, ab.y * along, ab.z * along, 1.0f);
    if (along >= 0.0f) v = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    if (len2(v) > 0.0f) {
        const float vl = std::sqrt(len2(v));
        float factor;
        if (c.a.weight > 0.0f && c.b.weight > 0.0f)
            factor = c.b.weight / (c.a.weight + c.b.weight);
        else if (c.a.weight > 0.0f)
            factor = 1.0f;
        else if (c.b.weight > 0.0f)
            factor = 0.0f;
        else
            return;  // neither side has weight: no push
        // Dividing by the length cancels the normal's tilt, so the push is exactly factor * depth
        // long. With weights 60 for A and 40 for B and a depth of 0.5, A moves 0.4 * 0.5 = 0.2.
        const float s = factor * c.depth / vl;
        v = Vector(v.x * s, v.y * s, v.z * s, 1.0f);
    } else {
        v = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Strictly longer, so a zero push never fills a new record, though that record still counts in
    // the average.
    if (len2(v) > len2(r->vector)) {
        r->point = c.point;
        r->normal = c.normal;
        r->vector = v;
        r->position = c.b.bodyPosition;
    }
}

void SceneActorOverlapResult::addShapeGroupHit(const OverlapContact& c) {
    if (c.b.handle < 0 || !c.b.hasController || c.b.secondEntryFlags < 0 ||
        (std::uint32_t(c.b.secondEntryFlags) & kRecordsHits) == 0)
        return;
    if (!c.b.hasUserData) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                         "<%s>の形状コリジョンの付加データが不正です。確認してください", c.b.ownerName);
        return;
    }
    std::int32_t group = c.b.shapeGroup;
    if (group < 0 || group >= kShapeGroups) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner, "シェイプグループ番号が範囲を超えています(%d/%d)",
                         int(group), int(kShapeGroups));
        // A bad group is reported but still recorded, sharing the owner's group 0 record.
        group = 0;
    }
    OverlapRecord* r = findOrAddRecord(c.b.handle, group);
    if (!r) return;
    const Vector d(c.point.x - c.b.ownerPosition.x, c.point.y - c.b.ownerPosition.y, c.point.z - c.b.ownerPosition.z,
                   0.0f);
    // Keeps the contact farthest from the owner's position.
    if (len2(d) > len2(r->vector)) {
        r->point = c.point;
        r->normal = c.normal;
        r->vector = d;
        r->position = c.a.hasBody ? c.a.bodyPosition : c.position;
        r->body = c.b.body;
        r->attribute = c.b.attribute;
    }
}

// Averages over records, not contacts, so several contacts with one key weigh as one. In mode 2
// the vectors are offsets from the owner, not pushes.
void SceneActorOverlapResult::endFrame() {
    if (count_ == 0) {
        average_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        Vector sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (std::int32_t i = 0; i < count_; ++i) sum.add(records_[i].vector);
        const float n = float(count_);
        average_ = Vector(sum.x / n, sum.y / n, sum.z / n, sum.w / n);
    }
    previousCount_ = count_;
    count_ = 0;
}

// The count tells no records from vectors that cancel: 0.2 and -0.2 on one axis average to zero
// with a count of 2.
std::int32_t SceneActorOverlapResult::getAveragePush(Vector* out) const {
    if (out) *out = average_;
    return previousCount_;
}

}  // namespace vireo::scene
