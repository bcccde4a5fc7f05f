// A lock record M (a type with static create, lock and unlock over a record, such as
// vireo::ThreadUtil::MutexEx) made on first use and kept for the program's life, one for each
// Owner type; Guard holds it for a scope. Any thread.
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
        M record{};
    };
};

}  // namespace Gf
