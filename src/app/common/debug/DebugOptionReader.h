// Start-up of the debug option words and settings (util/lib_sys/DebugOptions.h): their start
// values, then the named options of the per-executable configuration section, each written
// into its bit in a fixed order. Nothing writes the configuration back.
//
// Word 1 bit 23 is written by "bt_user_qvt_max" and again by "bt_no_ability_role_limit", so
// the later option's value stands there.
#pragma once
#include <cstdint>

namespace vireo::io {
class ExeConfig;
}

namespace vireo::debug {

// Main thread, once, before any other thread tests a bit. With no configuration attached (or
// neither section present) every option takes its default; that is said in one log line.
void readDebugOptions(const io::ExeConfig& config);
void readDebugOptions();

// One option of the table, in reading order; for tests and the option viewers.
struct DebugOptionEntry {
    const char* name;
    std::int32_t fallback;
    std::int32_t word;  // first target bit's word and mask
    std::uint32_t mask;
    std::int32_t word2;  // a second target, -1 for none
    std::uint32_t mask2;
};
// The flag options (the three leading options of other kinds are read apart); *count is set.
const DebugOptionEntry* debugOptionTable(std::int32_t* count);

}  // namespace vireo::debug
