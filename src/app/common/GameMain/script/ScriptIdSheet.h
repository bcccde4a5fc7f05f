// The script id sheet: the resident sheet "r_script" (with the zones' script sheets joined
// under it) turns a script id into a class, a method and fixed arguments for the script
// machine. Each record is eleven words: class and method name texts, an integer count and
// four integers, a string count and three string texts.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::lang::java {
struct ScriptRecord;
}

namespace vireo::resident {

// The record of a script id in the loaded sheet, or null (no data-sheet manager, no sheet,
// no such row or a row shorter than a record). The answer is this thread's copy: it holds
// until the thread's next look-up, its texts while the sheet stays loaded.
const lang::java::ScriptRecord* findScriptIdRecord(const FixedName& scriptId);

// Hands the look-up to the script machine.
void installScriptIdSheet();

}  // namespace vireo::resident
