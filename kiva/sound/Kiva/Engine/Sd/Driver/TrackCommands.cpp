// The track's command interpreter, its version check and the two scans.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

using namespace TrackData;

// A pass that meets no wait ends after this many commands and goes on at the next update,
// so a loop without a wait cannot hold the tick for ever.
constexpr std::int32_t kCommandsPerPass = 4096;

// Gives null without a driver as well as for an unknown number, so callers test one result. It is
// a plain function because NextNoteSpan also hands its address to the scan.
Bank* FindBank(std::int32_t number) {
    SoundDriver* driver = GetSoundDriver();
    return driver ? driver->FindBankByNumber(number) : nullptr;
}

// True for Idle, Ready, Playing and Seeking. It relies on the numeric order of TrackState: a state
// placed before Seeking would count as reading too.
bool Reading(TrackState s) {
    return std::uint32_t(s) <= std::uint32_t(TrackState::Seeking);
}

}  // namespace

// Leaves position_ on the first real command. A stream that does not open with kVersion is
// accepted and read from 0; otherwise the two-byte id and two-byte version are stepped over,
// giving 4.
bool Track::CheckVersion() {
    position_ = 0;
    if (!stream_.Fits(0, 2) || stream_.U16(0) != kVersion) return true;
    position_ = 4;
    // A stream cut off inside the header reads as 0xFFFF, the highest version there is, so it is
    // not taken for an old one.
    const std::uint16_t version = stream_.Fits(2, 2) ? stream_.U16(2) : 0xFFFF;
    if (version <= kCurrentVersion) return true;
    for (int level : {2, 1})
        SdLog(level, "[SD][DRIVER] ERROR: トラックのバージョンが不正です. (現行バージョン[%d]、トラックバージョン[%d])",
              kCurrentVersion, version);
    // With a negative position RunCommands returns at once, so a refused stream never runs a
    // command.
    position_ = -1;
    return false;
}

float Track::ComputeTrackLength() const {
    return TrackData::ComputeLength(stream_);
}

// Without restart the scan goes on from what the last call left in span, so a caller walks the
// notes by passing the same span again. The bank lookup lets the scan follow references into other
// banks.
bool Track::NextNoteSpan(NoteSpan& span, bool restart) {
    if (restart) span = NoteSpan{0, -1, 0, 0, audioFormat_, -1};
    ScanContext context;
    context.ownBank = owner_ ? owner_->GetBank() : nullptr;
    context.findBank = &FindBank;
    return TrackData::NextNoteSpan(stream_, span, context);
}

// Ends the stream for good: the negative position breaks the loop in RunCommands, and both the
// voice and the linked sound are let go. A Zombie stays a Zombie, since Ending would hide that
// state.
void Track::InvalidCommand(std::int32_t id) {
    StopReading();
    KeyOffVoice();
    LinkedStop();
    SwapVoice();
    voiceStarted_ = false;
    if (state_ != TrackState::Zombie) state_ = TrackState::Ending;
    for (int level : {2, 1})
        SdLog(level,
              "[SD][DRIVER](オーディオプログラマ) ERROR: トラックコマンドが不正です. "
              "(サウンドラベル番号[%d]、コマンドID[%d])",
              GetLabelNumber(), id);
}

void Track::RunCommands(float elapsedMs, bool seeking) {
    if (position_ < 0 || !stream_.data) return;
    // Only whole milliseconds come off wait_, and the rest is carried. With 16.75 ms elapsed and
    // 0.5 carried, t is 17.25: 17 is subtracted and 0.25 kept. The carry may be negative after a
    // fractional wait in SetWait.
    const double t = double(elapsedMs) + double(fraction_);
    const double d = std::trunc(t);
    wait_ = std::int32_t(std::clamp(double(wait_) - d, -2147483647.0, 2147483647.0));
    fraction_ = float(t - d);
    if (wait_ > 0) return;
    // Zero or below here: the time by which the last wait was overrun. A wait of 10 after 17 ms
    // leaves -7, and the next wait of 20 becomes 13, so the rhythm does not drift with the tick
    // length.
    std::int32_t budget = wait_;
    for (std::int32_t n = 0; position_ >= 0; ++n) {
        // wait_ is still zero or below at this point, so the next update passes the test above and
        // resumes at position_.
        if (n == kCommandsPerPass) return;
        const std::uint32_t idPos = std::uint32_t(position_);
        if (!stream_.Fits(idPos, 2)) return InvalidCommand(-1);  // no End before the image ends
        const std::uint16_t id = stream_.U16(idPos);
        // The version word belongs only at the head, where CheckVersion has already stepped over
        // it.
        if (id == kVersion) return InvalidCommand(id);
        const std::int32_t size = OperandSize(stream_, idPos + 2, id);
        if (size < 0) return InvalidCommand(id);
        const std::uint32_t at = idPos + 2;
        // Moved past the operands before the command runs, so that a loop, skip or retry in RunOne
        // can simply overwrite it.
        position_ = std::int32_t(at + std::uint32_t(size));
        if (RunOne(id, idPos, at, seeking, budget) == Step::Return) return;
    }
}

void Track::SetWait(std::int32_t budget, std::uint32_t at) {
    double operand;
    if (floatWaits_) {
        const float f = stream_.F32(at);
        operand = std::isfinite(f) ? std::trunc(double(f)) : 2147483647.0;
        // The fraction is time still owed: the carry goes down, so later passes wait for it.
        if (std::isfinite(f)) fraction_ = float(double(fraction_) - (double(f) - operand));
    } else {
        operand = double(stream_.U32(at));
    }
    wait_ = std::int32_t(std::clamp(double(budget) + operand, -2147483647.0, 2147483647.0));
}

// The two forms differ when the bounds are out of order: the reversed one interpolates either way,
// the other falls back to first. For 0.5 and 1.0 with r at 0.25, reversed gives 0.875 and the
// plain form 0.625.
float Track::RandomOf(std::uint32_t at, bool reversed) const {
    const float first = stream_.F32(at), second = stream_.F32(at + 4);
    const float r = Common::RandomUnitFloat();
    if (reversed) return second + r * (first - second);
    return second > first ? first + r * (second - first) : first;
}

// Ends the present note. A seek has only noted starts as pending, so there it withdraws those and
// leaves the voice alone.
void Track::KeyOffStep(bool seeking) {
    if (seeking) {
        voiceStartPending_ = linkedStartPending_ = false;
        LinkedStop();
    } else {
        KeyOffVoice();
        LinkedStop();
        SwapVoice();
        voiceStarted_ = false;
    }
    // A bend given ahead of a note must outlive the key-off that the note itself performs.
    // kPitchBend therefore clears the flag, this step skips one reset, and the flag is armed again
    // below for the key-off after that.
    if (pitchBendResetDue_) pitchBend_.Set(1.0f);
    attackRunning_ = false;
    pitchBendResetDue_ = true;
}

// Reads a bank number and an index, and gives the voice that audio. False means SetAudioData
// refused; the callers then put position_ back and try the command again on a later update.
bool Track::ResolveAudio(std::uint32_t refAt, bool start) {
    const std::uint16_t number = stream_.U16(refAt);
    std::int32_t index = stream_.I16(refAt + 2);
    // A negative index is the size of a random table that follows the reference. For -3, n is 3;
    // if slot 2 is drawn, the real index is the 16-bit word at refAt + 8.
    if (index < 0) {
        const std::uint32_t n = std::uint32_t(-index);
        index = stream_.U16(refAt + 4 + 2 * RandomTableSlot(Common::RandomUint32(), n));
        SdLog(2, "external index %d", index);
    }
    Bank* own = owner_ ? owner_->GetBank() : nullptr;
    const bool reverb = owner_ && owner_->IsReverbSendEnabled();
    const bool option = owner_ && owner_->GetRequestOption();
    bool ok;
    // The owner's bank is tried first and needs no lookup by number. Only this path passes the
    // start flag on to SetAudioData.
    if (own && own->GetBankNumber() == number && own->IsReady()) {
        ok = SetAudioData(own->GetAudioEntry(index), own->GetImageEnd(), start || reverb, option);
    } else {
        Bank* bank = FindBank(number);
        if (!bank || !bank->IsReady()) {
            SdLog(2, "[SD][DRIVER] 登録されていないバンクが外部バンクとして参照されています!! [EXT-BANK: %d]", number);
            // Reported as done, not as refused: a false here would make the caller repeat the
            // command for as long as the bank is absent.
            return true;
        }
        ok = SetAudioData(bank->GetAudioEntry(index), bank->GetImageEnd(), reverb, option);
    }
    if (!ok) return false;
    // Volume, pitch, position and pan are given again because the voice has just been handed new
    // audio.
    SendVolume();
    SendPitch();
    if (voice_) voice_->SetPosition();
    UpdatePanning();
    panY_.Set(panY_.GetEasedValue());
    return true;
}

// Uses up the stored envelope in stages. With attack 100, decay 200 and sustain 0.5, the first
// call runs 0 to 1 over 100 and clears attack_; a second call then runs 1 to 0.5 over 200.
void Track::StartEnvelope() {
    if (attack_) {
        envelope_.Set(0.0f);
        envelope_.MoveTo(1.0f, attack_);
        attackRunning_ = true;
        attack_ = 0;
        return;
    }
    if (decay_) {
        envelope_.Set(1.0f);
        envelope_.MoveTo(sustain_, decay_);
        decay_ = 0;
    } else {
        envelope_.Set(sustain_);
        // No move is running on this path to bring the level to the voice later, so it is sent
        // now.
        SendVolume();
    }
    // Back to full level, so a following note without an envelope of its own is not held at this
    // sustain.
    sustain_ = 1.0f;
}

// Last part of both note commands; the audio must be resolved by then. Release time and dry/wet go
// to the voice before it plays. clearRelease makes the stored release serve this note only.
Track::Step Track::StartNote(bool seeking, bool clearRelease) {
    StartEnvelope();
    if (voice_) {
        voice_->SetReleaseTime(release_);
        voice_->SetDryWet(dry_, wet_);
    }
    if (clearRelease) release_ = 0;
    // A seek does not sound the note. It records the start and ends the pass with position_
    // already behind the command, which gives the seeking caller control at each note.
    if (seeking) {
        voiceStartPending_ = true;
        noteRestartSeen_ = true;
        return Step::Return;
    }
    state_ = TrackState::Playing;
    PlayVoice();
    voiceStarted_ = true;
    return Step::Next;
}

// Next lets RunCommands go on in the same pass and Return ends it. budget is the overrun that a
// wait may use up; commands that take no time leave it alone.
Track::Step Track::RunOne(std::uint16_t id, std::uint32_t idPos, std::uint32_t at, bool seeking,
                          std::int32_t& budget) {
    const std::uint32_t next = std::uint32_t(position_);
    auto valueTime = [&](DynamicValue& v, void (Track::*apply)()) {
        const float value = stream_.F32(at);
        const std::uint32_t time = stream_.U32(at + 4);
        if (!std::isfinite(value)) return;
        // Curve bits alone, with a duration of 0, count as at once. A move towards the target
        // already set is left running, since starting it again in a loop would keep stretching it.
        if (time & DynamicValue::kDurationMask) {
            if (v.GetTarget() != value) v.MoveTo(value, time);
        } else {
            v.Set(value);
            (this->*apply)();
        }
    };
    // Goes back to the id, not the operands, so the whole command is decoded and run again. As
    // wait_ is not positive, that happens on the next update.
    auto retry = [&] {
        position_ = std::int32_t(idPos);
        return Step::Return;
    };
    auto modIndex = [&] { return std::int32_t(stream_.U32(at)); };
    switch (id) {
        case kEnd:
        case kKeyOffEnd:
            // A plain kEnd leaves the voice sounding; only this form releases it.
            if (id == kKeyOffEnd) KeyOffStep(seeking);
            StopReading();
            // The track of a looping owner keeps its state when the commands run out. Sound types
            // 4 and 7 are the exceptions and go to Ending even when looping.
            if (!(owner_ && owner_->IsLooping() && owner_->GetSoundType() != 4 && owner_->GetSoundType() != 7))
                if (state_ != TrackState::Zombie) state_ = TrackState::Ending;
            return Step::Return;
        case kVolume:
            valueTime(volume_, &Track::SendVolume);
            break;
        case kPitch:
            valueTime(pitch_, &Track::SendPitch);
            break;
        case kWait:
        case kWaitRandom: {
            if (id == kWait) {
                SetWait(budget, at);
            } else {
                // Reversed or equal bounds give lo. With lo 100, hi 200, a draw of 0.5 and a
                // budget of -5, the wait is 145.
                const std::uint32_t lo = stream_.U32(at), hi = stream_.U32(at + 4);
                const std::uint32_t ms =
                    hi > lo ? lo + std::uint32_t(double(Common::RandomUnitFloat()) * double(hi - lo)) : lo;
                wait_ = std::int32_t(std::min<std::int64_t>(std::int64_t(budget) + ms, 2147483647));
            }
            // A per-loop wait directly behind is folded in before the test below, so both make one
            // wait. It takes six bytes, id and operand. A wait of 100 with 10 per loop, on the
            // pass where the counter is 2, becomes 120.
            if (id == kWait && stream_.Fits(next, 2) && stream_.U16(next) == kWaitPerLoop &&
                OperandSize(stream_, next + 2, kWaitPerLoop) == 4) {
                position_ = std::int32_t(next + 6);
                AddLoopWait(next + 2);
            }
            if (wait_ > 0) {
                budget = 0;
                return Step::Return;
            }
            // The wait was already over. What is left of the overrun goes to the next one: -30
            // with a wait of 20 leaves -10.
            budget = wait_;
            break;
        }
        case kWaitPerLoop:
            AddLoopWait(at);
            if (wait_ > 0) return Step::Return;
            budget = wait_;
            break;
        case kModulator: {
            const std::int32_t index = stream_.data[at];
            if (voice_) {
                voice_->SetModulatorType(index, stream_.data[at + 1]);
                voice_->SetModulatorDepth(index, stream_.F32(at + 4), 0);
                voice_->SetModulatorPeriod(index, float(stream_.U32(at + 8)), 0);
            }
            break;
        }
        case kReleaseTime:
            if (voice_) voice_->SetReleaseTime(stream_.U32(at));
            break;
        case kPanX:
            valueTime(panX_, &Track::UpdatePanning);
            break;
        // Starts the voice as it stands: unlike the note commands it does no key-off, audio lookup
        // or envelope, and it does not end a seek's pass.
        case kKeyOn:
            if (seeking) {
                voiceStartPending_ = noteRestartSeen_ = true;
            } else {
                state_ = TrackState::Playing;
                PlayVoice();
                voiceStarted_ = true;
            }
            break;
        case kVolumeRandom:
        case kVolumeScaleRandomA:
        case kVolumeScaleB:
            if (id == kVolumeRandom) volumeRandom_ = RandomOf(at, true);
            else if (id == kVolumeScaleRandomA) volumeScaleA_ = RandomOf(at, false);
            else volumeScaleB_ = stream_.F32(at);
            RecomputeFactors();
            // Scale A is only stored in the factor and waits for a later SendVolume.
            if (id != kVolumeScaleRandomA) SendVolume();
            break;
        case kPitchRandom:
        case kPitchFactorRandomA:
        case kPitchFactorRandomB:
        case kPitchFactorMultiplyB:
            // The multiply form builds on the present B factor, so 1.5 met twice from 1.0 gives
            // 2.25. The random forms replace theirs.
            if (id == kPitchRandom) pitchRandom_ = RandomOf(at, true);
            else if (id == kPitchFactorRandomA) pitchFactorA_ = RandomOf(at, false);
            else if (id == kPitchFactorRandomB) pitchFactorB_ = RandomOf(at, false);
            else pitchFactorB_ *= stream_.F32(at);
            RecomputeFactors();
            SendPitch();
            break;
        case kPanRandom:
            panRandom_ = RandomOf(at, true);
            UpdatePanning();
            break;
        case kNoteEnd:
            // Second and later visits: the command repeats itself until the voice has stopped, and
            // outside a seek until the linked sound has too. The flag keeps End from being called
            // again on each visit.
            if (waitingForEnd_) {
                if ((voice_ && !voice_->IsStopped()) || (LinkedPlaying() && !seeking)) return retry();
                waitingForEnd_ = false;
                SwapVoice();
                break;
            }
            // Under a tie the note is meant to go on sounding, so its end is passed over.
            if (tie_) break;
            newNoteDue_ = true;
            if (seeking) {
                voiceStartPending_ = linkedStartPending_ = false;
                LinkedStop();
                break;
            }
            if (voice_) voice_->End();
            voiceStarted_ = false;
            waitingForEnd_ = true;
            attackRunning_ = false;
            pitchBendResetDue_ = true;
            if (voice_ && !voice_->IsStopped()) return retry();
            waitingForEnd_ = false;
            SwapVoice();
            break;
        case kLoopBegin: {
            // kLoopEnd jumps back to this very command. The flag tells that return from a fresh
            // loop; without it each turn would open another entry and soon run out of them.
            if (loopDepth_ >= 0 && (loops_[loopDepth_].flags & kLoopReturning)) {
                loops_[loopDepth_].flags &= ~kLoopReturning;
                break;
            }
            if (loopDepth_ + 1 >= kMaxLoops) {
                InvalidCommand(id);  // a fourth open loop has no entry
                return Step::Return;
            }
            const std::uint32_t lo = stream_.U32(at), hi = stream_.U32(at + 4);
            std::uint32_t count = lo;
            // Both bounds can be drawn: 2 and 4 give a span of 3 and counts 2, 3 or 4. The span is
            // 64-bit because the full range plus one would wrap to 0. A seek takes the lower
            // bound, so its result does not depend on chance.
            if (!seeking && hi > lo) {
                const std::uint64_t span = std::uint64_t(hi - lo) + 1;
                count = lo + std::uint32_t(std::uint64_t(Common::RandomUint32()) % span);
            }
            LoopEntry& e = loops_[++loopDepth_];
            e = LoopEntry{std::int32_t(idPos), 0, count, count == 0 ? kLoopEndless : 0};
            break;
        }
        case kLoopEnd: {
            if (loopDepth_ < 0) {
                InvalidCommand(id);
                return Step::Return;
            }
            LoopEntry& e = loops_[loopDepth_];
            // Counts finished passes. With a count of 3 the jump is taken at 1 and 2, and at 3 the
            // entry is closed. A count of 1 runs the body once.
            ++e.counter;
            if (!(e.flags & kLoopEndless) && e.counter >= e.count) {
                e = LoopEntry{};
                --loopDepth_;
            } else {
                position_ = e.returnPosition;
                e.flags |= kLoopReturning;
            }
            break;
        }
        case kExternalAudio:
            if (voiceStarted_) {
                SdLog(2, "[sd][driver][track][external audio] voice not stop!! force stop");
                KeyOffStep(seeking);
            }
            // Past Seeking, in Ending for example, the reference is skipped and the commands go
            // on.
            if (Reading(state_) && !ResolveAudio(at, false)) return retry();
            break;
        // Stops the reader but, unlike kEnd, leaves the state alone, so this command does not lead
        // the track to its end.
        case kHalt:
            StopReading();
            return Step::Return;
        case kVolumeRandomSet:
            volume_.Set(RandomOf(at, false));
            SendVolume();
            break;
        case kVolumeAdd: {
            float v = volume_.GetEasedValue() + stream_.F32(at);
            // Wraps once instead of clamping: 0.75 plus 0.5 gives 0.25, and 0.25 minus 0.5 gives
            // 0.75. Exactly 0 and 1 stay.
            if (v < 0.0f) v += 1.0f;
            else if (v > 1.0f) v -= 1.0f;
            if (std::isfinite(v)) volume_.Set(v);
            SendVolume();
            break;
        }
        case kPanXRandomSet:
            panX_.Set(RandomOf(at, false));
            UpdatePanning();
            break;
        case kPanXAdd: {
            float v = panX_.GetEasedValue() + stream_.F32(at);
            // The same wrap over a range two wide: 0.75 plus 0.5 comes out at -0.75, on the other
            // side.
            if (v < -1.0f) v += 2.0f;
            else if (v > 1.0f) v -= 2.0f;
            if (std::isfinite(v)) panX_.Set(v);
            UpdatePanning();
            break;
        }
        case kModulatorType:
            if (voice_) voice_->SetModulatorType(modIndex(), stream_.U32(at + 4) & 0xFF);
            break;
        case kModulatorDepth:
            if (voice_) voice_->SetModulatorDepth(modIndex(), stream_.F32(at + 4), 0);
            break;
        case kModulatorDepthAdd:
            if (voice_) voice_->AddModulatorDepth(modIndex(), stream_.F32(at + 4));
            break;
        case kModulatorPeriod:
            if (voice_) voice_->SetModulatorPeriod(modIndex(), float(stream_.U32(at + 4)), 0);
            break;
        case kModulatorPeriodAdd:
            if (voice_) voice_->AddModulatorPeriod(modIndex(), float(std::int32_t(stream_.U32(at + 4))));
            break;
        case kModulatorReset:
            if (voice_) voice_->ResetModulator(modIndex());
            break;
        case kModulatorDepthFade:
            if (voice_) voice_->SetModulatorDepth(modIndex(), stream_.F32(at + 4), stream_.U32(at + 8));
            break;
        case kModulatorPeriodFade:
            if (voice_) voice_->SetModulatorPeriod(modIndex(), float(stream_.U32(at + 4)), stream_.U32(at + 8));
            break;
        case kPanY:
            valueTime(panY_, &Track::UpdatePanning);
            break;
        case kEnvelopeLevel:
            valueTime(envelope_, &Track::SendVolume);
            break;
        case kKeyOff:
            if (tie_) break;
            KeyOffStep(seeking);
            newNoteDue_ = true;
            SwapVoice();
            break;
        case kSkipIf: {
            const std::uint8_t condition = stream_.data[at];
            // The distance counts from the command after this one: next at 40 and a distance of 12
            // give 52. The 64-bit sum cannot wrap round to a small, seemingly valid position.
            const std::uint64_t target = std::uint64_t(next) + stream_.U32(at + 4);
            if (target >= stream_.size) {
                InvalidCommand(id);  // the distance leaves the stream
                return Step::Return;
            }
            const bool open = loopDepth_ >= 0;
            const bool first = open && loops_[loopDepth_].counter == 0;
            // Condition 1 skips on the first pass of the innermost loop, 2 on the later ones.
            // Outside a loop neither skips.
            if ((condition == 1 && first) || (condition == 2 && open && !first)) position_ = std::int32_t(target);
            break;
        }
        case kPitchBend: {
            const float value = stream_.F32(at);
            const std::uint32_t time = stream_.U32(at + 4);
            if (!std::isfinite(value)) break;
            if (time & DynamicValue::kDurationMask) {
                // Under a tie, bends build on each other: a target of 1.5 bent by 2 moves to 3.
                // Otherwise a timed bend starts afresh from 1.
                if (tie_) {
                    pitchBend_.MoveTo(pitchBend_.GetTarget() * value, time);
                } else {
                    pitchBend_.Set(1.0f);
                    pitchBend_.MoveTo(value, time);
                }
            } else {
                pitchBend_.Set(pitchBend_.GetTarget() * value);
                SendPitch();
            }
            pitchBendResetDue_ = false;
            break;
        }
        case kNoteOn: {
            // The tied note simply goes on. The pass ends here, and the next update continues
            // behind this command.
            if (LegatoSounds()) return Step::Return;
            newNoteDue_ = false;
            KeyOffStep(seeking);
            if (state_ == TrackState::Zombie) return Step::Return;
            if (Reading(state_) && selectAudio_ >= 0 && !ResolveAudio(std::uint32_t(selectAudio_), true)) return retry();
            return StartNote(seeking, false);
        }
        case kNoteOnWith: {
            const float scale = stream_.F32(at), target = stream_.F32(at + 4);
            // Order matters: the volume scale must be in the factors before SendVolume. The pitch
            // glides over the stored glide_ time; with none, it is sent at once.
            auto apply = [&] {
                if (std::isfinite(scale)) volumeScaleB_ = scale;
                RecomputeFactors();
                SendVolume();
                if (std::isfinite(target)) pitch_.MoveTo(target, glide_);
                if (!glide_) SendPitch();
            };
            // A tied note takes the new volume and pitch without a key-off, so voice and envelope
            // run on.
            if (LegatoSounds()) {
                apply();
                break;
            }
            KeyOffStep(seeking);
            if (state_ == TrackState::Zombie) return Step::Return;
            if (Reading(state_) && selectAudio_ >= 0 && !ResolveAudio(std::uint32_t(selectAudio_), true)) return retry();
            // Cleared only once the audio is in place. Were it cleared before a retry under a tie,
            // the repeat would take the legato branch above and the note would not start.
            newNoteDue_ = false;
            apply();
            return StartNote(seeking, true);
        }
        case kTieBegin:
            // The first note inside a tie must really start; newNoteDue_ ensures that, and the
            // notes after it are legato. A second begin within the tie changes nothing.
            if (!tie_) tie_ = newNoteDue_ = true;
            break;
        case kTieEnd:
            // kNoteEnd and kKeyOff are passed over while tied, so the held note is released here.
            KeyOffStep(seeking);
            tie_ = false;
            break;
        case kEnvelope: {
            const std::uint32_t attack = stream_.U32(at), decay = stream_.U32(at + 4);
            const float sustain = stream_.F32(at + 8);
            const std::uint32_t release = stream_.U32(at + 12);
            // With no tied note sounding, the values just wait for StartEnvelope.
            if (!LegatoSounds()) {
                attack_ = attack, decay_ = decay, sustain_ = sustain, release_ = release;
                break;
            }
            const float present = envelope_.GetEasedValue();
            // A running stage is retimed to the part still ahead. An attack of 200 met at level
            // 0.75 takes 50 more; a decay of 400 at 0.75 with sustain 0.5 takes 100. A finished
            // envelope only gets the new release.
            if (envelope_.GetRemaining() > 0) {
                if (attackRunning_) {
                    envelope_.MoveTo(1.0f, std::uint32_t(double(attack) * (1.0 - double(present))));
                    decay_ = decay, sustain_ = sustain;
                } else if (present > sustain) {
                    envelope_.MoveTo(sustain, std::uint32_t(double(decay) * double(present - sustain)));
                }
            }
            if (voice_) voice_->SetReleaseTime(release);
            break;
        }
        case kSelectAudio:
            // Only the place of the reference is kept. Each note that starts resolves it anew, so
            // a random table is drawn from again every time.
            selectAudio_ = std::int32_t(at);
            break;
        case kApplySpeakerMode:
            ApplyLayerMode(false);
            break;
        case kReset:
            KeyOffStep(seeking);
            ResetParameters();
            break;
        case kReverbSend:
        case kReverbSendOff:
            dry_ = id == kReverbSend ? stream_.F32(at) : 1.0f;
            wet_ = id == kReverbSend ? 1.0f : 0.0f;
            UpdatePanning();
            if (voice_) voice_->SetDryWet(dry_, wet_);
            break;
        case kGlide: {
            glide_ = stream_.U32(at);
            const float target = stream_.F32(at + 4);
            // A target of 0 only sets the glide time for later notes and moves nothing now.
            if (target != 0.0f && std::isfinite(target)) {
                pitch_.MoveTo(target, glide_);
                if (!(glide_ & DynamicValue::kDurationMask)) SendPitch();
            }
            break;
        }
        case kGlideOff:
            glide_ = 0;
            break;
        case kEnvelopeReset:
            KeyOffStep(seeking);
            tie_ = false;
            glide_ = 0;
            envelope_.Set(1.0f);
            attackRunning_ = false;
            attack_ = decay_ = release_ = 0;
            sustain_ = 1.0f;
            break;
        case kOption:
            // Option 1 is the only one acted on: value 1 makes wait operands floats, any other
            // value makes them integers again.
            if (stream_.U16(at) == 1) floatWaits_ = stream_.U16(at + 4) == 1;
            break;
        case kPlaySound: {
            Bank* bank = owner_ ? owner_->GetBank() : nullptr;
            SoundDriver* driver = GetSoundDriver();
            // Only sounds of the owner's own bank can be linked; a different bank number makes the
            // command do nothing.
            if (!Reading(state_) || !bank || bank->GetBankNumber() != stream_.U16(at) || !driver) break;
            const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            driver->PlaySoundUnplaced(linked_, bank->GetId(), stream_.I16(at + 2), origin, 0, 0, 0);
            // Levels are set before LinkedPlay, so the linked sound does not begin at some other
            // volume, pitch or pan.
            LinkedVolume(ComputeVolume());
            LinkedPitch(ComputePitch());
            LinkedPan();
            UpdatePanning();
            panY_.Set(panY_.GetEasedValue());
            if (seeking) {
                linkedStartPending_ = noteRestartSeen_ = true;
                // The linked start takes the place of a voice start noted earlier in the seek.
                voiceStartPending_ = false;
            } else {
                LinkedPlay(0);
            }
            break;
        }
        case kVolumeCurve:
        case kSpeakerCurves:
            (id == kVolumeCurve ? volumeCurve_ : speakerCurves_) = std::int32_t(at) + 1;
            // A seek only remembers the record; no curve is evaluated at this point.
            if (!seeking) EvaluateCurves(owner_ ? owner_->GetControlValue() : 0.0f);
            break;
        case kRetrigger: {
            const std::uint32_t target = stream_.U32(at);
            // The target counts from the start of the stream, unlike the relative distance of
            // kSkipIf.
            if (target >= stream_.size) {
                InvalidCommand(id);  // a jump out of the stream
                return Step::Return;
            }
            const float step = kTrackVolumeStep;
            // Each jump costs one step. A control value of 2.5 steps jumps twice, then falls
            // through with half a step left. The negated test also lets a NaN fall through.
            if (!owner_ || !(owner_->GetControlValue() >= step)) break;
            owner_->SetControlValue(owner_->GetControlValue() - step);
            // The jump may leave open loops behind, so all of them are dropped; a loop begin met
            // afterwards opens a fresh entry.
            loopDepth_ = -1;
            position_ = std::int32_t(target);
            KeyOffVoice();
            LinkedStop();
            SwapVoice();
            voiceStarted_ = false;
            attackRunning_ = false;
            if (pitchBendResetDue_) pitchBend_.Set(1.0f);
            pitchBendResetDue_ = true;
            break;
        }
        default:  // Nop, Skip, Reserved59: operands skipped
            break;
    }
    // Work done for a command can turn the track into a Zombie, and then nothing more is read in
    // this pass.
    return state_ == TrackState::Zombie ? Step::Return : Step::Next;
}

// Adds the operand times the finished passes of the innermost loop: 10 gives 0, 10, 20 on
// successive passes. It adds to wait_ rather than setting it, so an overrun or a wait just before
// it still counts. A negative float adds nothing.
void Track::AddLoopWait(std::uint32_t at) {
    if (loopDepth_ < 0) return;
    double operand;
    if (floatWaits_) {
        const float f = stream_.F32(at);
        operand = std::isfinite(f) ? double(f) : 0.0;
    } else {
        operand = double(stream_.U32(at));
    }
    const double add = std::max(0.0, operand * double(loops_[loopDepth_].counter));
    wait_ = std::int32_t(std::min(double(wait_) + add, 2147483647.0));
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
