/*
 * Builds a static table of names and defaults on first use, then fills its working values from a
 * data sheet. A load looks up each name as a row key, converts the number it finds by the kind
 * stored beside it, and keeps the result both as a float and as an integer, so the getters just
 * index the table. The table has no lock, so a load or reset must not run while another thread
 * reads it.
 */
#include "FieldGlobalParams.h"

#include <app/common/ds/Datasheet.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::field {
namespace {

struct Default {
    const char* name;
    float value;
};

// An entry's position is the index readers ask by, and the header fixes 120, 122 and 123 by
// number, so inserting or reordering entries shifts what they read. Names are sheet keys and must
// fit 15 characters; a longer one would be cut and no longer match its row. The list must fill the
// whole count, since a missing entry would leave a null name for the copy in table().
constexpr Default kDefaults[kFieldGlobalParamCount] = {
    {"RegaHpPerSec", 100.0f},  // 0
    {"RegaQvtPerSec", 2500.0f},  // 1
    {"PRegaQvtPerSec", 500.0f},  // 2
    {"PEndQvt", 2500.0f},  // 3
    {"LQvtDashPerSec", 2000.0f},  // 4
    {"LQvtAttack", 2000.0f},  // 5
    {"SRegaQvtAttack", 1.3f},  // 6
    {"LifeDecSpeDeath", 10.0f},  // 7
    {"LDBleRatio", 0.95f},  // 8
    {"LDHandSpeed", 20.0f},  // 9
    {"LDHandSpeedMax", 360.0f},  // 10
    {"LDOverSpeedMul", 0.5f},  // 11
    {"LDSub0Speed", -50.0f},  // 12
    {"LDSub0Timer", 2.0f},  // 13
    {"LDSub0Border", -60.0f},  // 14
    {"LDSub1Speed", -100.0f},  // 15
    {"LDSub1Timer", 2.0f},  // 16
    {"LDSub1Border", -180.0f},  // 17
    {"LDSub2Speed", -200.0f},  // 18
    {"LDSub2Timer", 2.0f},  // 19
    {"LDAdd0Speed", 50.0f},  // 20
    {"LDAdd0Timer", 2.0f},  // 21
    {"LDAdd0Border", 60.0f},  // 22
    {"LDAdd1Speed", 100.0f},  // 23
    {"LDAdd1Timer", 2.0f},  // 24
    {"LDAdd1Border", 180.0f},  // 25
    {"LDAdd2Speed", 200.0f},  // 26
    {"LDAdd2Timer", 2.0f},  // 27
    {"LDModLevel1", -10.0f},  // 28
    {"LDModLevel2", -100.0f},  // 29
    {"LDModLevel3", -1000.0f},  // 30
    {"LDPriority", 1.0f},  // 31
    {"LDUconTimer", 3.0f},  // 32
    {"POPWNearLength", 500.0f},  // 33
    {"POPWPriority", 1000.0f},  // 34
    {"POPWLoadRes", 100.0f},  // 35
    {"POPSuggBordar", 1001.0f},  // 36
    {"POPPopLength", 50.0f},  // 37
    {"POPDepopLength", 65.0f},  // 38
    {"POPWNearLenMob", 1300.0f},  // 39
    {"DZDengerLength", 20.0f},  // 40
    {"ATKToAggTime0", 1.0f},  // 41
    {"ATKToAtkTime0", 0.5f},  // 42
    {"ATKToAggTime1", 1.0f},  // 43
    {"ATKToAtkTime1", 0.5f},  // 44
    {"ATKToAggTime2", 1.0f},  // 45
    {"ATKDirTime1", 0.166f},  // 46
    {"ATKDirRatio1", 10.0f},  // 47
    {"ATKDirTime2", 0.166f},  // 48
    {"ATKDirRatio2", 10.0f},  // 49
    {"LQvtAttack2", 3000.0f},  // 50
    {"LQvtAttack3", 4000.0f},  // 51
    {"DGToAggTime", 0.5f},  // 52
    {"LQvtDodge", 1000.0f},  // 53
    {"FEBackAngle", 135.0f},  // 54
    {"FESideAngle", 45.0f},  // 55
    {"TRSeStopTime", 2.5f},  // 56
    {"TRSeLoopFadeSpd", 5.0f},  // 57
    {"TRSeArrVoiTime", 5.0f},  // 58
    {"TRSeArrAlmTime", 3.0f},  // 59
    {"FEPopRange", 25.0f},  // 60
    {"ATKDirTime0", 0.166f},  // 61
    {"ATKDirRatio0", 10.0f},  // 62
    {"BGMFadeTime", 2.0f},  // 63
    {"GloonQvtLoss", 0.5f},  // 64
    {"BKShelfCapacity", 10.0f},  // 65
    {"FEEffExcellent", 25.0f},  // 66
    {"FEEffGood", 10.0f},  // 67
    {"FEEffBad", 10.0f},  // 68
    {"FEViewDegFar", 45.0f},  // 69
    {"FEViewRangeFar", 50.0f},  // 70
    {"FEViewDegNear", 90.0f},  // 71
    {"FEViewRangeNear", 5.0f},  // 72
    {"FEFindFrame", 30.0f},  // 73
    {"FEOutViewFrame", 90.0f},  // 74
    {"JumpPortalHour", 6.0f},  // 75
    {"FEMovEndTime", 90.0f},  // 76
    {"FEMovEndTimeRan", 60.0f},  // 77
    {"FEMovTime", 90.0f},  // 78
    {"FEMovTimeRan", 60.0f},  // 79
    {"FEPcViewDegFar", 45.0f},  // 80
    {"FEPcViewRanFar", 50.0f},  // 81
    {"FEPcViewDegNear", 90.0f},  // 82
    {"FEPcViewRanNear", 5.0f},  // 83
    {"FEPopRangeDeath", 10.0f},  // 84
    {"GlnGlideBsGra", 0.1f},  // 85
    {"GlnGlideUpTime", 60.0f},  // 86
    {"GlnGlideUpGrav", -50.0f},  // 87
    {"GlnGlideUpUdRt", 0.2f},  // 88
    {"GlnHelpLength", 20.0f},  // 89
    {"DZDepopLength", 50.0f},  // 90
    {"BGMBtFieldFO", 0.3f},  // 91
    {"BGMBtBattleFI", 0.0f},  // 92
    {"BGMFrBattleFO", 1.0f},  // 93
    {"BGMFrFanfareFI", 0.0f},  // 94
    {"BGMFrFanfareFO", 0.3f},  // 95
    {"BGMFrFieldFI", 2.0f},  // 96
    {"BGMDkBattleFO", 1.0f},  // 97
    {"BGMDkDrskaFI", 1.0f},  // 98
    {"BGMDkDrskaFO", 1.0f},  // 99
    {"BGMDkBattleFI", 1.0f},  // 100
    {"BGMDominantBtFO", 1.0f},  // 101
    {"BGMDominantDmFI", 1.0f},  // 102
    {"BGMGalloonTime", 120.0f},  // 103
    {"POPMobBase", 1400.0f},  // 104
    {"FEPopRotRand", 0.5f},  // 105
    {"TRVisibleLength", 100.0f},  // 106
    {"FEPopTimerBase", 1.0f},  // 107
    {"FEPopTimerRand", 1.0f},  // 108
    {"TRSparkLenBase", 5.0f},  // 109
    {"TRSparkLenRand", 20.0f},  // 110
    {"TRSparkTimeBase", 2.0f},  // 111
    {"TRSparkTimeRand", 8.0f},  // 112
    {"LDownInterval", 5.0f},  // 113
    {"LDownRate", 0.1f},  // 114
    {"DZUnloadLength", 30.0f},  // 115
    {"DZReloadLength", 10.0f},  // 116
    {"DZPopWaitBase", 5.0f},  // 117
    {"DZPopWaitRand", 3.0f},  // 118
    {"GPTimeStop", 30.0f},  // 119
    {"InnPrice", 2000.0f},  // 120
    {"POPMobRand", 30.0f},  // 121
    {"NMapScaleText", 0.4f},  // 122
    {"NMapScaleIcon", 0.25f},  // 123
    {"PosLogInter", 5.0f},  // 124
    {"RegaHpInterval", 3.0f},  // 125
    {"BGM4chFadeSpeed", 40.0f},  // 126
    {"ShutterHitPower", 0.2f},  // 127
    {"ShutterHitTime", 1.5f},  // 128
    {"ShadowOffset", 0.05f},  // 129
    {"ShaCollOffRatio", 0.9f},  // 130
    {"ShutCollOffTime", 1.0f},  // 131
    {"EscapeTimer", 3.0f},  // 132
    {"FEAttakRand", 30.0f},  // 133
    {"OneFrameActiv", 2.0f},  // 134
};

FieldGlobalParamEntry* table() {
    // Zero-initialised, which is why the working values read 0 until a load.
    static FieldGlobalParamEntry entries[kFieldGlobalParamCount] = {};
    // The initialiser of a function-local static runs once, even if threads race on the first
    // call, so names and defaults are in place before a caller gets the table.
    static const bool named = [] {
        for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) {
            // strncpy adds no terminator when the name fills all 15 characters, as
            // "BGM4chFadeSpeed" does, so the last byte is set by hand.
            std::strncpy(entries[i].name, kDefaults[i].name, 15);
            entries[i].name[15] = '\0';
            entries[i].defaultValue = kDefaults[i].value;
        }
        return true;
    }();
    (void)named;
    return entries;
}

// The record's conversion of its value, by kind.
float convert(float v, std::int32_t kind) {
    constexpr double kPi = 3.14159265358979323846;
    switch (kind) {
        // Degrees to the cosine of the angle: 60 gives 0.5. The work is done in double and rounded
        // once at the end.
        case 1: return float(std::cos(double(v) * kPi / 180.0));
        // Degrees to radians: 180 gives about 3.14159.
        case 2: return float(double(v) * kPi / 180.0);
        // Times 30: 2 gives 60.
        case 3: return v * 30.0f;
        // Divided by 30: 60 gives 2.
        case 4: return v / 30.0f;
        // Times 1000, then divided by 30: 3 gives 100.
        case 5: return (v * 1000.0f) / 30.0f;
        case 6: {
            const float r = v / 30.0f;
            // Keeps the result away from zero: 0.0015 / 30 is 0.00005 and becomes 0.0001. A tiny
            // negative quotient also becomes positive 0.0001.
            return std::fabs(r) < 0.0001f ? 0.0001f : r;
        }
        // Kind 0 and unknown kinds keep the number as the sheet has it.
        default: return v;
    }
}

bool inTable(std::int32_t index) {
    if (index >= 0 && index < kFieldGlobalParamCount) return true;
    // One flag serves both getters, so only the first bad index of the run is printed and later
    // ones are silent.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Field] field global parameter %d is outside the table\n", int(index));
    return false;
}

}  // namespace

void loadFieldGlobalParams(const ds::Datasheet* sheet) {
    // Leaves before the table is touched, so values from an earlier load stay in force.
    if (sheet == nullptr || !sheet->hasBody()) return;
    FieldGlobalParamEntry* entries = table();
    for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) {
        // The default is used as it stands; conversion applies only to a number read from a
        // record, because the kind comes from there.
        float v = entries[i].defaultValue;
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet->body().findRow(FixedName::fromText(entries[i].name), &size);
        // A record shorter than its value and kind words counts as missing.
        if (record != nullptr && size >= 8) {
            float value;
            std::int32_t kind;
            // Value at offset 0, kind at offset 4, both in the machine's byte order. Copying
            // avoids relying on the record's alignment.
            std::memcpy(&value, record, 4);
            std::memcpy(&kind, record + 4, 4);
            v = convert(value, kind);
        }
        entries[i].value = v;
        // A value no 32-bit integer holds (or not a number) has no integer: 0.
        const float rounded = v + 0.5f;
        // The limit is the largest float below 2^31, so the cast cannot overflow, and a NaN fails
        // the comparison and gives 0. In range, 2.5 becomes 3.0 and gives 3, 0.4 becomes 0.9 and
        // gives 0, and -50 becomes -49.5 and gives -49.
        entries[i].intValue = std::fabs(rounded) < 2147483520.0f ? std::int32_t(rounded) : 0;
    }
}

float fieldGlobalParamFloat(std::int32_t index) { return inTable(index) ? table()[index].value : 0.0f; }

std::int32_t fieldGlobalParamInt(std::int32_t index) { return inTable(index) ? table()[index].intValue : 0; }

// No range check here, unlike the two getters: the caller must pass a valid index. The reference
// stays valid for the whole run, but a later load or reset changes the values behind it.
const FieldGlobalParamEntry& fieldGlobalParamEntry(std::int32_t index) { return table()[index]; }

void resetFieldGlobalParams() {
    FieldGlobalParamEntry* entries = table();
    // Names and defaults are kept, as the next load needs them for its keys and fallbacks.
    for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) entries[i].value = 0.0f, entries[i].intValue = 0;
}

}  // namespace vireo::field
