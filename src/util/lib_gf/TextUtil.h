// Terminated-text routines on caller-owned byte buffers. Writers take the buffer's total
// size (terminator included) and always leave it terminated; multi-byte characters pass
// through byte by byte. Nothing allocates, locks or reports; any thread; no null checks.
#pragma once
#include <cstdint>

// Bytes before the terminator.
std::uint32_t textLength(const char* text);
// At most size - 1 bytes of source, then the terminator (size 0 still writes it).
void copyString(char* destination, const char* source, std::int32_t size);
// Appends so the whole stays within size - 1 bytes; returns destination.
char* appendString(char* destination, std::uint32_t size, const char* source);
// a[i] - b[i] as signed bytes at the first difference or end; 0 when equal.
std::int32_t compareString(const char* a, const char* b);
// As compareString, but once count bytes matched it answers a[count] - b[count].
std::int32_t compareStringN(const char* a, const char* b, std::int32_t count);
// The leading run of '0'-'9' (wrapping on overflow); no sign, no blanks; 0 otherwise.
std::int32_t parseDecimal(const char* text);
void clearMemory(void* buffer, std::uint32_t length);
// A 16-byte name record from text: its first 16 bytes, the rest zero (a 16-byte name keeps
// no terminator); null gives the empty record.
void copyName16(char (&out)[16], const char* text);

// The zone name "z%04d" of zone (a negative zone gives zone 0's name), at most size - 1
// characters and the terminator; one formatter for the zone library and the database.
void formatZoneText(std::int32_t zone, char* destination, std::int32_t size);
