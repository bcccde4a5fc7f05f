// Shared inside the loader module only.
#pragma once
#include <util/lib_sys/DebugLog.h>

// Reports of the readers of outside bytes; quiet in the fuzz build, which refuses most of
// its inputs.
#ifndef VIREO_FUZZ_BUILD
#define VIREO_LOADER_REPORT(role, ...) ::vireo::reportDebugError(nullptr, __FILE__, __LINE__, (role), __VA_ARGS__)
#else
#define VIREO_LOADER_REPORT(role, ...) ((void)(role))
#endif
