// Animation curves: one class per key encoding of the motion binary, each answering for a
// time (in frames) with a value or a rotation. Curves are made from channel records by
// CreateCurve and come from per-class unit heaps; classes that read their keys inside the
// motion binary re-point with Rebind when the data moves. Evaluation takes no lock and,
// apart from FixedRandomCurve, changes nothing. Unsupported evaluations answer 0.0 or the
// identity rotation.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Dw/Animation/UnitHeap.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {

using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

enum CurveKind : int { kScalarCurve = 0, kRotationCurve = 1, kRandomCurve = 3, kRestPoseCurve = 4 };

class ICurve {
public:
    virtual ~ICurve() = default;
    virtual const char* GetName() const = 0;
    virtual int GetKind() const = 0;
    // 1 for every class but FixedCurve16.
    virtual int Query() const { return 1; }
    virtual float Evaluate(double time) const { return (void)time, 0.0f; }
    virtual float Evaluate(float time) const { return (void)time, 0.0f; }
    virtual void EvaluateRotation(Quaternion& out, float time) const { (void)time, out = Quaternion(); }
    // Advances a random curve's state; 0.0 for every other class.
    virtual float EvaluateRandom(float time) { return (void)time, 0.0f; }
    // cursor points just after the record's code byte and is moved past the record; base is
    // the motion binary's first byte.
    virtual void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) = 0;

protected:
    explicit ICurve(const char* name) : name_(name) {}
    const char* name_;
};

// The curve for the record whose code byte is at record, or null when the code has no class
// or the heap is exhausted. cursor is moved past the record in either case when the code is
// known (the record must have been checked).
ICurve* CreateCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);

class ConstantCurve final : public ICurve, public UnitHeapTObject<ConstantCurve, 100> {
public:
    ConstantCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    float Evaluate(double) const override { return value_; }
    float Evaluate(float) const override { return value_; }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;

private:
    float value_;
};

// Cubic Hermite over copied keys {time, value, in-slope, out-slope}.
class FixedCurve final : public ICurve, public UnitHeapTObject<FixedCurve, 10> {
public:
    struct Key {
        float time, value, inSlope, outSlope;
    };
    FixedCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    ~FixedCurve() override;
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    float Evaluate(double time) const override;
    float Evaluate(float time) const override { return Evaluate(double(time)); }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
    // Ignored when index is not below the key count.
    void SetKey(std::uint32_t index, const Key& key);
    std::uint32_t GetKeyCount() const { return count_; }

private:
    std::uint32_t count_;
    Key* keys_;
};

// Hermite over f32 values, u16 frame times and 16-bit slope codes (angle / (pi/2) x 32767).
class FixedCurve16 final : public ICurve, public UnitHeapTObject<FixedCurve16, 100> {
public:
    FixedCurve16(const char* name, const unsigned char*& cursor, const unsigned char* base);
    // count keys, all zero (one zero key when count is 0), filled with the set operations.
    FixedCurve16(const char* name, std::uint16_t count, bool loop);
    ~FixedCurve16() override;
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    int Query() const override { return 0; }
    float Evaluate(double time) const override;
    // Chooses the keys by the whole frame, then interpolates at the exact time.
    float Evaluate(float time) const override;
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;

    // Indexes at or past the key count are ignored.
    void SetValue(std::uint32_t index, float value);
    void SetTime(std::uint32_t index, std::uint16_t time);
    void SetSlopeCode(std::uint32_t index, std::int16_t code);
    void SetSlopeAngle(std::uint32_t index, float radians);  // clamped to +-32,767; NaN gives 0
    // Slopes from the neighbouring keys; nothing below two keys.
    void ComputeSlopes();
    std::uint16_t GetKeyCount() const { return count_; }
    std::int16_t GetSlopeCode(std::uint32_t index) const { return slopes_[index]; }

private:
    bool Allocate(std::uint16_t count);
    float Hermite(std::uint32_t i, double time) const;
    std::uint16_t count_ = 0;
    std::uint8_t loop_ = 0;
    void* block_ = nullptr;
    float* values_ = nullptr;
    std::uint16_t* times_ = nullptr;
    std::int16_t* slopes_ = nullptr;
};

class LinearCurve16 final : public ICurve, public UnitHeapTObject<LinearCurve16, 100> {
public:
    LinearCurve16(const char* name, const unsigned char*& cursor, const unsigned char* base);
    ~LinearCurve16() override;
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    float Evaluate(double time) const override;
    float Evaluate(float time) const override { return Evaluate(double(time)); }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;

private:
    std::uint32_t countAndLoop_;
    float* values_ = nullptr;
    std::int16_t* times_ = nullptr;
};

class StepCurve final : public ICurve, public UnitHeapTObject<StepCurve, 10> {
public:
    StepCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    ~StepCurve() override;
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    // 0.0 without keys.
    float Evaluate(double time) const override;
    float Evaluate(float time) const override { return Evaluate(double(time)); }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
    void SetKey(std::uint32_t index, float time, float value);  // ignored past the key count

private:
    struct Pair {
        float value, time;
    };
    std::uint32_t countAndLoop_;
    Pair* keys_ = nullptr;
};

// Slerp between keys read in place: times, x, y, z and w arrays. Identity without keys.
class FixedQuaternionCurve final : public ICurve, public UnitHeapTObject<FixedQuaternionCurve, 1> {
public:
    FixedQuaternionCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kRotationCurve; }
    void EvaluateRotation(Quaternion& out, float time) const override;
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;

private:
    const unsigned char* record_;  // the flags byte after the code
};

// 48-bit quantised rotation keys in 32-frame blocks, read in place.
class FixedQuantizedQuaternionCurve final : public ICurve, public UnitHeapTObject<FixedQuantizedQuaternionCurve, 100> {
public:
    FixedQuantizedQuaternionCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kRotationCurve; }
    void EvaluateRotation(Quaternion& out, float time) const override;
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
    // One 48-bit key (bits 43-47 ignored); wMode selects |w| = 1 - l x l.
    static Quaternion DecodeKey(std::uint64_t key, bool wMode);

private:
    const unsigned char* blockCounts_;  // the w-mode/block-count byte
    const unsigned char* keys_;
};

// 8- or 16-bit samples in blocks of 255 frames, linearly interpolated; read in place.
class FixedCompressedCurve final : public ICurve, public UnitHeapTObject<FixedCompressedCurve, 100> {
public:
    FixedCompressedCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kScalarCurve; }
    float Evaluate(double time) const override { return EvaluateStream(stream_, float(time)); }
    float Evaluate(float time) const override { return EvaluateStream(stream_, time); }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
    // 0.0 for a stream without keys.
    static float EvaluateStream(const unsigned char* stream, float time);

private:
    const unsigned char* stream_;
};

// Four compressed streams for x, y, z and w; the result is not normalised.
class FixedCompressedQuatCurve final : public ICurve, public UnitHeapTObject<FixedCompressedQuatCurve, 10> {
public:
    FixedCompressedQuatCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kRotationCurve; }
    void EvaluateRotation(Quaternion& out, float time) const override;
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;

private:
    const unsigned char* streams_[4];
};

// A value wandering between randomly picked bounds; see EvaluateRandom. Not for two threads
// at once.
class FixedRandomCurve final : public ICurve, public UnitHeapTObject<FixedRandomCurve, 10> {
public:
    FixedRandomCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kRandomCurve; }
    float EvaluateRandom(float time) override;
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
    float GetLower() const { return lower_; }
    float GetUpper() const { return upper_; }

private:
    void Pick();
    float Param(int offset) const;
    std::uint16_t Mode() const;
    const unsigned char* params_;
    float lastTime_ = 0.0f;
    float direction_ = 1.0f;
    float position_ = 0.0f;
    float speed_ = 0.0f;
    float hold_ = 0.0f;
    float lastStep_ = 0.0f;
    float lower_ = 0.0f;
    float upper_ = 0.0f;
};

// The rest pose: no evaluation.
class DefaultPoseCurve final : public ICurve, public UnitHeapTObject<DefaultPoseCurve, 100> {
public:
    DefaultPoseCurve(const char* name, const unsigned char*& cursor, const unsigned char* base);
    const char* GetName() const override { return name_; }
    int GetKind() const override { return kRestPoseCurve; }
    void Rebind(const char* name, const unsigned char*& cursor, const unsigned char* base) override;
};

// The evaluations of the in-place encodings over their parts, for data laid out apart from
// a channel record (the packed joint stream). Counts and keys as the curve classes read them.
Quaternion EvaluateQuantizedBlocks(std::uint32_t blocks, bool wMode, const unsigned char* counts,
                                   const unsigned char* keys, float time);
float EvaluateCompressedBlocks(std::uint16_t word, float base, float range, const unsigned char* counts, float time);
// n little-endian f32 values and n s16 times, without looping; 0.0 without keys.
float EvaluateLinearKeys(const unsigned char* values, const unsigned char* times, std::uint32_t n, double time);

// The curves' 15-bit generator (0 to 32,767), shared by every random curve.
void SeedCurveRandom(std::uint32_t seed);
std::uint32_t CurveRandom15();

// The heaps of the curves' small owned key blocks, by size: 8, 16, 32 ... 2,048 bytes. A
// block of a size no heap takes, or that its heap cannot give, comes from the current space.
inline constexpr std::uint32_t kKeyBlockHeapCount = 9;
UnitHeapList& KeyBlockHeap(std::uint32_t index);

// Makes the module's 20 heaps, in a fixed order: every curve class's, then the key-block
// heaps from the smallest, with the seven pool kinds of AnimationHeapPools.h among them
// (kinds 1-3 after the first heap, kind 4 after the second, kinds 5-7 after the last); safe
// to call again / releases every heap with its pages and destroys the seven pools, in
// exactly the reverse order.
void CreateCurveHeaps();
void ReleaseCurveHeaps();
std::uint32_t GetCurveHeapCount();  // heaps that exist
// Curves in use over every class's heap; key blocks in use; pages over all 20 heaps.
std::uint32_t GetCurveLiveCount();
std::uint32_t GetKeyBlockLiveCount();
std::uint32_t GetCurvePageCount();

}  // namespace Varn::Kiva::Engine::Dw::Animation
