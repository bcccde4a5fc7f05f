// The compressor on a voice's effect chain. It keeps its processor for its whole life; Attach
// takes the voice's input rate for later coefficients (those already stored stay).
#pragma once
#include <Kiva/Engine/Sd/Driver/CompressorBase.h>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOCompressor;

class CompressorXA2 : public CompressorBase {
public:
    explicit CompressorXA2(const std::uint8_t* entry = nullptr);
    ~CompressorXA2() override;
    CompressorXA2(const CompressorXA2&) = delete;
    CompressorXA2& operator=(const CompressorXA2&) = delete;

    void SetBypass(bool bypass) override;  // nothing without a voice
    bool IsBypassed() override;            // true without a voice
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;
    plat::audio::Effect* GetXAPO() override;
    void Apply() override;

    XAPOCompressor* GetProcessor() const { return processor_; }
    const CompressorParameters& GetBlock() const { return block_; }

private:
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
    XAPOCompressor* processor_ = nullptr;
    CompressorParameters block_{};
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
