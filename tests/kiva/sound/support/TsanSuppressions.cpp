// Under SANITIZE=thread: FAudio's own mixer thread (uninstrumented, SDL's mutexes) takes its
// engine and voice locks in both orders inside FAudio_INTERNAL_UpdateEngine; that cycle is the
// library's, never ours, so only reports whose stack holds that function are set aside.
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:FAudio_INTERNAL_UpdateEngine\n";
}
