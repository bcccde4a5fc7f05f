/*
 * Holds the pointer to the published start-up configuration and a debug flag, and reads the debug
 * switch from the process arguments. The constructor reads the switches once, so the flag must be
 * on before construction for a switch to count; turning it on later needs another ReadSwitches
 * call. The published object is neither copied nor deleted here.
 */
#include <Kiva/Engine/Fw/InitialConfiguration.h>

#include <strings.h>

#include <cstring>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {
InitialConfiguration* gInitial = nullptr;
bool gDebugFacilities = false;
}  // namespace

bool DebugFacilitiesEnabled() { return gDebugFacilities; }
namespace testing {
void SetDebugFacilitiesEnabled(bool on) { gDebugFacilities = on; }
}  // namespace testing

InitialConfiguration::InitialConfiguration(int argumentCount, char** arguments)
    : argumentCount(argumentCount), arguments(arguments) {
    ReadSwitches();
}

const char* InitialConfiguration::MatchSwitch(const char* argument, const char* name) {
    if (!argument || !name || argument[0] != '-') return nullptr;
    const std::size_t length = std::strlen(name);
    if (strncasecmp(argument + 1, name, length) != 0) return nullptr;
    // With "-KivaDebug=Enabled" and the nine-letter name, rest starts at "=Enabled" and the result
    // is "Enabled"; a bare "-KivaDebug" gives an empty string, not null.
    const char* rest = argument + 1 + length;
    return *rest == '=' ? rest + 1 : rest;
}

void InitialConfiguration::ReadSwitches() {
    if (!DebugFacilitiesEnabled() || !arguments) return;
    for (std::int32_t i = 0; i < argumentCount; ++i) {
        const char* value = MatchSwitch(arguments[i], "KivaDebug");
        if (!value) continue;
        if (strcasecmp(value, "Enabled") == 0) debugMode = true;
        else if (strcasecmp(value, "Disabled") == 0) debugMode = false;
    }
}

bool InitialConfiguration::ReadsArgument(const char* argument) {
    return DebugFacilitiesEnabled() && MatchSwitch(argument, "KivaDebug") != nullptr;
}

InitialConfiguration* GetInitialConfiguration() { return gInitial; }
void SetInitialConfiguration(InitialConfiguration* configuration) { gInitial = configuration; }

}  // namespace Varn::Kiva::Engine::Fw::Framework
