// The engine's cutscene sound listener sets a live sound's pitch as its timed value: at once
// without a fade, over the fade's ticks otherwise; an empty controller changes nothing.
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>

#include <limits>

#include "../sound/support/SoundFixture.h"

namespace {

using namespace soundtest;
using Listener = Varn::Kiva::Engine::Cut::Listeners::CutSoundListener;

class CutSoundTimedValueTest : public SoundFixture {};

TEST_F(CutSoundTimedValueTest, TheTimedValueIsTheSoundsPitch) {
    const std::uint32_t bank = AddBank({Sound(1, {0})}, {"Wait ms=100000\nEnd"});
    Driver::SoundController c;
    driver_->PlaySoundUnplaced(c, bank, 0, nullptr, 0, 0, 0);
    RootSound* s = sounds_->FindSound(c.GetId());
    ASSERT_NE(nullptr, s);
    c.Start(0, 0);
    Listener listener;
    listener.SetSoundTimedValue(nullptr, nullptr, nullptr, c, 2.0f, 0);
    EXPECT_FLOAT_EQ(2.0f, s->GetPitch());

    // 300,000 ticks are one second: halfway the pitch lies between, after it at the target.
    listener.SetSoundTimedValue(nullptr, nullptr, nullptr, c, 1.0f, 300000);
    Run(500);
    EXPECT_LT(s->GetPitch(), 2.0f);
    EXPECT_GT(s->GetPitch(), 1.0f);
    Run(600);
    EXPECT_FLOAT_EQ(1.0f, s->GetPitch());

    // A refused value and an empty controller leave every sound as it is.
    listener.SetSoundTimedValue(nullptr, nullptr, nullptr, c, std::numeric_limits<float>::quiet_NaN(), 0);
    listener.SetSoundTimedValue(nullptr, nullptr, nullptr, Driver::SoundController{}, 3.0f, 0);
    EXPECT_FLOAT_EQ(1.0f, s->GetPitch());
}

}  // namespace
