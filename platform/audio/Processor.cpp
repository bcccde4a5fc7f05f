// Processors of the program's own on FAudio's processor record: the record lives inside the
// Processor and its entries forward to the virtual operations. A ParamProcessor's blocks are a
// triple buffer: one block the writer fills, one the processing call reads, one published in
// between, so neither side ever waits or sees a half-written block.
#include <plat/audio/Processor.h>

#include "ProcessorLocal.h"

#include <FAPO.h>
#include <FAudio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat::audio {

namespace {

// The engine frees registration copies with its own allocator; this is the current engine's.
std::atomic<void* (*)(std::size_t)> gRegistrationAllocate{nullptr};

}  // namespace

struct ProcessorAccess {
    struct Backend {
        FAPO base;  // first: the engine sees a FAPO*
        Processor* owner;
    };
    static Backend* backend(Processor* p) { return reinterpret_cast<Backend*>(p->backend_); }
    static Processor* owner(void* fapo) { return static_cast<Backend*>(fapo)->owner; }
    static ParamProcessor* params(void* fapo) { return static_cast<ParamProcessor*>(owner(fapo)); }
    static bool hasParameters(const Processor* p) { return p->hasParameters(); }
    static std::uint32_t maxChannels(const Processor* p) { return p->maxChannels(); }
};

namespace {

using Backend = ProcessorAccess::Backend;
static_assert(sizeof(Backend) <= Processor::kBackendBytes, "the processor record does not fit");

ProcessorFormat fromWave(const FAudioWaveFormatEx* f) {
    ProcessorFormat out;
    if (f == nullptr) return out;
    out.formatTag = f->wFormatTag;
    out.channels = f->nChannels;
    out.sampleRate = f->nSamplesPerSec;
    out.blockAlign = f->nBlockAlign;
    out.bitsPerSample = f->wBitsPerSample;
    // An extensible float format is still float.
    if (out.formatTag == 0xFFFE && out.bitsPerSample == 32) out.formatTag = kFormatFloat;
    return out;
}

int32_t FAPOCALL addRefEntry(void* fapo) { return ProcessorAccess::owner(fapo)->addRef(); }
int32_t FAPOCALL releaseEntry(void* fapo) { return ProcessorAccess::owner(fapo)->release(); }

uint32_t FAPOCALL registrationEntry(void* fapo, FAPORegistrationProperties** out) {
    const ProcessorRegistration& r = ProcessorAccess::owner(fapo)->registration();
    void* (*allocate)(std::size_t) = gRegistrationAllocate.load();
    auto* p = static_cast<FAPORegistrationProperties*>((allocate ? allocate : std::malloc)(sizeof(FAPORegistrationProperties)));
    if (p == nullptr) return kFail;
    std::memset(p, 0, sizeof *p);
    std::memcpy(&p->clsid, r.classId, sizeof r.classId);
    for (std::size_t i = 0; i < 255 && r.name[i] != '\0'; ++i) p->FriendlyName[i] = static_cast<std::int16_t>(r.name[i]);
    for (std::size_t i = 0; i < 255 && r.copyright[i] != '\0'; ++i) {
        p->CopyrightInfo[i] = static_cast<std::int16_t>(r.copyright[i]);
    }
    p->MajorVersion = r.majorVersion;
    p->MinorVersion = r.minorVersion;
    p->Flags = r.flags;
    p->MinInputBufferCount = r.minInputBuffers;
    p->MaxInputBufferCount = r.maxInputBuffers;
    p->MinOutputBufferCount = r.minOutputBuffers;
    p->MaxOutputBufferCount = r.maxOutputBuffers;
    *out = p;
    return kOk;
}

uint32_t FAPOCALL inputSupportedEntry(void* fapo, const FAudioWaveFormatEx* output, const FAudioWaveFormatEx* requested,
                                      FAudioWaveFormatEx** supported) {
    if (supported != nullptr) *supported = nullptr;
    return ProcessorAccess::owner(fapo)->isInputFormatSupported(fromWave(output), fromWave(requested));
}

uint32_t FAPOCALL outputSupportedEntry(void* fapo, const FAudioWaveFormatEx* input, const FAudioWaveFormatEx* requested,
                                       FAudioWaveFormatEx** supported) {
    if (supported != nullptr) *supported = nullptr;
    return ProcessorAccess::owner(fapo)->isOutputFormatSupported(fromWave(input), fromWave(requested));
}

uint32_t FAPOCALL initializeEntry(void*, const void*, uint32_t) { return kOk; }
void FAPOCALL resetEntry(void* fapo) { ProcessorAccess::owner(fapo)->reset(); }

constexpr std::uint32_t kMaxBuffers = 4;

uint32_t FAPOCALL lockEntry(void* fapo, uint32_t inputCount, const FAPOLockForProcessBufferParameters* inputs,
                            uint32_t outputCount, const FAPOLockForProcessBufferParameters* outputs) {
    if (inputCount > kMaxBuffers || outputCount > kMaxBuffers) return kInvalidArgument;
    LockedBuffer in[kMaxBuffers];
    LockedBuffer out[kMaxBuffers];
    for (std::uint32_t i = 0; i < inputCount; ++i) in[i] = {fromWave(inputs[i].pFormat), inputs[i].MaxFrameCount};
    for (std::uint32_t i = 0; i < outputCount; ++i) out[i] = {fromWave(outputs[i].pFormat), outputs[i].MaxFrameCount};
    return ProcessorAccess::owner(fapo)->lockForProcess(inputCount, in, outputCount, out);
}

void FAPOCALL unlockEntry(void* fapo) { ProcessorAccess::owner(fapo)->unlockForProcess(); }

void FAPOCALL processEntry(void* fapo, uint32_t inputCount, const FAPOProcessBufferParameters* inputs,
                           uint32_t outputCount, FAPOProcessBufferParameters* outputs, int32_t enabled) {
    if (inputCount > kMaxBuffers || outputCount > kMaxBuffers) return;
    ProcessBuffer in[kMaxBuffers];
    ProcessBuffer out[kMaxBuffers];
    for (std::uint32_t i = 0; i < inputCount; ++i) {
        in[i] = {inputs[i].pBuffer, inputs[i].BufferFlags == FAPO_BUFFER_VALID ? BufferFlag::Valid : BufferFlag::Silent,
                 inputs[i].ValidFrameCount};
    }
    for (std::uint32_t i = 0; i < outputCount; ++i) {
        out[i] = {outputs[i].pBuffer, outputs[i].BufferFlags == FAPO_BUFFER_VALID ? BufferFlag::Valid : BufferFlag::Silent,
                  outputs[i].ValidFrameCount};
    }
    ProcessorAccess::owner(fapo)->process(inputCount, in, outputCount, out, enabled != 0);
    for (std::uint32_t i = 0; i < outputCount; ++i) {
        outputs[i].BufferFlags = out[i].flag == BufferFlag::Valid ? FAPO_BUFFER_VALID : FAPO_BUFFER_SILENT;
        outputs[i].ValidFrameCount = out[i].validFrames;
    }
}

uint32_t FAPOCALL sameFramesEntry(void*, uint32_t frames) { return frames; }

void FAPOCALL setParametersEntry(void* fapo, const void* block, uint32_t size) {
    if (ProcessorAccess::hasParameters(ProcessorAccess::owner(fapo))) ProcessorAccess::params(fapo)->setParameters(block, size);
}

void FAPOCALL getParametersEntry(void* fapo, void* block, uint32_t size) {
    if (ProcessorAccess::hasParameters(ProcessorAccess::owner(fapo))) {
        ProcessorAccess::params(fapo)->getParameters(block, size);
    } else if (block != nullptr) {
        std::memset(block, 0, size);
    }
}

bool formatOk(const ProcessorFormat& f, std::uint32_t maxChannels) {
    return f.formatTag == kFormatFloat && f.bitsPerSample == 32 && f.channels >= 1 && f.channels <= maxChannels &&
           f.sampleRate >= 1000 && f.sampleRate <= 200000;
}

}  // namespace

void setProcessorRegistrationAllocator(void* (*allocate)(std::size_t)) { gRegistrationAllocate.store(allocate); }

bool isOwnProcessor(const void* fapo) {
    return fapo != nullptr && static_cast<const FAPO*>(fapo)->Process == processEntry;
}

Processor* ownProcessor(void* fapo) { return isOwnProcessor(fapo) ? ProcessorAccess::owner(fapo) : nullptr; }

Processor::Processor(const ProcessorRegistration& registration) : registration_(registration) {
    Backend* b = new (backend_) Backend();
    FAPO& f = b->base;
    f.AddRef = addRefEntry;
    f.Release = releaseEntry;
    f.GetRegistrationProperties = registrationEntry;
    f.IsInputFormatSupported = inputSupportedEntry;
    f.IsOutputFormatSupported = outputSupportedEntry;
    f.Initialize = initializeEntry;
    f.Reset = resetEntry;
    f.LockForProcess = lockEntry;
    f.UnlockForProcess = unlockEntry;
    f.Process = processEntry;
    f.CalcInputFrames = sameFramesEntry;
    f.CalcOutputFrames = sameFramesEntry;
    f.SetParameters = setParametersEntry;
    f.GetParameters = getParametersEntry;
    b->owner = this;
    effect_.handle_ = &b->base;
    effect_.processor_ = this;
}

Processor::~Processor() { ProcessorAccess::backend(this)->~Backend(); }

Effect* Processor::effect() { return &effect_; }

std::int32_t Processor::addRef() { return references_.fetch_add(1) + 1; }

std::int32_t Processor::release() {
    const std::int32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) destroy();
    return left;
}

bool Processor::queryInterface(Interface which) const {
    switch (which) {
        case Interface::Unknown:
        case Interface::Processor:
            return true;
        case Interface::Parameters:
            return hasParameters();
        default:
            return false;
    }
}

Result Processor::isInputFormatSupported(const ProcessorFormat& output, const ProcessorFormat& requestedInput) const {
    return isOutputFormatSupported(requestedInput, output);
}

Result Processor::isOutputFormatSupported(const ProcessorFormat& input, const ProcessorFormat& requestedOutput) const {
    const std::uint32_t limit = maxChannels();
    if (!formatOk(input, limit) || !formatOk(requestedOutput, limit)) return kFormatUnsupported;
    const std::uint32_t flags = registration_.flags;
    if ((flags & kProcessorChannelsMustMatch) && input.channels != requestedOutput.channels) return kFormatUnsupported;
    if ((flags & kProcessorRateMustMatch) && input.sampleRate != requestedOutput.sampleRate) return kFormatUnsupported;
    if ((flags & kProcessorBitsMustMatch) && input.bitsPerSample != requestedOutput.bitsPerSample) {
        return kFormatUnsupported;
    }
    return kOk;
}

Result Processor::lockForProcess(std::uint32_t inputCount, const LockedBuffer* inputs, std::uint32_t outputCount,
                                 const LockedBuffer* outputs) {
    const ProcessorRegistration& r = registration_;
    if (inputCount < r.minInputBuffers || inputCount > r.maxInputBuffers || outputCount < r.minOutputBuffers ||
        outputCount > r.maxOutputBuffers) {
        return kInvalidArgument;
    }
    if ((r.flags & kProcessorBufferCountMustMatch) && inputCount != outputCount) return kInvalidArgument;
    if (inputCount == 0 || outputCount == 0) return kInvalidArgument;
    for (std::uint32_t i = 0; i < inputCount && i < outputCount; ++i) {
        if (Result e = isOutputFormatSupported(inputs[i].format, outputs[i].format); e != kOk) return e;
    }
    if (Result e = onLockForProcess(inputs[0], outputs[0]); e != kOk) return e;
    locked_ = true;
    return kOk;
}

void Processor::unlockForProcess() { locked_ = false; }

ParamProcessor::ParamProcessor(const ProcessorRegistration& registration, void* blocks, std::uint32_t blockSize)
    : Processor(registration), blocks_(static_cast<std::uint8_t*>(blocks)), blockSize_(blockSize) {
    std::memset(blocks, 0, std::size_t(blockSize) * 3);
}

void ParamProcessor::setParameters(const void* block, std::uint32_t size) {
    if (block == nullptr || size != blockSize_) return;
    onSetParameters(block, size);
    std::memcpy(blocks_ + std::size_t(write_) * blockSize_, block, size);
    // Publish the written block; the one published before becomes the next to write.
    const std::uint32_t old = middle_.exchange(write_ | kFresh, std::memory_order_acq_rel);
    write_ = old & kIndexMask;
}

void ParamProcessor::getParameters(void* block, std::uint32_t size) const {
    if (block == nullptr || size != blockSize_) return;
    std::memcpy(block, blocks_ + std::size_t(read_) * blockSize_, size);
}

const void* ParamProcessor::beginProcess() {
    if (middle_.load(std::memory_order_acquire) & kFresh) {
        const std::uint32_t old = middle_.exchange(read_, std::memory_order_acq_rel);
        read_ = old & kIndexMask;
    }
    return blocks_ + std::size_t(read_) * blockSize_;
}

void ParamProcessor::endProcess() {}

}  // namespace plat::audio
