#include "WeaponLocus.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::WeaponLocus {

namespace {

float readFloat(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

Vector readVector(const std::uint8_t* at) {
    return Vector(readFloat(at), readFloat(at + 4), readFloat(at + 8), readFloat(at + 12));
}

Vector mix(const Vector& a, const Vector& b, float t) {
    return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

Vector transform(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z, 1.0f);
}

float distance3(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

std::size_t align16(std::size_t n) { return (n + 15) & ~std::size_t(15); }

}  // namespace

bool readWeaponPoints(const std::uint8_t* bytes, std::uint32_t size, std::int32_t count, WeaponPoint* out) {
    if (count < 0 || (count > 0 && !bytes) || static_cast<std::uint64_t>(count) * kWeaponPointSize > size)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes + i * kWeaponPointSize;
        for (int k = 0; k < 3; ++k) out[i].offset[k] = readFloat(at + 4 * k);
        out[i].split = readFloat(at + 12);
        out[i].start = readVector(at + 16);
        out[i].end = readVector(at + 32);
        out[i].middle = readVector(at + 48);
        out[i].flags = at[64];
    }
    return true;
}

Vector gradient(const WeaponPoint& point, float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    if (!(point.flags & 1)) return mix(point.start, point.end, x);
    const float split = point.split;
    if (x < split) return mix(point.start, point.middle, split > 0.0f ? x / split : 1.0f);
    return mix(point.middle, point.end, split < 1.0f ? (x - split) / (1.0f - split) : 0.0f);
}

bool acceptsSettings(const TrailSettings& s) {
    return s.points >= 1 && s.points <= kMaxPoints && s.samples >= 1 && s.samples <= kMaxSamples;
}

std::size_t TrailRing::bytesFor(std::int32_t points, std::int32_t samples) {
    const std::size_t slots = static_cast<std::size_t>(samples) + 1;
    return align16(slots * sizeof(TrailSample)) + slots * points * sizeof(Vector) + align16(points * sizeof(float));
}

bool TrailRing::init(void* block, const TrailSettings& settings, const WeaponPoint* points) {
    if (!block || !points || !acceptsSettings(settings)) return false;
    settings_ = settings;
    points_ = points;
    const std::int32_t slots = settings.samples + 1;
    auto* bytes = static_cast<std::uint8_t*>(block);
    samples_ = reinterpret_cast<TrailSample*>(bytes);
    positions_ = reinterpret_cast<Vector*>(bytes + align16(slots * sizeof(TrailSample)));
    along_ = reinterpret_cast<float*>(positions_ + slots * settings.points);
    for (std::int32_t i = 0; i < slots; ++i) new (&samples_[i]) TrailSample{Vector(0, 0, 0, 0), 0, 0, 0, 0, 0};
    for (std::int32_t i = 0; i < slots * settings.points; ++i) new (&positions_[i]) Vector(0, 0, 0, 1);
    // Each point's share of the weapon's length, measured from the first point.
    float total = 0.0f;
    along_[0] = 0.0f;
    for (std::int32_t p = 1; p < settings.points; ++p) {
        const Vector a(points[p - 1].offset[0], points[p - 1].offset[1], points[p - 1].offset[2], 1);
        const Vector b(points[p].offset[0], points[p].offset[1], points[p].offset[2], 1);
        total += distance3(a, b);
        along_[p] = total;
    }
    for (std::int32_t p = 1; p < settings.points; ++p) along_[p] = total > 0.0f ? along_[p] / total : 0.0f;
    distanceStep_ = settings.mode == kModeTime ? 0.0f : settings.trailLength / static_cast<float>(settings.samples);
    head_ = settings.samples;
    previousHead_ = -1;
    live_ = 0;
    countdown_ = 0.0f;
    trailAge_ = 0;
    expired_ = false;
    return true;
}

void TrailRing::sampleAt(std::int32_t slot, const Matrix44& weapon) {
    for (std::int32_t p = 0; p < settings_.points; ++p) {
        const Vector local(points_[p].offset[0], points_[p].offset[1], points_[p].offset[2], 1.0f);
        positions_[slot * settings_.points + p] = transform(local, weapon);
    }
    const Vector& first = positions_[slot * settings_.points];
    const Vector& last = positions_[slot * settings_.points + settings_.points - 1];
    Vector d(last.x - first.x, last.y - first.y, last.z - first.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    samples_[slot].direction = length > 0.0f ? Vector(d.x / length, d.y / length, d.z / length, 0.0f) : d;
    samples_[slot].index = static_cast<std::uint16_t>(slot * settings_.points);
}

void TrailRing::advance() {
    previousHead_ = head_;
    head_ = head_ - 1 < 0 ? slots() - 1 : head_ - 1;
}

std::int32_t TrailRing::oldestLive() const {
    // Walking from the head towards older samples, the last live one.
    std::int32_t oldest = -1;
    for (std::int32_t n = 0, slot = head_; n < slots(); ++n, slot = (slot + 1) % slots())
        if (samples_[slot].live) oldest = slot;
    return oldest;
}

void TrailRing::step(const Matrix44& weapon, std::int32_t ticks) {
    if (!samples_) return;
    const float frames = static_cast<float>(ticks) / kTicksPerFrame;
    if (settings_.mode == kModeTime) {
        trailAge_ += ticks;
        if (trailAge_ > settings_.lifetime * kTicksPerFrame) expired_ = true;
    }
    // The newest sample follows the weapon until a newer one leaves it behind.
    if (live_ > 0 && settings_.mode == kModeTime) sampleAt(head_, weapon);
    bool due = true;
    if (settings_.interval > 0) {
        countdown_ -= frames;
        if (countdown_ > 0.0f)
            due = false;
        else
            countdown_ = (countdown_ - std::floor(countdown_)) + settings_.interval;
    }
    if (due && settings_.mode == kModeTime) {
        advance();
        sampleAt(head_, weapon);
        samples_[head_].live = 1;
        samples_[head_].age = 0.0f;
        samples_[head_].stamp = settings_.stamp;
        if (expired_) {
            // An expired trail retracts: each new sample takes the oldest one away, and the
            // count drops.
            const std::int32_t oldest = oldestLive();
            if (oldest >= 0 && oldest != head_) samples_[oldest].live = 0;
            live_ = std::max(live_ - 1, 0);
        } else {
            live_ = std::min(live_ + 1, slots());
        }
    } else if (due && live_ == 0) {
        sampleAt(head_, weapon);
        samples_[head_].live = 1;
        samples_[head_].stamp = settings_.stamp;
        anchorTip_ = positions_[head_ * settings_.points];
        live_ = 1;
    } else if (settings_.mode != kModeTime && live_ > 0) {
        const Vector local(points_[0].offset[0], points_[0].offset[1], points_[0].offset[2], 1.0f);
        const Vector tip = transform(local, weapon);
        const float moved = distance3(tip, anchorTip_);
        if (due && moved > 0.0f && moved >= distanceStep_) {
            // The surplus beyond one step carries over to the next; the sample left behind
            // keeps the pose it had.
            const float keep = moved - distanceStep_;
            anchorTip_ = Vector(tip.x + (anchorTip_.x - tip.x) / moved * keep,
                                tip.y + (anchorTip_.y - tip.y) / moved * keep,
                                tip.z + (anchorTip_.z - tip.z) / moved * keep, 1.0f);
            advance();
            samples_[head_].live = 1;
            samples_[head_].age = 0.0f;
            samples_[head_].stamp = settings_.stamp;
            live_ = std::min(live_ + 1, slots());
        }
        sampleAt(head_, weapon);  // the head follows the weapon
    }
    if (settings_.fadeRate > 0.0f && live_ > 1) {
        for (std::int32_t n = 1, slot = (head_ + 1) % slots(); n < slots(); ++n, slot = (slot + 1) % slots()) {
            TrailSample& s = samples_[slot];
            if (!s.live) continue;
            s.age += frames * settings_.fadeRate;
            if (s.age > 1.0f) {
                s.live = 0;
                --live_;
            }
        }
    }
}

void TrailRing::shift(const Matrix44& moved) {
    if (!samples_) return;
    for (std::int32_t slot = 0; slot < slots(); ++slot) {
        if (!samples_[slot].live) continue;
        for (std::int32_t p = 0; p < settings_.points; ++p) {
            Vector& v = positions_[slot * settings_.points + p];
            v = transform(v, moved);
        }
    }
}

bool TrailRing::bounds(ControlBounds& out) const {
    if (!samples_ || live_ == 0) return false;
    initBounds(out);
    for (std::int32_t slot = 0; slot < slots(); ++slot) {
        if (!samples_[slot].live) continue;
        for (std::int32_t p = 0; p < settings_.points; ++p) {
            const Vector& v = positions_[slot * settings_.points + p];
            out.minimum = Vector(std::min(out.minimum.x, v.x), std::min(out.minimum.y, v.y),
                                 std::min(out.minimum.z, v.z), 1.0f);
            out.maximum = Vector(std::max(out.maximum.x, v.x), std::max(out.maximum.y, v.y),
                                 std::max(out.maximum.z, v.z), 1.0f);
        }
    }
    return true;
}

Vector TrailRing::drawPosition(std::int32_t slot, std::int32_t point, std::int32_t newer) const {
    const TrailSample& sample = samples_[slot];
    Vector p = positions_[slot * settings_.points + point];
    if (newer >= 0) {
        const Vector& q = positions_[newer * settings_.points + point];
        p = Vector(p.x + (q.x - p.x) * sample.age, p.y + (q.y - p.y) * sample.age, p.z + (q.z - p.z) * sample.age, 1.0f);
    }
    return Vector(p.x + sample.direction.x * sample.stamp, p.y + sample.direction.y * sample.stamp,
                  p.z + sample.direction.z * sample.stamp, 1.0f);
}

std::int32_t TrailRing::measure(float* normalised) {
    if (!samples_ || live_ == 0) return 0;
    const std::int32_t last = settings_.points - 1;
    std::int32_t walked = 0, newer = -1;
    float total = 0.0f;
    Vector previous;
    for (std::int32_t n = 0, slot = head_; n < slots(); ++n, slot = (slot + 1) % slots()) {
        if (!samples_[slot].live) continue;
        const Vector p = drawPosition(slot, last, newer);
        if (newer >= 0) total += distance3(p, previous);
        samples_[slot].length = total;
        previous = p;
        newer = slot;
        ++walked;
    }
    for (std::int32_t slot = 0; slot < slots(); ++slot)
        if (samples_[slot].live) normalised[slot] = total > 0.0f ? samples_[slot].length / total : 0.0f;
    return walked;
}

}  // namespace vireo::effect::KaxControl::Controls::WeaponLocus
