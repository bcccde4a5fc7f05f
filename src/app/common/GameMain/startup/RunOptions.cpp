/*
 * Turns the program's arguments and environment variables into debug option bits, help text and
 * parsed option values, all driven by constant tables. The switch functions compare whole strings
 * and set bits through setDebugOptionBits. MatchValuedOption is the one parser for options that
 * carry a value: the graphics, sound and settings appliers in program entry loop over the
 * arguments with it, and UnknownArguments uses it too, so they agree on which argument is a value.
 * Nothing is kept here between calls, and names and values come back as pointers, not copies.
 */
#include <app/common/GameMain/startup/RunOptions.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo {
namespace {

// The command line's options; those with a value take it as "--name value" or "--name=value".
struct CommandOption {
    const char* name;
    // Does two jobs: null or not decides whether MatchValuedOption considers the row, and the text
    // is the placeholder the help shows. It is not a check, so "N" does not make a value a number;
    // the applier that reads the option does that.
    const char* value;  // null: the option takes none
    const char* text;
};
// A row makes an option listed in the help and accepted by UnknownArguments, but gives it no
// effect. The code that acts on it compares the name itself, so a new or renamed row needs a
// matching change there.
constexpr CommandOption kCommandOptions[] = {
    {"--help", nullptr, "this list, then the program ends (also -h)"},
    {"--headless", nullptr, "no window even where a display is: the game runs unseen"},
    {"--development", nullptr, "a development run: debug menus, viewers, shell and debug links on"},
    {"--gpu", "stand-in|vulkan|automatic", "the graphics device (automatic: Vulkan where it runs)"},
    {"--frames", "DIR", "each presented frame into DIR as frame-NNNNNN.png"},
    {"--every", "N", "with --frames: every N-th frame only, the first included"},
    {"--sound", "FILE", "what the game plays into FILE (WAV), not the sound device"},
    {"--setting", "NAME=VALUE", "an executable setting, e.g. menu_full_open=yes; repeatable"},
};

// The environment's switches: a variable's value that sets bits of a debug option word.
struct RunSwitch {
    const char* variable;
    const char* value;
    int word;
    std::uint32_t bits;
    const char* text;
};
// One row per accepted value, so a variable with several values has several rows, and at most one
// of them matches in a run.
constexpr RunSwitch kRunSwitches[] = {
    {"VIREO_DEBUG_LOG", "1", kDebugLogWord, kDebugLogSwitch,
     "the debug print on standard error, one line per event"},
    {"VIREO_DEBUG_LOG", "2", kDebugLogWord, kDebugLogSwitch,
     "the same, verbose: report roles, script call stacks, addresses"},
    {"VIREO_TOUR", "1", kDebugTourWord, kDebugTourSwitch,
     "the demo's scripted GUI tour of the screens over the field"},
    {"VIREO_HUB", "zone", kDebugHubJumpWord, kDebugHubJumpSwitch,
     "the debug hub jumps into the demo's field (no title)"},
    {"VIREO_TITLE", "viewer", kDebugTitleViewerWord, kDebugTitleViewerSwitch,
     "the title opens the chapter viewer before its menu"},
    {"VIREO_TITLE", "credits", kDebugTitleViewerWord, kDebugTitleCreditsSwitch,
     "the title rolls the credits before its menu"},
    {"VIREO_TITLE", "dlc", kDebugTitleViewerWord, kDebugTitleContentSwitch,
     "the title shows the downloaded-content list before its menu"},
    {"VIREO_TITLE", "install", kDebugTitleViewerWord, kDebugTitleInstallSwitch,
     "the title opens the main menu's install page before its menu"},
    {"VIREO_TITLE", "snspost", kDebugTitleViewerWord, kDebugTitleSnsPostSwitch,
     "the title shows the demo's received post before its menu"},
    {"VIREO_FIELD", "photo", kDebugFieldPhotoWord, kDebugFieldPhotoSwitch,
     "the field opens the menu for the photo camera (no tour)"},
    {"VIREO_FIELD", "board", kDebugFieldBoardWord, kDebugFieldBoardSwitch | kDebugTourSwitch,
     "the tour from its quest board (sets VIREO_TOUR=1)"},
    {"VIREO_FIELD", "party", kDebugFieldPartyWord, kDebugFieldPartySwitch | kDebugTourSwitch,
     "the tour from its party change (sets VIREO_TOUR=1)"},
    {"VIREO_FIELD", "story", kDebugFieldStoryWord, kDebugFieldStorySwitch | kDebugTourSwitch,
     "the tour from its story texts (sets VIREO_TOUR=1)"},
    {"VIREO_FIELD", "scores", kDebugFieldScoresWord, kDebugFieldScoresSwitch | kDebugTourSwitch,
     "the tour from the menu's score page (sets VIREO_TOUR=1)"},
    {"VIREO_MENUS", "prototype", kDebugPrototypeMenusWord, kDebugPrototypeMenusSwitch,
     "a developer's run with the prototype debug menus"},
    {"VIREO_MENUS", "windows", kDebugToolWindowsWord, kDebugToolWindowsSwitch,
     "a developer's run with the debug tool windows"},
};

// Read where they are used, listed here for the help alone.
struct OtherVariable {
    const char* form;
    const char* text;
};
constexpr OtherVariable kOtherVariables[] = {
    {"VIREO_GPU=stand-in|vulkan|automatic", "as --gpu, which wins"},
    {"VIREO_VULKAN_LOADER=FILE", "the Vulkan loader to open (default libvulkan.so.1)"},
    {"VIREO_VULKAN_VALIDATION=1", "Vulkan's validation layer, where it is installed"},
};

constexpr int kFormWidth = 35;

void PrintLine(std::FILE* out, const std::string& form, const char* text) {
    std::fprintf(out, "  %-*s %s\n", kFormWidth, form.c_str(), text);
}

}  // namespace

void ApplyRunSwitches() {
    for (const RunSwitch& s : kRunSwitches) {
        const char* value = std::getenv(s.variable);
        // The whole value must match, case included: VIREO_HUB=Zone sets nothing. Bits are only
        // set here, never cleared.
        if (value && std::strcmp(value, s.value) == 0) setDebugOptionBits(s.word, s.bits, true);
    }
    // Level 2 is level 1 and the verbose switch.
    if (const char* log = std::getenv("VIREO_DEBUG_LOG"); log && std::strcmp(log, "2") == 0)
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, true);
}

void ApplyDevelopmentOption(int argumentCount, char** arguments) {
    // Index 0 is the program's own name. The test of arguments in the condition lets a null array
    // end the loop at once.
    for (int i = 1; i < argumentCount && arguments; ++i)
        if (arguments[i] && std::strcmp(arguments[i], "--development") == 0)
            setDebugOptionBits(kDebugDevelopmentWord, kDebugDevelopmentSwitch, true);
}

bool AsksForHelp(int argumentCount, char** arguments) {
    for (int i = 1; i < argumentCount && arguments; ++i)
        if (arguments[i] &&
            (std::strcmp(arguments[i], "--help") == 0 || std::strcmp(arguments[i], "-h") == 0))
            return true;
    return false;
}

void PrintHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: hollinfall [OPTION]...\n"
        "Plays Hollinfall on the data folder \"tarka_data\" found upward from the program's folder.\n"
        "\nOptions:\n");
    for (const CommandOption& o : kCommandOptions)
        PrintLine(out, o.value ? std::string(o.name) + " " + o.value : std::string(o.name), o.text);
    std::fprintf(out, "\nEnvironment (VAR=value; any other value is ignored):\n");
    for (const RunSwitch& s : kRunSwitches) PrintLine(out, std::string(s.variable) + "=" + s.value, s.text);
    for (const OtherVariable& v : kOtherVariables) PrintLine(out, v.form, v.text);
}

// The caller must pass a non-null array and an index below argumentCount. The returned name points
// into the option table and the value into the caller's arguments, so a value lives only as long
// as those do.
const char* MatchValuedOption(int argumentCount, char** arguments, int* i, const char** value) {
    const std::string a = arguments[*i] ? arguments[*i] : "";
    for (const CommandOption& o : kCommandOptions) {
        if (!o.value) continue;
        const std::string n = o.name;
        // Moving the caller's index makes its own loop step over the value: for "--every" at 1 and
        // "5" at 2, the index becomes 2 and the loop goes on at 3. The next argument is taken
        // whatever it looks like.
        if (a == n) {
            *value = *i + 1 < argumentCount ? arguments[++*i] : nullptr;
            return o.name;
        }
        // Including the "=" keeps a longer name from matching: "--gpu=vulkan" matches on its first
        // 6 characters and yields "vulkan", while "--gpux=1" does not. "--gpu=" yields an empty
        // value, not null.
        if (a.compare(0, n.size() + 1, n + "=") == 0) {
            *value = arguments[*i] + n.size() + 1;
            return o.name;
        }
    }
    return nullptr;
}

std::string UnknownArguments(int argumentCount, char** arguments) {
    std::string unknown;
    for (int i = 1; i < argumentCount && arguments; ++i) {
        if (!arguments[i]) continue;
        const char* value = nullptr;
        // Must come before the other checks, since it also consumes a separate value, which would
        // otherwise be judged as an argument. An option whose value is missing counts as known
        // here; its applier reports it.
        if (MatchValuedOption(argumentCount, arguments, &i, &value)) continue;
        bool plain = false;
        for (const CommandOption& o : kCommandOptions)
            plain = plain || (!o.value && std::strcmp(arguments[i], o.name) == 0);
        // "-h" has no table row of its own, so it is accepted by name.
        if (plain || std::strcmp(arguments[i], "-h") == 0) continue;
        // Arguments the engine's initial configuration reads are accepted last, without being
        // listed in these tables.
        if (Varn::Kiva::Engine::Fw::Framework::InitialConfiguration::ReadsArgument(arguments[i])) continue;
        unknown += std::string(" \"") + arguments[i] + "\"";
    }
    return unknown;
}

}  // namespace vireo
