// The state-machine template the game's machines share: states in a table by enumeration
// value, each with an optional parent and a list of transitions {trigger, target}. Firing a
// trigger searches the current state and then its parents; a target of -1 accepts the
// trigger without a change. A change calls the owner's onExit (old, new) and then its
// onEnter (new, old); an enter action may start the next change, but a change started while
// one is in progress (from an exit action), a duplicate transition and a state value without
// a state stop the program. Not locked: one thread fires the triggers.
#pragma once
#include <cstdint>

#include <plat/os/Process.h>

namespace Gf {

template <class State, class Trigger, std::int32_t StateCount, std::int32_t MaxTransitions = 16>
class GfStateMachine {
public:
    static constexpr std::int32_t kNoState = -1;

    GfStateMachine() = default;
    virtual ~GfStateMachine() = default;
    GfStateMachine(const GfStateMachine&) = delete;
    GfStateMachine& operator=(const GfStateMachine&) = delete;

    // Makes the state of that value (parent kNoState for none).
    void addState(State value, std::int32_t parent = kNoState) {
        const std::int32_t v = std::int32_t(value);
        if (v < 0 || v >= StateCount) plat::os::fatal("GfStateMachine: state %d outside the table", v);
        states_[v].present = true;
        states_[v].parent = parent;
    }
    // target: a state value, or kNoState to accept the trigger without a change.
    void addTransition(State from, Trigger trigger, std::int32_t target) {
        Record& record = stateRecord(std::int32_t(from));
        for (std::int32_t i = 0; i < record.count; ++i)
            if (record.transitions[i].trigger == std::int32_t(trigger))
                plat::os::fatal("GfStateMachine: state %d has two transitions for trigger %d", std::int32_t(from),
                                std::int32_t(trigger));
        if (record.count >= MaxTransitions)
            plat::os::fatal("GfStateMachine: state %d has more than %d transitions", std::int32_t(from), MaxTransitions);
        if (target != kNoState) stateRecord(target);
        record.transitions[record.count++] = Transition{std::int32_t(trigger), target};
    }

    // True when the current state or one of its parents takes the trigger.
    bool fire(Trigger trigger) {
        for (std::int32_t s = current_; s != kNoState; s = states_[s].parent) {
            const Record& record = states_[s];
            for (std::int32_t i = 0; i < record.count; ++i) {
                if (record.transitions[i].trigger != std::int32_t(trigger)) continue;
                if (record.transitions[i].target != kNoState) change(record.transitions[i].target);
                return true;
            }
        }
        return false;
    }
    // Where the trigger would lead without taking it: false when neither the current state
    // nor a parent lists it; target kNoState for a transition that accepts without a change.
    bool findTarget(Trigger trigger, std::int32_t* target) const {
        for (std::int32_t s = current_; s != kNoState; s = states_[s].parent) {
            const Record& record = states_[s];
            for (std::int32_t i = 0; i < record.count; ++i) {
                if (record.transitions[i].trigger != std::int32_t(trigger)) continue;
                *target = record.transitions[i].target;
                return true;
            }
        }
        return false;
    }
    // Changes straight to the state unless it is current.
    void enterState(State value) {
        stateRecord(std::int32_t(value));
        if (std::int32_t(value) != current_) change(std::int32_t(value));
    }

    // kNoState before the first change.
    std::int32_t getStateValue() const { return current_; }
    State getState() const { return State(current_ < 0 ? 0 : current_); }
    State getPreviousState() const { return State(previous_ < 0 ? 0 : previous_); }
    bool isChanging() const { return changing_; }

protected:
    virtual void onEnter(State next, State previous) = 0;
    virtual void onExit(State current, State next) = 0;

private:
    struct Transition {
        std::int32_t trigger;
        std::int32_t target;
    };
    struct Record {
        bool present = false;
        std::int32_t parent = kNoState;
        std::int32_t count = 0;
        Transition transitions[MaxTransitions] = {};
    };

    Record& stateRecord(std::int32_t value) {
        if (value < 0 || value >= StateCount || !states_[value].present)
            plat::os::fatal("GfStateMachine: no state of value %d", value);
        return states_[value];
    }
    void change(std::int32_t target) {
        if (changing_) plat::os::fatal("GfStateMachine: a change to state %d started inside a change", target);
        changing_ = true;
        const std::int32_t old = current_;
        if (old != kNoState) onExit(State(old), State(target));
        current_ = target;
        previous_ = old;
        changing_ = false;
        onEnter(State(target), State(old < 0 ? 0 : old));
    }

    Record states_[StateCount];
    std::int32_t current_ = kNoState;
    std::int32_t previous_ = kNoState;
    bool changing_ = false;
};

}  // namespace Gf
