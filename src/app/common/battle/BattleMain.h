// The battle main object's queries. No battle exists in this build: every battle handle
// names no battle object and the battle is idle. Battle objects answer 0 to the character
// queries until battle characters exist.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleObject {
public:
    virtual ~BattleObject() = default;
    virtual std::int32_t getHp() const { return 0; }
    virtual std::int32_t getParameterA() const { return 0; }
    virtual std::int32_t getStyleValue() const { return 0; }
    virtual std::int32_t getParameterB() const { return 0; }
};

class BattleMain {
public:
    // The battle object of a battle handle (low 16 bits index the battle's table of 19), or
    // null when there is no battle or no such object. Takes the battle main object's lock.
    static BattleObject* getBattleObject(std::int32_t battleHandle);
    static bool isIdle();

    // Bit n of the battle main object's flag array (bit n mod 32 of word n / 32). The array
    // is all clear while no battle runs; n outside it reads false.
    static bool testFlag(std::int32_t n);
    // The battle flow's writer of that array; n outside it changes nothing and answers false.
    static bool setFlag(std::int32_t n, bool on);
    static constexpr std::int32_t kFlagWords = 8;
};

}  // namespace vireo::battle
