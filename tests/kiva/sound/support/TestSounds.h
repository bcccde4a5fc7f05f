// Test sounds behind bus controllers: each id has a state, bus, priority and creation order
// the test sets, and records what the buses asked of it.
#pragma once
#include <Kiva/Engine/Sd/Driver/Bus.h>

#include <map>

namespace soundtest {

// The bus code asks its questions through the overridden methods, which look the controller's id
// up in one map; the test fills that map with Add and reads or changes the entries through Get.
class TestSounds : public Varn::Kiva::Engine::Sd::Driver::BusSoundAccess {
public:
    using SoundController = Varn::Kiva::Engine::Sd::Driver::SoundController;
    struct Sound {
        bool valid = true;
        std::int32_t state = 4;
        std::int32_t bus = 0;
        std::int32_t priority = 0;
        std::uint32_t order = 0;
        float parentVolume = -1.0f;  // never set
        int stops = 0, pauses = 0, resumes = 0;
        // Stop, Pause and Resume share this field, so it holds the fade of whichever came last; -1
        // means none has come yet.
        std::int32_t lastFade = -1;
    };
    std::int32_t Add(std::int32_t bus, std::int32_t state, std::int32_t priority, std::uint32_t order) {
        const std::int32_t id = next_++;
        Sound& s = sounds_[id];
        s.bus = bus;
        s.state = state;
        s.priority = priority;
        s.order = order;
        return id;
    }
    // An unknown id is not refused: the map creates a default Sound for it, which then counts as
    // valid. References stay good while further sounds are added.
    Sound& Get(std::int32_t id) { return sounds_[id]; }

    bool IsValid(const SoundController& c) override { return Find(c) && Find(c)->valid; }
    std::int32_t GetState(const SoundController& c) override { return Find(c) ? Find(c)->state : 0; }
    // An unknown sound answers -1, as 0 is the default bus of a Sound.
    std::int32_t GetBusNumber(const SoundController& c) override { return Find(c) ? Find(c)->bus : -1; }
    std::int32_t GetPriority(const SoundController& c) override { return Find(c) ? Find(c)->priority : 0; }
    std::uint32_t GetCreateOrder(const SoundController& c) override { return Find(c) ? Find(c)->order : 0; }
    void SetParentVolume(const SoundController& c, float v) override {
        if (Find(c)) Find(c)->parentVolume = v;
    }
    void Stop(const SoundController& c, std::int32_t fade) override {
        // The state becomes 8 at once, whatever the fade; Pause and Resume leave the state alone.
        if (Sound* s = Find(c)) ++s->stops, s->lastFade = fade, s->state = 8;
    }
    void Pause(const SoundController& c, std::int32_t fade) override {
        if (Sound* s = Find(c)) ++s->pauses, s->lastFade = fade;
    }
    void Resume(const SoundController& c, std::int32_t fade) override {
        if (Sound* s = Find(c)) ++s->resumes, s->lastFade = fade;
    }

private:
    Sound* Find(const SoundController& c) {
        auto it = sounds_.find(c.GetId());
        return it == sounds_.end() ? nullptr : &it->second;
    }
    std::map<std::int32_t, Sound> sounds_;
    // Ids start at 1 and only count up, so Add never gives out 0 or the same id twice.
    std::int32_t next_ = 1;
};

}  // namespace soundtest
