/*
 * Builds animation curves from the channel records of a motion binary and evaluates them at a
 * given time. CreateCurve reads a record's code byte and passes the cursor to the matching class,
 * whose constructor consumes the rest, so the cursor ends at the next record. Some classes copy
 * their keys into blocks of their own, while others keep pointers into the binary; after the data
 * moves, Rebind must therefore walk the same records in the same order. Keyed curves look up the
 * keys around the time, while the random curve advances state kept between calls. The last part
 * creates, releases and counts the heaps behind curves and key blocks.
 */
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/AnimationHeapPools.h>
#include <Kiva/Engine/Dw/Animation/MotionBinary.h>
#include <Kiva/Engine/Memory/Space.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using Byte = unsigned char;

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
// Shares one word with the key count. Counts are read from 16 bits, so the top bit is free for the
// loop flag and must be masked off before the count is used.
constexpr std::uint32_t kLoopBit = 0x80000000u;

constexpr std::size_t kKeyBlockSizes[kKeyBlockHeapCount] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048};

// Picks the smallest class that holds the bytes: 8 gives class 0, 9 gives class 1 and 2049 gives
// -1, which sends the caller to the general space. The result is also the index for KeyBlockHeap,
// so both tables must list the same sizes in the same order.
int KeyBlockClass(std::size_t bytes) {
    for (int i = 0; i < int(kKeyBlockHeapCount); ++i)
        if (bytes <= kKeyBlockSizes[i]) return i;
    return -1;
}

// Small key blocks come from the key-block heap of their size, larger ones (and any the heap
// cannot give) from the current space.
void* AllocateKeys(std::size_t bytes, const char* label) {
    if (bytes == 0) return nullptr;
    const int c = KeyBlockClass(bytes);
    if (c >= 0)
        if (void* unit = KeyBlockHeap(std::uint32_t(c)).Allocate()) return unit;
    return Mem::CurrentSpace()->Allocate(bytes, Mem::MakeTag(label));
}

// The byte count must be the one given to AllocateKeys, because it selects the heap to ask. A
// small block that came from the current space is refused by that heap's Free and goes on to
// FreeBlock.
void FreeKeys(void* block, std::size_t bytes) {
    if (!block) return;
    const int c = KeyBlockClass(bytes);
    if (c >= 0 && KeyBlockHeap(std::uint32_t(c)).Free(block)) return;
    Mem::FreeBlock(block);
}

// Advances cursor (just past a code byte) over the rest of that record.
void SkipRecord(const Byte*& cursor, const Byte* base) {
    // ChannelRecordSize measures from the code byte, hence the step back by one before the call
    // and the -1 after it. The end passed is the highest address, so it sets no practical limit on
    // the size.
    cursor += ChannelRecordSize(cursor - 1, base, reinterpret_cast<const Byte*>(~std::uintptr_t(0))) - 1;
}

// Index of the last key at or before x among ascending times, -1 before the first key (or
// for NaN), count - 1 at or past the last key.
template <class TimeAt>
int FindKey(std::uint32_t count, double x, TimeAt timeAt) {
    // A time equal to the first key also gives -1; callers answer that with the first key, so the
    // result is the same. The negated test is what catches NaN.
    if (count == 0 || !(x > double(timeAt(0)))) return -1;
    if (x >= double(timeAt(count - 1))) return int(count - 1);
    std::uint32_t lo = 0, hi = count - 1;  // t(lo) <= x < t(hi)
    // With times 0, 10, 10, 20 and x = 10, lo goes 0, 1, 2 and the search returns 2, the later of
    // the two equal keys. The segment that follows then has a positive length, and callers can
    // divide by it.
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (double(timeAt(mid)) <= x) lo = mid;
        else hi = mid;
    }
    return int(lo);
}

// Reduces a looping time into [0, last); a last time of 0 or less (or NaN) leaves it alone.
double LoopTime(double x, double last) {
    // With last = 10, a time of 25 becomes 5 and 10 itself becomes 0, so a looping curve answers
    // its last key's time with its start. Negative times pass through and end up before the first
    // key.
    if (!(last > 0.0) || !(x >= last)) return x;
    return std::fmod(x, last);
}

// A frame number for the integer key tests: truncated toward zero, NaN and times far
// outside [lo, hi] clamped to just outside it, where the first or last key answers anyway.
double WholeFrame(double x, double lo, double hi) {
    // With keys from 0 to 30, 12.7 becomes 12 and 500 becomes 31.
    if (std::isnan(x)) return lo - 1.0;
    if (x < lo - 1.0) return lo - 1.0;
    if (x > hi + 1.0) return hi + 1.0;
    return std::trunc(x);
}

// Cubic Hermite segment from (t0, v0) to (t1, v1), with m0 and m1 as slopes in value per unit of
// time. From 0 to 4 over ten frames with flat slopes, x = 5 gives u = 0.5 and 0 + (-2) * 0.25 *
// (-4) = 2. A span that is not positive returns v0 instead of dividing.
float HermiteValue(double x, double t0, double t1, double v0, double v1, double m0, double m1) {
    const double dt = x - t0;
    const double span = t1 - t0;
    if (!(span > 0.0)) return float(v0);
    const double u = dt / span;
    return float(v0 + (2 * u - 3) * u * u * (v0 - v1) + (u - 1) * ((u - 1) * m0 + u * m1) * dt);
}

// Scales so that half pi maps to 32767, which FixedCurve16::Hermite undoes before taking the
// tangent. A quarter pi gives 16383.5, cut to 16383. The limits are symmetric, so -32768 is not
// produced, and NaN is handled first because it has no integer conversion.
std::int16_t SlopeCode(double ratio) {
    if (std::isnan(ratio)) return 0;
    const double code = ratio / kHalfPi * 32767.0;
    if (code >= 32767.0) return 32767;
    if (code <= -32767.0) return -32767;
    return std::int16_t(code);
}

// Odd polynomial approximation of the sine. DecodeKey passes it angles from 0 to half pi and gets
// cosines by passing half pi minus the angle.
float PolySin(float t) {
    const float t2 = t * t;
    return t + t * t2 * (-0.16666657f + t2 * (0.0083330255f + t2 * (-0.00019807414f + t2 * 2.601887e-6f)));
}

// One generator state for the whole process: random curves draw from the same sequence, so the
// numbers one curve gets depend on what the others have drawn.
std::atomic<std::uint32_t> gRandomState{1};

}  // namespace

void SeedCurveRandom(std::uint32_t seed) { gRandomState.store(seed, std::memory_order_relaxed); }

// Linear congruential step modulo 2^32, returning bits 16 to 30. From state 1 the next state is
// 2745024 and the result 41. The exchange loop retries from the fresh state when another thread
// got in between, so two callers do not consume the same step.
std::uint32_t CurveRandom15() {
    std::uint32_t state = gRandomState.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return (next >> 16) & 0x7FFFu;
}

// ---- ConstantCurve

ConstantCurve::ConstantCurve(const char* name, const Byte*& cursor, const Byte* base) : ICurve(name) {
    Rebind(name, cursor, base);
}

void ConstantCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    // The value is copied out of the record, so evaluation does not touch the binary. The record
    // is three leading bytes and a four-byte float, seven in total.
    value_ = ReadF32(cursor + 3);
    cursor += 7;
}

// ---- FixedCurve

FixedCurve::FixedCurve(const char* name, const Byte*& cursor, const Byte*) : ICurve(name) {
    count_ = ReadLE16(cursor + 1);
    keys_ = static_cast<Key*>(AllocateKeys(sizeof(Key) * count_, "Kiva.Dw.Animation.Fixed"));
    // A failed allocation leaves an empty curve that evaluates to 0. The count is cleared so that
    // neither the fill loop nor SetKey writes through the null pointer.
    if (!keys_) count_ = 0;
    if (keys_) std::memset(keys_, 0, sizeof(Key) * count_);
    const Byte* key = cursor + 3;
    for (std::uint32_t i = 0; i < count_; ++i, key += 16)
        keys_[i] = Key{ReadF32(key), ReadF32(key + 4), ReadF32(key + 8), ReadF32(key + 12)};
    // The count is read from the record again because count_ may have been cleared; the cursor has
    // to reach the next record even when this curve has no memory.
    cursor += 3 + 16 * std::size_t(ReadLE16(cursor + 1));
}

FixedCurve::~FixedCurve() { FreeKeys(keys_, sizeof(Key) * count_); }

// The keys are the curve's own copy and stay as they are, including changes made through SetKey.
// The cursor still has to pass the record so that the next curve rebinds at its own place.
void FixedCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    cursor += 3 + 16 * std::size_t(ReadLE16(cursor + 1));
}

void FixedCurve::SetKey(std::uint32_t index, const Key& key) {
    if (index < count_) keys_[index] = key;
}

float FixedCurve::Evaluate(double time) const {
    if (count_ == 0) return 0.0f;
    const int i = FindKey(count_, time, [&](std::uint32_t k) { return keys_[k].time; });
    if (i < 0) return keys_[0].value;
    if (std::uint32_t(i) + 1 >= count_) return keys_[count_ - 1].value;
    const Key& a = keys_[i];
    const Key& b = keys_[i + 1];
    return HermiteValue(time, a.time, b.time, a.value, b.value, a.outSlope, b.inSlope);
}

// ---- FixedCurve16

bool FixedCurve16::Allocate(std::uint16_t count) {
    // A count of 0 still gets one zeroed key, so such a curve evaluates to 0. count_ takes the
    // stored number, which keeps the size passed to FreeKeys equal to the size allocated.
    const std::uint16_t stored = count ? count : 1;
    block_ = AllocateKeys(8 * std::size_t(stored), "Kiva.Dw.Animation.Fixed");
    if (!block_) {
        count_ = 0;
        return false;
    }
    std::memset(block_, 0, 8 * std::size_t(stored));
    count_ = stored;
    // One block holds three arrays, widest elements first, so the 16-bit arrays stay aligned. For
    // three keys the values start at byte 0, the times at 12 and the slopes at 18, ending at 24.
    values_ = static_cast<float*>(block_);
    times_ = reinterpret_cast<std::uint16_t*>(values_ + stored);
    slopes_ = reinterpret_cast<std::int16_t*>(times_ + stored);
    return true;
}

FixedCurve16::FixedCurve16(const char* name, const Byte*& cursor, const Byte*) : ICurve(name) {
    loop_ = cursor[0];
    const std::uint16_t n = ReadLE16(cursor + 1);
    if (Allocate(n)) {
        const Byte* key = cursor + 3;
        for (std::uint32_t i = 0; i < n; ++i, key += 8) {
            values_[i] = ReadF32(key);
            times_[i] = ReadLE16(key + 4);
            slopes_[i] = std::int16_t(ReadLE16(key + 6));
        }
    }
    cursor += 3 + 8 * std::size_t(n);
}

// Makes a curve without a record: the keys start as zeros, to be filled through the setters. Times
// must be set in ascending order for the key search to work.
FixedCurve16::FixedCurve16(const char* name, std::uint16_t count, bool loop) : ICurve(name), loop_(loop ? 1 : 0) {
    Allocate(count);
}

FixedCurve16::~FixedCurve16() { FreeKeys(block_, 8 * std::size_t(count_)); }

void FixedCurve16::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    cursor += 3 + 8 * std::size_t(ReadLE16(cursor + 1));
}

void FixedCurve16::SetValue(std::uint32_t i, float value) {
    if (i < count_) values_[i] = value;
}
void FixedCurve16::SetTime(std::uint32_t i, std::uint16_t time) {
    if (i < count_) times_[i] = time;
}
void FixedCurve16::SetSlopeCode(std::uint32_t i, std::int16_t code) {
    if (i < count_) slopes_[i] = code;
}
void FixedCurve16::SetSlopeAngle(std::uint32_t i, float radians) {
    if (i < count_) slopes_[i] = SlopeCode(radians);
}

// End keys take the slope of their one neighbouring segment and inner keys combine both sides.
// Fewer than two keys leave the codes unchanged, as there is no segment to measure.
void FixedCurve16::ComputeSlopes() {
    if (count_ < 2) return;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const double t = times_[i], v = values_[i];
        double ratio;
        if (i == 0) {
            ratio = (values_[1] - v) / (times_[1] - t);
        } else if (i + 1 == count_) {
            ratio = (v - values_[i - 1]) / (t - times_[i - 1]);
        } else {
            const double dtP = t - times_[i - 1], dvP = v - values_[i - 1];
            const double dtN = times_[i + 1] - t, dvN = values_[i + 1] - v;
            // Dividing by the lengths averages the directions of the two segments, so a long
            // segment does not outweigh a short one. A neighbour with the same time and value
            // makes this 0/0, and SlopeCode turns the NaN into 0.
            const double lP = std::sqrt(dtP * dtP + dvP * dvP), lN = std::sqrt(dtN * dtN + dvN * dvN);
            ratio = ((dvN / lN + dvP / lP) / 2) / ((dtN / lN + dtP / lP) / 2);
        }
        slopes_[i] = SlopeCode(ratio);
    }
}

// Turns the stored angle codes back into slopes. Key i + 1 must exist; both Evaluate versions
// return before this call when the time is at or past the last key.
float FixedCurve16::Hermite(std::uint32_t i, double time) const {
    const double m0 = std::tan(slopes_[i] / 32767.0 * kHalfPi);
    const double m1 = std::tan(slopes_[i + 1] / 32767.0 * kHalfPi);
    return HermiteValue(time, times_[i], times_[i + 1], values_[i], values_[i + 1], m0, m1);
}

float FixedCurve16::Evaluate(double time) const {
    if (count_ == 0) return 0.0f;
    if (loop_) time = LoopTime(time, times_[count_ - 1]);
    const int i = FindKey(count_, time, [&](std::uint32_t k) { return times_[k]; });
    if (i < 0) return values_[0];
    if (std::uint32_t(i) + 1 >= count_) return values_[count_ - 1];
    return Hermite(std::uint32_t(i), time);
}

// Unlike the double version, this one chooses its segment by the whole frame. With the first key
// at 0, a time of 0.6 truncates to 0 and returns the first value, where the double version already
// interpolates.
float FixedCurve16::Evaluate(float time) const {
    if (count_ == 0) return 0.0f;
    double x = time;
    const double last = times_[count_ - 1];
    if (loop_ && last > 0.0) x = std::fmod(x, last);
    const double c = WholeFrame(x, times_[0], last);
    if (c <= times_[0]) return values_[0];
    if (c >= last) return values_[count_ - 1];
    // The frame now lies strictly between the first and last key, so the search yields a segment
    // with both ends present. Key times are whole numbers, so truncating did not change the
    // segment, and the exact x is used inside it.
    const int i = FindKey(count_, c, [&](std::uint32_t k) { return times_[k]; });
    return Hermite(std::uint32_t(i), x);
}

// ---- LinearCurve16

LinearCurve16::LinearCurve16(const char* name, const Byte*& cursor, const Byte*) : ICurve(name) {
    const std::uint32_t n = ReadLE16(cursor + 1);
    values_ = static_cast<float*>(AllocateKeys(4 * std::size_t(n), "Kiva.Dw.Animation"));
    times_ = static_cast<std::int16_t*>(AllocateKeys(2 * std::size_t(n), "Kiva.Dw.Animation"));
    // Both arrays are needed. If one is missing the other is given back and the count becomes 0,
    // which keeps the destructor from freeing with a wrong size.
    const bool ok = n == 0 || (values_ && times_);
    if (!ok) {
        FreeKeys(values_, 4 * std::size_t(n));
        FreeKeys(times_, 2 * std::size_t(n));
        values_ = nullptr;
        times_ = nullptr;
    }
    countAndLoop_ = (ok ? n : 0) | (cursor[0] ? kLoopBit : 0);
    const Byte* key = cursor + 3;
    for (std::uint32_t i = 0; ok && i < n; ++i, key += 8) {
        values_[i] = ReadF32(key);
        // Times are signed here, so keys before frame 0 are possible. A key takes eight bytes in
        // the record, of which the last two are not read.
        times_[i] = std::int16_t(ReadLE16(key + 4));
    }
    cursor += 3 + 8 * std::size_t(n);
}

LinearCurve16::~LinearCurve16() {
    const std::size_t n = countAndLoop_ & ~kLoopBit;
    FreeKeys(values_, 4 * n);
    FreeKeys(times_, 2 * n);
}

void LinearCurve16::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    cursor += 3 + 8 * std::size_t(ReadLE16(cursor + 1));
}

float LinearCurve16::Evaluate(double time) const {
    const std::uint32_t n = countAndLoop_ & ~kLoopBit;
    if (n == 0) return 0.0f;
    if (countAndLoop_ & kLoopBit) time = LoopTime(time, times_[n - 1]);
    const int i = FindKey(n, time, [&](std::uint32_t k) { return times_[k]; });
    if (i < 0) return values_[0];
    if (std::uint32_t(i) + 1 >= n) return values_[n - 1];
    const double t0 = times_[i], t1 = times_[i + 1];
    if (!(t1 > t0)) return values_[i];
    return float(values_[i] + (double(values_[i + 1]) - values_[i]) * (time - t0) / (t1 - t0));
}

// Same interpolation as LinearCurve16 without looping, reading straight from little-endian bytes.
// Values and times are two separate packed arrays, and nothing is copied or allocated.
float EvaluateLinearKeys(const Byte* values, const Byte* times, std::uint32_t n, double time) {
    if (n == 0) return 0.0f;
    auto t = [&](std::uint32_t k) { return std::int16_t(ReadLE16(times + 2 * k)); };
    auto v = [&](std::uint32_t k) { return ReadF32(values + 4 * k); };
    const int i = FindKey(n, time, t);
    if (i < 0) return v(0);
    if (std::uint32_t(i) + 1 >= n) return v(n - 1);
    const double t0 = t(i), t1 = t(i + 1);
    if (!(t1 > t0)) return v(i);
    return float(v(i) + (double(v(i + 1)) - v(i)) * (time - t0) / (t1 - t0));
}

// ---- StepCurve

StepCurve::StepCurve(const char* name, const Byte*& cursor, const Byte*) : ICurve(name) {
    const std::uint32_t n = ReadLE16(cursor + 1);
    keys_ = static_cast<Pair*>(AllocateKeys(sizeof(Pair) * n, "Kiva.Dw.Animation"));
    const bool ok = n == 0 || keys_;
    countAndLoop_ = (ok ? n : 0) | (cursor[0] ? kLoopBit : 0);
    const Byte* key = cursor + 3;
    // The record stores the time before the value, while Pair holds the value first, hence the
    // swapped reads.
    for (std::uint32_t i = 0; ok && i < n; ++i, key += 8) keys_[i] = Pair{ReadF32(key + 4), ReadF32(key)};
    cursor += 3 + 8 * std::size_t(n);
}

StepCurve::~StepCurve() { FreeKeys(keys_, sizeof(Pair) * (countAndLoop_ & ~kLoopBit)); }

void StepCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    cursor += 3 + 8 * std::size_t(ReadLE16(cursor + 1));
}

void StepCurve::SetKey(std::uint32_t index, float time, float value) {
    if (index < (countAndLoop_ & ~kLoopBit)) keys_[index] = Pair{value, time};
}

// Holds a key's value until the next key's time, without blending. With keys 0 -> 1 and 10 -> 5,
// time 9.9 gives 1 and time 10 gives 5; if the curve loops, 10 wraps to 0 and gives 1.
float StepCurve::Evaluate(double time) const {
    const std::uint32_t n = countAndLoop_ & ~kLoopBit;
    if (n == 0) return 0.0f;
    if (countAndLoop_ & kLoopBit) time = LoopTime(time, keys_[n - 1].time);
    const int i = FindKey(n, time, [&](std::uint32_t k) { return keys_[k].time; });
    return keys_[i < 0 ? 0 : i].value;
}

// ---- FixedQuaternionCurve

FixedQuaternionCurve::FixedQuaternionCurve(const char* name, const Byte*& cursor, const Byte* base) : ICurve(name) {
    Rebind(name, cursor, base);
}

void FixedQuaternionCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    // Only the address is kept, so evaluation reads the binary itself and the curve must be
    // rebound after the data moves.
    record_ = cursor;
    cursor += 3 + 20 * std::size_t(ReadLE16(cursor + 1));
}

void FixedQuaternionCurve::EvaluateRotation(Quaternion& out, float time) const {
    const std::uint32_t n = ReadLE16(record_ + 1);
    if (n == 0) {
        out = Quaternion();
        return;
    }
    const Byte* arrays = record_ + 3;
    // The record holds five arrays of n floats: times, x, y, z and w. With n = 2, the w of key 1
    // is at 4 * (4 * 2 + 1) = 36 bytes into the arrays.
    auto at = [&](int array, std::uint32_t k) { return ReadF32(arrays + 4 * (std::size_t(array) * n + k)); };
    auto key = [&](std::uint32_t k) { return Quaternion(at(1, k), at(2, k), at(3, k), at(4, k)); };
    const int i = FindKey(n, time, [&](std::uint32_t k) { return at(0, k); });
    if (i < 0) {
        out = key(0);
    } else if (std::uint32_t(i) + 1 >= n) {
        out = key(n - 1);
    } else {
        const float t0 = at(0, i), t1 = at(0, i + 1);
        out = t1 > t0 ? Quaternion::slerp(key(i), key(i + 1), (time - t0) / (t1 - t0)) : key(i);
    }
}

// ---- FixedQuantizedQuaternionCurve

FixedQuantizedQuaternionCurve::FixedQuantizedQuaternionCurve(const char* name, const Byte*& cursor, const Byte* base)
    : ICurve(name) {
    Rebind(name, cursor, base);
}

void FixedQuantizedQuaternionCurve::Rebind(const char* name, const Byte*& cursor, const Byte* base) {
    name_ = name;
    // The first byte carries the block count in its low seven bits and the w mode in its top bit.
    // One key count per block follows, then the keys.
    blockCounts_ = cursor;
    const Byte* keys = cursor + 1 + (cursor[0] & 0x7F);
    // Pads to a multiple of 4 measured from the start of the binary, not from the address: an
    // offset of 13 moves to 16, and 16 stays. The layout therefore reads the same wherever the
    // block lies.
    keys += (4 - std::size_t(keys - base) % 4) % 4;
    keys_ = keys;
    SkipRecord(cursor, base);
}

// Unpacks the rotation from the low 43 bits of a key: 17 bits for w, 22 for the direction of the
// axis and four sign bits. The five bits above them are the time offset, which this function
// ignores.
Quaternion FixedQuantizedQuaternionCurve::DecodeKey(std::uint64_t key, bool wMode) {
    const float l = float(key & 0x1FFFF) / 131071.0f;
    // In w mode the stored number is the root of 1 - w, which gives finer steps near w = 1, where
    // rotations are small.
    const float w = wMode ? 1.0f - l * l : l;
    const std::uint32_t m = std::uint32_t((key >> 17) & 0x3FFFFF);
    // Splits m into d * d + k with k from 0 to 2d; m = 10 gives d = 3 and k = 1. The two loops
    // correct a root that was rounded to the wrong side. The 22 bits limit d to 2047.
    std::uint32_t d = std::uint32_t(std::sqrt(double(m)));
    while (d * d > m) --d;
    while ((d + 1) * (d + 1) <= m) ++d;
    const std::uint32_t k = m - d * d;
    const float halfPi = float(kHalfPi);
    const float theta = (1.0f - float(d) / 2047.0f) * halfPi;
    // d sets the elevation and k the position along that ring, so m = 10 gives phi = 1/6 of 90
    // degrees, or 15. At d = 0 the axis points straight along y and phi would be 0/0.
    const float phi = d == 0 ? 0.0f : float(k) / float(2 * d) * halfPi;
    // Scales the axis part so that the quaternion has about unit length; the clamp keeps rounding
    // from putting a negative number under the root.
    const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    const float sinT = PolySin(theta), cosT = PolySin(halfPi - theta);
    const float sinP = PolySin(phi), cosP = PolySin(halfPi - phi);
    Quaternion q(s * cosT * cosP, s * sinT, s * cosT * sinP, w);
    if (key & (1ull << 39)) q.z = -q.z;
    if (key & (1ull << 40)) q.y = -q.y;
    if (key & (1ull << 41)) q.x = -q.x;
    // The angles cover one octant, so these bits mirror the axis into the others. Bit 42 negates
    // the whole quaternion and is what makes a negative w possible.
    if (key & (1ull << 42)) q = Quaternion(-q.x, -q.y, -q.z, -q.w);
    return q;
}

void FixedQuantizedQuaternionCurve::EvaluateRotation(Quaternion& out, float time) const {
    out = EvaluateQuantizedBlocks(blockCounts_[0] & 0x7F, (blockCounts_[0] & 0x80) != 0, blockCounts_ + 1, keys_, time);
}

Quaternion EvaluateQuantizedBlocks(std::uint32_t blocks, bool wMode, const Byte* counts, const Byte* keys, float time) {
    // A key is six bytes, lowest first. Its top five bits, from bit 43 up, are the frame offset of
    // 0 to 31 within the block.
    auto read = [&](std::size_t k) {
        const Byte* p = keys + 6 * k;
        std::uint64_t v = 0;
        for (int b = 5; b >= 0; --b) v = (v << 8) | p[b];
        return v;
    };
    // Keys in order with their times 32 x block + offset; U is the first at or after time.
    std::size_t index = 0, upper = SIZE_MAX;
    double upperTime = 0.0, lowerTime = 0.0;
    // Every key of a block before the time's own block lies before the time: pass them whole.
    std::uint32_t from = 0;
    // Time 70 gives block 2, so blocks 0 and 1 are passed by their counts. The comparison with the
    // end comes first because converting a huge float to an integer would be undefined.
    if (time >= 32.0f) from = time >= 32.0f * float(blocks) ? blocks : std::uint32_t(time / 32.0f);
    for (std::uint32_t b = 0; b < from; ++b) {
        index += counts[b];
        if (counts[b]) lowerTime = 32.0 * b + double(read(index - 1) >> 43);
    }
    for (std::uint32_t b = from; b < blocks && upper == SIZE_MAX; ++b) {
        for (std::uint32_t k = 0; k < counts[b]; ++k, ++index) {
            const double t = 32.0 * b + double(read(index) >> 43);
            // NaN stops at the first key, so it gets the same answer as a time before the curve.
            if (t >= double(time) || std::isnan(time)) {
                upper = index;
                upperTime = t;
                break;
            }
            lowerTime = t;
        }
    }
    if (index == 0 && upper == SIZE_MAX) return Quaternion();  // no keys at all
    if (upper == 0) return FixedQuantizedQuaternionCurve::DecodeKey(read(0), wMode);
    if (upper == SIZE_MAX) return FixedQuantizedQuaternionCurve::DecodeKey(read(index - 1), wMode);
    // The lower key is strictly before the time and the upper at or after it, so the divisor is
    // positive.
    const float f = float((double(time) - lowerTime) / (upperTime - lowerTime));
    return Quaternion::slerp(FixedQuantizedQuaternionCurve::DecodeKey(read(upper - 1), wMode),
                             FixedQuantizedQuaternionCurve::DecodeKey(read(upper), wMode), f);
}

// ---- FixedCompressedCurve

float FixedCompressedCurve::EvaluateStream(const Byte* stream, float time) {
    // A stream starts with ten bytes of header: the block word, the base and the range. The key
    // counts follow, one byte per block.
    return EvaluateCompressedBlocks(ReadLE16(stream), ReadF32(stream + 2), ReadF32(stream + 6), stream + 10, time);
}

float EvaluateCompressedBlocks(std::uint16_t word, float base, float range, const Byte* counts, float time) {
    const std::uint32_t blocks = word & 0x7FFF;
    const bool wide = (word & 0x8000) != 0;
    const std::size_t step = wide ? 3 : 2;  // a frame offset and a sample per key
    // A key: its time and where its sample lies. Only the keys that answer are decoded.
    struct Key {
        double time;
        const Byte* sample;
    };
    auto value = [&](const Key& key) {
        float magnitude;
        bool negative;
        if (wide) {
            const std::uint16_t v = ReadLE16(key.sample);
            magnitude = float(v & 0x7FFF) / 32767.0f;
            negative = (v & 0x8000) != 0;
        } else {
            magnitude = float(key.sample[0] & 0x7F) / 127.0f;
            negative = (key.sample[0] & 0x80) != 0;
        }
        // Samples are sign and magnitude, not two's complement. The narrow sample 0xC0 is -64/127,
        // so base 10 and range 2 give about 8.99.
        return base + range * (negative ? -magnitude : magnitude);
    };
    auto keyAt = [&](std::uint32_t block, const Byte* offsets, std::uint32_t n, std::uint32_t k) {
        // Within a block the n offset bytes come first and the n samples after them. Time advances
        // by 255 per block, so offset 10 in block 1 is frame 265.
        return Key{255.0 * block + offsets[k], offsets + n + k * (wide ? 2 : 1)};
    };
    Key first{}, last{};
    bool any = false;
    const Byte* p = counts + blocks;
    // The step uses the count of the block just handled, so p must advance before b does. It also
    // runs after a continue, which keeps p in line across empty blocks.
    for (std::uint32_t b = 0; b < blocks; p += step * counts[b], ++b) {
        const std::uint32_t n = counts[b];
        if (n == 0) continue;
        if (!any) first = keyAt(b, p, n, 0);
        last = keyAt(b, p, n, n - 1);
        any = true;
    }
    if (!any) return 0.0f;
    // Keys are chosen by the whole frame; the value is interpolated at the exact time.
    const double f = WholeFrame(time, first.time, last.time);
    if (f < first.time) return value(first);
    if (f >= last.time) return value(last);
    // The upper key is the first after f, the lower the one before it; whole blocks below f
    // are passed by their last key.
    Key lower = first, upper{};
    p = counts + blocks;
    for (std::uint32_t b = 0; b < blocks; p += step * counts[b], ++b) {
        const std::uint32_t n = counts[b];
        if (n == 0) continue;
        // With keys at 0 and 200 in block 0 and at offset 10 in block 1, frame 230 passes block 0
        // with 200 as the lower key. Block 1 then gives 265 as the upper key, and the weight is
        // 30/65.
        if (255.0 * b + p[n - 1] <= f) {
            lower = keyAt(b, p, n, n - 1);
            continue;
        }
        // The scan needs no bound: the test above has shown that this block's last key lies after
        // f. If k stays 0, the lower key remains the one from an earlier block.
        std::uint32_t k = 0;
        while (255.0 * b + p[k] <= f) ++k;
        if (k > 0) lower = keyAt(b, p, n, k - 1);
        upper = keyAt(b, p, n, k);
        break;
    }
    const float lowerValue = value(lower), upperValue = value(upper);
    return float(lowerValue + (double(upperValue) - lowerValue) * (double(time) - lower.time) / (upper.time - lower.time));
}

FixedCompressedCurve::FixedCompressedCurve(const char* name, const Byte*& cursor, const Byte* base) : ICurve(name) {
    Rebind(name, cursor, base);
}

void FixedCompressedCurve::Rebind(const char* name, const Byte*& cursor, const Byte* base) {
    name_ = name;
    stream_ = cursor + 1;
    SkipRecord(cursor, base);
}

// ---- FixedCompressedQuatCurve

FixedCompressedQuatCurve::FixedCompressedQuatCurve(const char* name, const Byte*& cursor, const Byte* base)
    : ICurve(name) {
    Rebind(name, cursor, base);
}

void FixedCompressedQuatCurve::Rebind(const char* name, const Byte*& cursor, const Byte* base) {
    name_ = name;
    const Byte* end = reinterpret_cast<const Byte*>(~std::uintptr_t(0));
    const Byte* p = cursor + 1;
    for (int s = 0; s < 4; ++s) {
        // Two bytes separate one stream from the next, and the first has none before it. A
        // stream's start is known only after the one before it has been measured.
        if (s > 0) p += 2;
        streams_[s] = p;
        p += CompressedStreamSize(p, base, end);
    }
    SkipRecord(cursor, base);
}

void FixedCompressedQuatCurve::EvaluateRotation(Quaternion& out, float time) const {
    // The components are evaluated independently and passed on without normalising.
    out = Quaternion(FixedCompressedCurve::EvaluateStream(streams_[0], time),
                     FixedCompressedCurve::EvaluateStream(streams_[1], time),
                     FixedCompressedCurve::EvaluateStream(streams_[2], time),
                     FixedCompressedCurve::EvaluateStream(streams_[3], time));
}

// ---- FixedRandomCurve

FixedRandomCurve::FixedRandomCurve(const char* name, const Byte*& cursor, const Byte* base) : ICurve(name) {
    Rebind(name, cursor, base);
    // Pick reads the parameters through params_, so Rebind has to come first, and the starting
    // position needs the bounds that Pick draws.
    Pick();
    // The tens digit of the mode chooses the start: 2 or more begins at the upper bound going
    // down. The units digit is the kind of motion used in EvaluateRandom.
    if (Mode() / 10 >= 2) {
        position_ = upper_;
        direction_ = -1.0f;
    } else {
        position_ = lower_;
        direction_ = 1.0f;
    }
}

// Drawn bounds, position and hold stay in the object, so a move of the data does not restart the
// motion. The record is 39 bytes: three leading ones and 36 of parameters.
void FixedRandomCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    params_ = cursor + 3;
    cursor += 39;
}

float FixedRandomCurve::Param(int offset) const { return ReadF32(params_ + offset); }
std::uint16_t FixedRandomCurve::Mode() const { return ReadLE16(params_ + 28); }

// Draws a new speed, hold time and pair of bounds, at construction and again whenever the position
// passes a bound.
void FixedRandomCurve::Pick() {
    const std::uint32_t smallest = ReadLE16(params_ + 30), largest = ReadLE16(params_ + 32);
    std::uint32_t k = smallest;
    if (largest != 0 && largest != smallest) {
        const std::uint32_t lo = std::min(smallest, largest), hi = std::max(smallest, largest);
        // Both ends are included: 2 and 5 give a draw modulo 4, so k is 2 to 5. A largest value of
        // 0 means no range, and the smallest is used.
        k = lo + CurveRandom15() % (hi - lo + 1);
    }
    speed_ = (Param(12) - Param(4)) / Param(0) * float(k);
    // A longest hold below the shortest leaves no range to draw from: hold the shortest.
    const double span = std::trunc(double(Param(24)) - double(Param(20)) + 1.0);
    // Drawn even when the span leaves it unused, so the number of draws does not depend on the
    // hold range. Holds of 10 to 14 give a span of 5 and add 0 to 4; a very large span takes the
    // draw as it is.
    const std::uint32_t draw = CurveRandom15();
    hold_ = Param(20);
    if (span >= 1.0) hold_ += float(span > 65536.0 ? draw : draw % std::uint32_t(span));
    // One draw narrows both ends. With r = 0.5, a low of 0 with spread 2 and a high of 10 with
    // spread 4 give bounds of 1 and 8.
    const float r = float(CurveRandom15() % 10001) / 10000.0f;
    lower_ = Param(4) + Param(8) * r;
    upper_ = Param(12) - Param(16) * r;
    if (!(lower_ < upper_)) lower_ = 1.0f;
}

float FixedRandomCurve::EvaluateRandom(float time) {
    // When time runs backwards, as at a loop, the previous step is used again, so the motion
    // continues instead of jumping back.
    if (time >= lastTime_) lastStep_ = time - lastTime_;
    const float step = lastStep_;
    const int motion = Mode() % 10;
    if (hold_ > 0.0f) {
        // The position stands still while the hold runs out, and movement resumes on the next call
        // after it.
        hold_ -= step;
    } else {
        position_ += step * speed_ * direction_;
        bool event = true;
        if (position_ < lower_) {
            // Motion 2 jumps to the opposite bound and keeps its direction, while the others stop
            // at the bound and turn round.
            if (motion == 2) {
                position_ = upper_;
            } else {
                position_ = lower_;
                direction_ = 1.0f;
            }
        } else if (position_ > upper_) {
            if (motion == 2) {
                position_ = lower_;
            } else {
                position_ = upper_;
                direction_ = -1.0f;
            }
        } else {
            event = false;
        }
        // Runs after the position was set from the old bounds, so the new ones take effect from
        // the next step.
        if (event) Pick();
    }
    lastTime_ = time;
    // Shapes just the returned value; position_ itself goes on linearly. With bounds 0 and 10,
    // position 0 returns 10, 5 returns 5 and 10 returns 0. The bounds test protects the division.
    if (motion == 1 && upper_ > lower_) {
        const double pi = 3.14159265358979323846;
        return float(lower_ + (upper_ - lower_) * (std::cos(pi * (position_ - lower_) / (upper_ - lower_)) + 1.0) / 2.0);
    }
    return position_;
}

// ---- DefaultPoseCurve

DefaultPoseCurve::DefaultPoseCurve(const char* name, const Byte*& cursor, const Byte* base) : ICurve(name) {
    Rebind(name, cursor, base);
}

void DefaultPoseCurve::Rebind(const char* name, const Byte*& cursor, const Byte*) {
    name_ = name;
    // The record has no keys, so its three bytes are merely passed.
    cursor += 3;
}

// ---- creation and heaps

ICurve* CreateCurve(const char* name, const Byte*& cursor, const Byte* base) {
    // The constructors expect the cursor just past the code. An unknown code returns null with the
    // cursor moved by that one byte, so the caller cannot find the next record from it.
    const Byte code = *cursor++;
    switch (code) {
    case 0: return new ConstantCurve(name, cursor, base);
    case 2: return new FixedCurve(name, cursor, base);
    case 3: return new FixedCurve16(name, cursor, base);
    case 4: return new LinearCurve16(name, cursor, base);
    case 5:
    case 6: return new FixedQuantizedQuaternionCurve(name, cursor, base);
    case 7: return new StepCurve(name, cursor, base);
    case 8: return new FixedQuaternionCurve(name, cursor, base);
    case 10: return new FixedCompressedCurve(name, cursor, base);
    case 11: return new FixedCompressedQuatCurve(name, cursor, base);
    case 12: return new FixedRandomCurve(name, cursor, base);
    case 14: return new DefaultPoseCurve(name, cursor, base);
    default: return nullptr;
    }
}

UnitHeapList& KeyBlockHeap(std::uint32_t index) {
    static UnitHeapList heaps[kKeyBlockHeapCount] = {{8, 100},  {16, 100}, {32, 100}, {64, 100}, {128, 50},
                                                     {256, 50}, {512, 20}, {1024, 10}, {2048, 10}};
    // The lists are made on the first call and shared from then on. An index past the end gets the
    // largest size.
    return heaps[index < kKeyBlockHeapCount ? index : kKeyBlockHeapCount - 1];
}

namespace {

// The animation module's heaps in the order they are made: the curve classes, then the key
// blocks from the smallest.
template <class F>
void ForEachCurveHeap(F f) {
    f(ConstantCurve::HeapList());
    f(FixedCurve::HeapList());
    f(FixedCurve16::HeapList());
    f(LinearCurve16::HeapList());
    f(StepCurve::HeapList());
    f(FixedQuaternionCurve::HeapList());
    f(FixedQuantizedQuaternionCurve::HeapList());
    f(FixedCompressedCurve::HeapList());
    f(FixedCompressedQuatCurve::HeapList());
    f(FixedRandomCurve::HeapList());
    f(DefaultPoseCurve::HeapList());
}

template <class F>
void ForEachHeapList(F f) {
    ForEachCurveHeap(f);
    for (std::uint32_t i = 0; i < kKeyBlockHeapCount; ++i) f(KeyBlockHeap(i));
}

// One step of the set-up: a curve or key-block heap list, or one of the pool kinds.
struct SetUpStep {
    UnitHeapList* list;
    std::uint32_t kind;  // 1-7 when list is null
};
// The 20 is the eleven curve classes plus the nine key-block sizes. Adding a class to
// ForEachCurveHeap needs this raised too, since SetUpSequence writes its steps without a bounds
// check.
constexpr std::uint32_t kSetUpSteps = 20 + kAnimationHeapKindCount;

// The set-up sequence: the heap lists in their order, with pool kinds 1-3 after the first,
// kind 4 after the second and kinds 5-7 after the last.
std::array<SetUpStep, kSetUpSteps> SetUpSequence() {
    std::array<SetUpStep, kSetUpSteps> steps{};
    std::uint32_t n = 0, lists = 0;
    const auto kind = [&](std::uint32_t k) { steps[n++] = {nullptr, k}; };
    // The sequence is rebuilt on each call from the same fixed lists, so creation and release see
    // the same order.
    ForEachHeapList([&](UnitHeapList& list) {
        steps[n++] = {&list, 0};
        if (++lists == 1) {
            kind(1);
            kind(2);
            kind(3);
        } else if (lists == 2) {
            kind(4);
        }
    });
    kind(5);
    kind(6);
    kind(7);
    return steps;
}

}  // namespace

void CreateCurveHeaps() {
    for (const SetUpStep& step : SetUpSequence()) {
        if (step.list) step.list->Create();
        else AnimationHeapKind(step.kind)->GetInstance();
    }
}
void ReleaseCurveHeaps() {
    const std::array<SetUpStep, kSetUpSteps> steps = SetUpSequence();
    // Goes through the set-up backwards, so what was made last is released first.
    for (std::uint32_t i = kSetUpSteps; i-- > 0;) {
        if (steps[i].list) steps[i].list->Release();
        else AnimationHeapKind(steps[i].kind)->DestroyInstance();
    }
}
// Counts the lists that have a first heap, for curves and key blocks alike; the pool kinds are not
// included.
std::uint32_t GetCurveHeapCount() {
    std::uint32_t n = 0;
    ForEachHeapList([&](UnitHeapList& list) { n += list.First() ? 1 : 0; });
    return n;
}
std::uint32_t GetCurveLiveCount() {
    std::uint32_t n = 0;
    ForEachCurveHeap([&](UnitHeapList& list) { n += list.GetLiveCount(); });
    return n;
}
// Key blocks that AllocateKeys took from the current space do not appear here.
std::uint32_t GetKeyBlockLiveCount() {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < kKeyBlockHeapCount; ++i) n += KeyBlockHeap(i).GetLiveCount();
    return n;
}
std::uint32_t GetCurvePageCount() {
    std::uint32_t n = 0;
    ForEachHeapList([&](UnitHeapList& list) { n += list.GetPageCount(); });
    return n;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
