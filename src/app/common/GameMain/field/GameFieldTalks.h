// The talks of the field as the running game plays them: a talk started by the field's talk
// manager is the static script method named by its talk id on the script class named by the
// talking object ("en_npc_1002.tk_tarrow"), run in a context of its own that may pause (a
// window it waits for) and is continued once a field frame until it returns. A talk whose
// object has no such class or method shows its lines in the talk-line window one after
// another instead. Field thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo {

// The talk manager's hooks (FieldHostHooks::playTalk, stepTalk, stopTalk).
bool playGameTalk(std::int32_t slot, const FixedName& object, const FixedName& listener, const FixedName& talkId);
bool stepGameTalk(std::int32_t slot);
void stopGameTalk(std::int32_t slot);
// Every talk stopped and its context given back (the field ends).
void stopAllGameTalks();

}  // namespace vireo
