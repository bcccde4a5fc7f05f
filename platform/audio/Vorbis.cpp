// libvorbis allocates through the C library and has no allocation hooks, so no allocator is
// installed for it.
#include <plat/audio/Vorbis.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace plat::audio::vorbis {

namespace {
constexpr long kReadChunk = 4096;
}

// Bytes from read_ enter sync, leave it as pages for stream, and leave that as packets. The first
// three packets fill info and comment; later ones pass through block into dsp, which holds the
// finished samples. The two flags tell close() which of the later members were set up and need
// clearing.
struct Decoder::State {
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool streamReady = false;
    bool synthesisReady = false;
};

Decoder::Decoder() = default;

Decoder::~Decoder() { close(); }

// False means either a failure, with error_ set, or the end of the input, with ended_ set. Callers
// tell the two apart by ended_.
bool Decoder::readMore() {
    char* buffer = ogg_sync_buffer(&state_->sync, kReadChunk);
    if (buffer == nullptr) {
        error_ = "the page buffer cannot grow";
        return false;
    }
    const std::int32_t got = read_(user_, buffer, std::int32_t(kReadChunk));
    if (got < 0) {
        error_ = "the stream cannot be read";
        return false;
    }
    if (got == 0) {
        ended_ = true;
        return false;
    }
    ogg_sync_wrote(&state_->sync, std::min<long>(got, kReadChunk));
    return true;
}

// The next page of the stream into the stream state; false at the end or on an error.
bool Decoder::nextPage() {
    ogg_page page;
    for (;;) {
        const int r = ogg_sync_pageout(&state_->sync, &page);
        if (r == 1) break;
        if (r < 0) {  // skipped bytes before a page
            // The sync state has already moved past the bad bytes, so the loop asks it again
            // before reading more input.
            ++damage_;
            continue;
        }
        if (!readMore()) return false;
    }
    if (!state_->streamReady) {
        // The first page found picks the logical stream; its serial number filters every later
        // page.
        if (ogg_stream_init(&state_->stream, ogg_page_serialno(&page)) != 0) {
            error_ = "the stream state cannot be made";
            return false;
        }
        state_->streamReady = true;
    } else if (ogg_page_serialno(&page) != state_->stream.serialno) {
        // Still counts as success: the caller finds no packet waiting and asks for another page.
        return true;  // a page of another logical stream: not ours
    }
    ogg_stream_pagein(&state_->stream, &page);
    return true;
}

bool Decoder::open(ReadFunction read, void* user) {
    close();
    if (read == nullptr) {
        error_ = "no read function";
        return false;
    }
    state_ = new (std::nothrow) State();
    if (state_ == nullptr) {
        error_ = "out of memory";
        return false;
    }
    read_ = read;
    user_ = user;
    ended_ = false;
    damage_ = 0;
    // These three come before any header is read because close() clears them whenever state_
    // exists.
    ogg_sync_init(&state_->sync);
    vorbis_info_init(&state_->info);
    vorbis_comment_init(&state_->comment);
    headers_ = 0;
    return readHeaders();
}

// Resumes after the input ran out inside the headers. headers_, the buffered bytes and any partial
// packet are kept, so the read function must carry on where it stopped. Without such a wait it
// just reports whether the decoder is open.
bool Decoder::continueOpen() {
    if (!waiting_) return open_;
    waiting_ = false;
    // A stale true would make readHeaders take a later read failure for another early end.
    ended_ = false;
    return readHeaders();
}

bool Decoder::readHeaders() {
    while (headers_ < 3) {
        ogg_packet packet;
        const int r = state_->streamReady ? ogg_stream_packetout(&state_->stream, &packet) : 0;
        if (r == 0) {
            if (!nextPage()) {
                if (ended_) {
                    // What was read so far stays for continueOpen.
                    error_ = "the stream ends inside its headers";
                    waiting_ = true;
                    return false;
                }
                // nextPage has already set error_, and close() leaves it alone.
                close();
                return false;
            }
            continue;
        }
        if (r < 0) {
            error_ = "a header packet is damaged";
            close();
            return false;
        }
        const int e = vorbis_synthesis_headerin(&state_->info, &state_->comment, &packet);
        if (e != 0) {
            error_ = e == OV_ENOTVORBIS ? "the stream is not Vorbis"
                     : e == OV_EBADHEADER ? "a Vorbis header is damaged"
                                          : "a Vorbis header cannot be read";
            close();
            return false;
        }
        ++headers_;
    }
    if (state_->info.channels < 1 || vorbis_synthesis_init(&state_->dsp, &state_->info) != 0) {
        error_ = "the decoder cannot be set up";
        close();
        return false;
    }
    vorbis_block_init(&state_->dsp, &state_->block);
    state_->synthesisReady = true;
    open_ = true;
    error_ = "";
    return true;
}

void Decoder::close() {
    if (state_ != nullptr) {
        // The order matters: block and dsp go before info, which dsp refers to.
        if (state_->synthesisReady) {
            vorbis_block_clear(&state_->block);
            vorbis_dsp_clear(&state_->dsp);
        }
        vorbis_comment_clear(&state_->comment);
        vorbis_info_clear(&state_->info);
        if (state_->streamReady) ogg_stream_clear(&state_->stream);
        ogg_sync_clear(&state_->sync);
        delete state_;
        state_ = nullptr;
    }
    open_ = false;
    waiting_ = false;
}

std::int32_t Decoder::channels() const { return open_ ? state_->info.channels : 0; }

std::int32_t Decoder::sampleRate() const { return open_ ? std::int32_t(state_->info.rate) : 0; }

// Returns frames per channel, possibly fewer than maxFrames; 0 at the end or for unusable
// arguments, -1 when reading fails. Finished samples are drained before another packet is decoded,
// since libvorbis refuses a new block while old samples remain.
std::int32_t Decoder::decode(std::int16_t* out, std::int32_t maxFrames) {
    if (!open_ || out == nullptr || maxFrames <= 0) return 0;
    const int channels = state_->info.channels;
    for (;;) {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&state_->dsp, &pcm);
        if (available > 0) {
            const int frames = std::min(available, int(maxFrames));
            // Channel by channel into the interleaved output; rounding to nearest, halves away
            // from zero (a plain conversion the compiler keeps inline, unlike lrint).
            for (int c = 0; c < channels; ++c) {
                const float* from = pcm[c];
                std::int16_t* to = out + c;
                for (int f = 0; f < frames; ++f) {
                    // Full scale 1.0 gives 32768, clamped to 32767; adding 0.5 and truncating
                    // still gives 32767. A scaled -1.5 becomes -2.
                    const float v = std::clamp(from[f] * 32768.0f, -32768.0f, 32767.0f);
                    to[std::size_t(f) * std::size_t(channels)] = std::int16_t(v + (v < 0.0f ? -0.5f : 0.5f));
                }
            }
            // Only the copied frames are consumed: with 1024 available and maxFrames 512, the next
            // call returns the other 512.
            vorbis_synthesis_read(&state_->dsp, frames);
            return frames;
        }
        ogg_packet packet;
        const int r = ogg_stream_packetout(&state_->stream, &packet);
        if (r == 1) {
            if (vorbis_synthesis(&state_->block, &packet) == 0) vorbis_synthesis_blockin(&state_->dsp, &state_->block);
            continue;  // a damaged packet is skipped
        }
        if (r < 0) {  // a gap in the stream
            ++damage_;
            continue;
        }
        if (!nextPage()) return ended_ ? 0 : -1;
    }
}

// Drops buffered input and samples but keeps the codec setup and the stream's serial number, so
// headers are not needed again. The caller repositions its own source; header packets met again
// are rejected by vorbis_synthesis and skipped.
void Decoder::restart() {
    if (!open_) return;
    ogg_sync_reset(&state_->sync);
    ogg_stream_reset(&state_->stream);
    vorbis_synthesis_restart(&state_->dsp);
    ended_ = false;
}

}  // namespace plat::audio::vorbis
