// The program's run options in two tables: the command line's own options (read by program
// entry and its graphics, sound and settings appliers) and the environment's switches (read by
// main before anything logs). The help lists both from these tables, one line each, and the
// argument check names what neither reads.
#pragma once
#include <cstdio>
#include <string>

namespace vireo {

// Sets the debug option switches the environment asks for (VIREO_DEBUG_LOG, VIREO_TOUR,
// VIREO_HUB, VIREO_TITLE, VIREO_FIELD, VIREO_MENUS); a value the table does not list sets none.
void ApplyRunSwitches();

// Sets the development run's switch when an argument is "--development".
void ApplyDevelopmentOption(int argumentCount, char** arguments);

// True when an argument is "--help" or "-h".
bool AsksForHelp(int argumentCount, char** arguments);
// The help: a usage line, then each option and each environment switch on a line of its own
// ("  --sound FILE   what it does"), the switch written as VAR=value.
void PrintHelp(std::FILE* out);

// The valued option at arguments[*i] ("--name value" or "--name=value"), or null; *i moves
// past a separate value, and *value is null when that value is missing.
const char* MatchValuedOption(int argumentCount, char** arguments, int* i, const char** value);
// The arguments the program does not read, each as a space and the argument in double quotes
// (" \"--windowed\" \"-x=1\""); empty when it reads every one. The options' values are read.
std::string UnknownArguments(int argumentCount, char** arguments);

}  // namespace vireo
