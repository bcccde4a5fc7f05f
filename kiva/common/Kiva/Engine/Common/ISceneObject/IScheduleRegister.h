// A schedule's register set as game code and clips see it: eight signed numbers and five
// texts of up to 31 characters. Main thread (the thread that runs the schedule) only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IScheduleRegister {
public:
    virtual ~IScheduleRegister() = default;
    virtual std::int32_t GetNumber0() const = 0;
    virtual void SetNumber0(std::int32_t value) = 0;
    virtual std::int32_t GetNumber1() const = 0;
    virtual void SetNumber1(std::int32_t value) = 0;
    virtual std::int32_t GetNumber2() const = 0;
    virtual void SetNumber2(std::int32_t value) = 0;
    virtual std::int32_t GetNumber3() const = 0;
    virtual void SetNumber3(std::int32_t value) = 0;
    virtual std::int32_t GetNumber4() const = 0;
    virtual void SetNumber4(std::int32_t value) = 0;
    virtual std::int32_t GetNumber5() const = 0;
    virtual void SetNumber5(std::int32_t value) = 0;
    virtual std::int32_t GetNumber6() const = 0;
    virtual void SetNumber6(std::int32_t value) = 0;
    virtual std::int32_t GetNumber7() const = 0;
    virtual void SetNumber7(std::int32_t value) = 0;
    // Index 0-7; outside it the answer is 0 and a set changes nothing.
    virtual std::int32_t GetNumber(std::int32_t index) const = 0;
    virtual void SetNumber(std::int32_t index, std::int32_t value) = 0;
    virtual const char* GetText0() const = 0;
    virtual void SetText0(const char* text) = 0;
    virtual const char* GetText1() const = 0;
    virtual void SetText1(const char* text) = 0;
    virtual const char* GetText2() const = 0;
    virtual void SetText2(const char* text) = 0;
    virtual const char* GetText3() const = 0;
    virtual void SetText3(const char* text) = 0;
    virtual const char* GetText4() const = 0;
    virtual void SetText4(const char* text) = 0;
    // Index 0-4; outside it the answer is the empty text and a set changes nothing.
    virtual const char* GetText(std::int32_t index) const = 0;
    virtual void SetText(std::int32_t index, const char* text) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
