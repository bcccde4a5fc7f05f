/*
 * Runs the clips that compute with schedule registers or carry values between registers and other
 * clips. The calculating and literal clips act on entering, while the four transfer clips repeat
 * their copy at each update. Results are left in a clip through SetValue or SetText, where a
 * transfer clip can pick them up. Register numbers are 32-bit signed, but are cut to 16 bits on
 * the way into a clip.
 */
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>

#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>

#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Cut::Scheduler {

void RegistRegisterClips(RegistClassFactory<IClip>& clips) {
    clips.Regist("CalculateRegisterClip", &CreateClip<CalculateRegisterClip>);
    clips.Regist("GetNumberRegisterClip", &CreateClip<GetNumberRegisterClip>);
    clips.Regist("SetNumberRegisterClip", &CreateClip<SetNumberRegisterClip>);
    clips.Regist("GetStringRegisterClip", &CreateClip<GetStringRegisterClip>);
    clips.Regist("SetStringRegisterClip", &CreateClip<SetStringRegisterClip>);
    clips.Regist("NumberClip", &CreateClip<NumberClip>);
    clips.Regist("StringClip", &CreateClip<StringClip>);
}

std::int32_t CalculateRegisterValue(std::int32_t operation, std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the first three operations run on unsigned values:
    // 2147483647 + 1 becomes -2147483648.
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    switch (operation) {
    case 0: return static_cast<std::int32_t>(ua + ub);
    case 1: return static_cast<std::int32_t>(ua - ub);
    case 2: return static_cast<std::int32_t>(ua * ub);
    case 3:
    case 4:
        // Both cases are undefined for / and % alike, so they are caught before either runs.
        // Otherwise -7 and 2 give the quotient -3 and the remainder -1.
        if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1)) return 0;
        return operation == 3 ? a / b : a % b;
    default: return 0;
    }
}

void CalculateRegisterClip::OnEnter(ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Register numbers are signed bytes, so a stored 0xFF is passed on as index -1.
    const auto destination = static_cast<std::int8_t>(record_[16]);
    const std::uint8_t mode = record_[17];
    const auto operation = static_cast<std::int8_t>(record_[18]);
    const auto first = static_cast<std::int8_t>(record_[19]);
    const auto second = static_cast<std::int8_t>(record_[20]);
    const std::int32_t literal = ReadS32(record_ + 24);
    ScheduleRegister* registers = parameter.GetRegister();
    // Without registers each register operand counts as 0, and the clip still gets a value.
    auto number = [&](std::int32_t index) { return registers ? registers->GetNumber(index) : 0; };
    std::int32_t r;
    // Mode 0 combines a register with the literal, mode 1 combines two registers, and other modes
    // take the literal and ignore the operation. With 10 in the first register, operation 3 and
    // literal 4, mode 0 gives 2.
    if (mode == 0) r = CalculateRegisterValue(operation, number(first), literal);
    else if (mode == 1) r = CalculateRegisterValue(operation, number(first), number(second));
    else r = literal;
    // The clip gets the low 16 bits and the register the full number: 70000 is 4464 in the clip,
    // and -1 is 65535.
    SetValue(static_cast<std::uint16_t>(r));
    if (registers) registers->SetNumber(destination, r);
}

namespace {

struct Transfer {
    ClipBase* target;
    ScheduleRegister* registers;
    std::int32_t index;
};

// The target clip and the register index of a transfer record; no target without both.
Transfer Resolve(const std::uint8_t* record, ClipParameter& parameter) {
    Transfer t{parameter.GetClip(ReadS16(record + 16)), parameter.GetRegister(), ReadS16(record + 18)};
    // Dropping the target here lets the callers test t.target alone before they use both pointers.
    if (!t.registers) t.target = nullptr;
    return t;
}

}  // namespace

void GetNumberRegisterClip::OnUpdate(ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const Transfer t = Resolve(record_, parameter);
    if (t.target) t.target->SetValue(static_cast<std::uint16_t>(t.registers->GetNumber(t.index)));
}

void SetNumberRegisterClip::OnUpdate(ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const Transfer t = Resolve(record_, parameter);
    if (t.target) t.registers->SetNumber(t.index, t.target->GetValue());
}

void GetStringRegisterClip::OnUpdate(ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const Transfer t = Resolve(record_, parameter);
    if (t.target) t.target->SetText(t.registers->GetText(t.index));
}

void SetStringRegisterClip::OnUpdate(ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const Transfer t = Resolve(record_, parameter);
    if (t.target) t.registers->SetText(t.index, t.target->GetText());
}

void NumberClip::OnEnter(ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // The upper half of the literal is dropped, so 0x00012345 is held as 0x2345.
    SetValue(static_cast<std::uint16_t>(ReadU32(record_ + 16)));
}

void StringClip::OnEnter(ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // The field may fill all 32 bytes without a terminator, because SetText looks no further than
    // kTextBytes.
    SetText(reinterpret_cast<const char*>(record_ + 16));
}

void StringClip::SetText(const char* text) {
    // Clearing all 33 bytes first leaves a 0 behind a text of 32 bytes, and makes a null text an
    // empty one.
    std::memset(text_, 0, sizeof text_);
    if (text) std::memcpy(text_, text, strnlen(text, kTextBytes));
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
