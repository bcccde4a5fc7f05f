// Clips that move numbers and texts between clips and the schedule's registers, compute with
// number registers, and hold a literal value or text for later clips. None spans: each ends
// where it starts. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

template <class T>
class RegistClassFactory;

// Adds the register and value clips to a registry of its own (tests, fuzzing); the game's
// registries get them from the framework's class tables.
void RegistRegisterClips(RegistClassFactory<IClip>& clips);

// s8 destination at 16, mode at 17, s8 operation at 18, s8 operand registers at 19 and 20,
// s32 literal at 24.
struct CalculateRegisterClipRecord {
    static constexpr std::size_t kRecordLength = 28;
};
// s16 index of the target clip at 16, s16 register index at 18.
struct RegisterTransferClipRecord {
    static constexpr std::size_t kRecordLength = 20;
};
struct NumberClipRecord {  // 32-bit value at 16
    static constexpr std::size_t kRecordLength = 20;
};
struct StringClipRecord {  // 32-byte text at 16
    static constexpr std::size_t kRecordLength = 48;
};

// The arithmetic of the calculate clip on 32-bit signed numbers: 0 add, 1 subtract,
// 2 multiply, 3 divide (truncating), 4 remainder; other codes give 0. Results wrap; a zero
// divisor, and the most negative number divided by -1, give 0.
std::int32_t CalculateRegisterValue(std::int32_t operation, std::int32_t a, std::int32_t b);

class CalculateRegisterClip : public BaseClipImpl<CalculateRegisterClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(ClipParameter& parameter) override;
};

class GetNumberRegisterClip : public BaseClipImpl<RegisterTransferClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnUpdate(ClipParameter& parameter) override;
};

class SetNumberRegisterClip : public BaseClipImpl<RegisterTransferClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnUpdate(ClipParameter& parameter) override;
};

class GetStringRegisterClip : public BaseClipImpl<RegisterTransferClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnUpdate(ClipParameter& parameter) override;
};

class SetStringRegisterClip : public BaseClipImpl<RegisterTransferClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnUpdate(ClipParameter& parameter) override;
};

class NumberClip : public BaseClipImpl<NumberClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(ClipParameter& parameter) override;
};

class StringClip : public BaseClipImpl<StringClipRecord> {
public:
    static constexpr std::size_t kTextBytes = 32;
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(ClipParameter& parameter) override;
    const char* GetText() const override { return text_; }
    // Keeps at most 32 bytes; the text stays terminated.
    void SetText(const char* text) override;

private:
    char text_[kTextBytes + 1] = {};
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
