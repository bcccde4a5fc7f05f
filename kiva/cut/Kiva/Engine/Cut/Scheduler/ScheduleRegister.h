// The register set of one schedule (numbers and short texts exchanged by clips and game code).
// Indices come from clip records: one outside the range answers 0 or the empty text, ignores
// a set and logs a level-2 line. Texts keep at most 31 characters. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleRegister.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

// The numbered accessors use fixed slots and reach the number array directly, while the indexed
// pair goes through the range check in the source file. Text getters hand out a pointer into the
// register itself, not a copy, so a later set of the same slot changes what an earlier caller
// sees, and the pointer lives no longer than this object.
class ScheduleRegister : public ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleRegister {
public:
    // The numbered accessors assume these counts. A value below 8 here, or below 5 for the texts,
    // would let the highest accessor read past its array; a larger value adds slots that can be
    // reached by index alone.
    static constexpr int kNumbers = 8;
    static constexpr int kTexts = 5;
    static constexpr int kTextBytes = 32;

    std::int32_t GetNumber0() const override { return numbers_[0]; }
    void SetNumber0(std::int32_t value) override { numbers_[0] = value; }
    std::int32_t GetNumber1() const override { return numbers_[1]; }
    void SetNumber1(std::int32_t value) override { numbers_[1] = value; }
    std::int32_t GetNumber2() const override { return numbers_[2]; }
    void SetNumber2(std::int32_t value) override { numbers_[2] = value; }
    std::int32_t GetNumber3() const override { return numbers_[3]; }
    void SetNumber3(std::int32_t value) override { numbers_[3] = value; }
    std::int32_t GetNumber4() const override { return numbers_[4]; }
    void SetNumber4(std::int32_t value) override { numbers_[4] = value; }
    std::int32_t GetNumber5() const override { return numbers_[5]; }
    void SetNumber5(std::int32_t value) override { numbers_[5] = value; }
    std::int32_t GetNumber6() const override { return numbers_[6]; }
    void SetNumber6(std::int32_t value) override { numbers_[6] = value; }
    std::int32_t GetNumber7() const override { return numbers_[7]; }
    void SetNumber7(std::int32_t value) override { numbers_[7] = value; }
    std::int32_t GetNumber(std::int32_t index) const override;
    void SetNumber(std::int32_t index, std::int32_t value) override;
    const char* GetText0() const override { return texts_[0]; }
    // Going through SetText gives the fixed slots the same cut at 31 characters and the same
    // handling of null as the indexed form.
    void SetText0(const char* text) override { SetText(0, text); }
    const char* GetText1() const override { return texts_[1]; }
    void SetText1(const char* text) override { SetText(1, text); }
    const char* GetText2() const override { return texts_[2]; }
    void SetText2(const char* text) override { SetText(2, text); }
    const char* GetText3() const override { return texts_[3]; }
    void SetText3(const char* text) override { SetText(3, text); }
    const char* GetText4() const override { return texts_[4]; }
    void SetText4(const char* text) override { SetText(4, text); }
    const char* GetText(std::int32_t index) const override;
    void SetText(std::int32_t index, const char* text) override;

private:
    // Zero filling makes numbers read 0 and texts read empty before the first set, and it supplies
    // the terminator that SetText relies on.
    std::int32_t numbers_[kNumbers] = {};
    char texts_[kTexts][kTextBytes] = {};
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
