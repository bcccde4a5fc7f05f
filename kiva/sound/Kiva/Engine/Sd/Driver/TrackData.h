// The track command stream (TrackData.txt): command ids, operand sizes and the two read-only
// scans. Every read is checked against the end of the bank image the stream lies in; a
// command that does not fit before it is treated as invalid.
#pragma once
#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;

namespace TrackData {

enum Command : std::uint16_t {
    kEnd = 0, kVolume = 1, kPitch = 2, kWait = 3, kModulator = 4, kReleaseTime = 5, kPanX = 6, kKeyOn = 7,
    kVolumeRandom = 8, kPitchRandom = 9, kPanRandom = 10, kInvalid11 = 11, kNoteEnd = 12, kLoopBegin = 13,
    kLoopEnd = 14, kExternalAudio = 15, kHalt = 16, kWaitPerLoop = 17, kVolumeScaleRandomA = 18,
    kVolumeScaleB = 19, kVolumeRandomSet = 20, kVolumeAdd = 21, kPanXRandomSet = 22, kPanXAdd = 23,
    kModulatorType = 24, kModulatorDepth = 25, kModulatorDepthAdd = 26, kModulatorPeriod = 27,
    kModulatorPeriodAdd = 28, kModulatorReset = 29, kPitchFactorRandomA = 30, kPitchFactorRandomB = 31,
    kPitchFactorMultiplyB = 32, kPanY = 33, kWaitRandom = 34, kEnvelopeLevel = 35, kKeyOff = 36, kSkipIf = 37,
    kNop = 38, kPitchBend = 39, kNoteOn = 40, kTieBegin = 41, kTieEnd = 42, kEnvelope = 43, kSelectAudio = 44,
    kApplySpeakerMode = 45, kReset = 46, kVersion = 47, kReverbSend = 48, kReverbSendOff = 49,
    kNoteOnWith = 50, kGlide = 51, kGlideOff = 52, kKeyOffEnd = 53, kEnvelopeReset = 54,
    kModulatorDepthFade = 55, kModulatorPeriodFade = 56, kSkip = 57, kOption = 58, kReserved59 = 59,
    kPlaySound = 60, kVolumeCurve = 61, kRetrigger = 62, kSpeakerCurves = 63,
};
constexpr std::uint16_t kLastCommand = 63;
constexpr std::uint16_t kCurrentVersion = 11;
constexpr std::int32_t kMaxSpeakerCurves = 8;  // eight source channels of eight outputs

// A stream and the bytes readable from its start (up to the end of its image).
struct Stream {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    bool Fits(std::int64_t at, std::int64_t n) const { return at >= 0 && n >= 0 && at + n <= std::int64_t(size); }
    std::uint16_t U16(std::uint32_t at) const { std::uint16_t v; std::memcpy(&v, data + at, 2); return v; }
    std::int16_t I16(std::uint32_t at) const { return std::int16_t(U16(at)); }
    std::uint32_t U32(std::uint32_t at) const { std::uint32_t v; std::memcpy(&v, data + at, 4); return v; }
    float F32(std::uint32_t at) const { float v; std::memcpy(&v, data + at, 4); return v; }
};
// data up to end; an empty stream for null, or an end not after data.
Stream MakeStream(const std::uint8_t* data, const std::uint8_t* end);

// Operand bytes of the command id whose operands start at at, or -1 when the id is not a
// command (above 63, 11) or its operands do not fit (BankRef tables, curves, Skip, Option
// read their own sizes; a curve without points does not fit).
std::int32_t OperandSize(const Stream& s, std::uint32_t at, std::uint16_t id);

// A curve record {reserved, points offset, point count} checked to lie inside the stream.
struct Curve {
    const std::uint8_t* points = nullptr;
    std::int32_t count = 0;
};
// The record at at; false when it does not fit or has no points. *next is its end.
bool ReadCurve(const Stream& s, std::uint32_t at, Curve* curve, std::uint32_t* next);
float EvaluateCurve(const Curve& curve, float x);

// The slot of an n-entry random table (n >= 1) for a random word read as signed 32 bits:
// |w| mod n, the magnitude taken unsigned so that -2^31 stays inside the table.
std::uint32_t RandomTableSlot(std::uint32_t word, std::uint32_t n);

// Seconds of the waits up to End, LoopEnd, Halt or KeyOffEnd; 0 when a command is invalid,
// does not fit, or is SelectAudio or Retrigger.
float ComputeLength(const Stream& s);

// One note's span while scanning; see NextNoteSpan.
struct NoteSpan {
    std::int32_t start = 0;
    std::int32_t end = -1;  // -1 open
    std::int32_t position = 0;
    std::int32_t total = 0;
    std::int32_t format = -1;
    std::int32_t externalBank = -1;
};
// Audio entries named by a reference while scanning: the owning bank and the driver's banks.
struct ScanContext {
    Bank* ownBank = nullptr;
    Bank* (*findBank)(std::int32_t number) = nullptr;
};
// From span.position to the end of the next note; false at the end, on an unknown command or
// an external bank that cannot be found (logged).
bool NextNoteSpan(const Stream& s, NoteSpan& span, const ScanContext& context);

}  // namespace TrackData
}  // namespace Varn::Kiva::Engine::Sd::Driver
