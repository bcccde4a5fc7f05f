// vireo-pack's commands for the drawing engine's resource packages:
//   resources MANIFEST OUT    a "VRKTRES " package from a package manifest
//   depb MANIFEST OUT         a "VRKTdepb" dependency list from a dependency manifest
//   reslist PACKAGE           lists a package through the game's own reader
//   txb IMAGE OUT             engine texture data wrapping a DDS or PNG file
// Each returns the process exit code (0 done, 1 failed with a message on stderr).
#pragma once
#include <string>

namespace vireo::pack {

// The one line for an input that holds nothing: the output is written, and empty.
void noteEmptyOutput(const std::string& input, const std::string& output);

int resourcesCommand(const char* manifest, const char* out);
int depbCommand(const char* manifest, const char* out);
int reslistCommand(const char* package);
int txbCommand(const char* image, const char* out);

}  // namespace vireo::pack
