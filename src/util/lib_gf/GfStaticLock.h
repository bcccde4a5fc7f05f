// A lock record M (a type with static create, lock, unlock and destroy over a record, such as
// vireo::ThreadUtil::MutexEx) made on first use, one for each Owner type; Guard holds it for a
// scope. Any thread. It is destroyed with the other statics when main returns (never after a
// quit, which ends the process at once); a lock still held then stops the program in
// M::destroy.
#pragma once

namespace Gf {

template <class Owner, class M>
class GfStaticLock {
public:
    struct Guard {
        Guard() { M::lock(record()); }
        ~Guard() { M::unlock(record()); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };
    static M* record() {
        static Holder holder;
        return &holder.record;
    }

private:
    struct Holder {
        Holder() { M::create(&record); }
        ~Holder() { M::destroy(&record); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        M record{};
    };
};

}  // namespace Gf
