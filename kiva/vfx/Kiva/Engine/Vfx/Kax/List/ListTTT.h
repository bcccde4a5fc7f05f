// Intrusive lists that allocate nothing: an object embeds one tag per list it can be in and
// the list links the tags. A tag that is in no list points to itself. QueueListTTT is singly
// linked with a tail (the address of the last tag's next field, the head's address when
// empty); BothQueueListTTT is doubly linked with a count. Misuse is a programming error that
// stops the program with its message. No lock: the list's owner guards it.
//
// A walker that removes takes the next tag before acting on the current one.
#pragma once
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::List {

// Singly linked tag {next; owner}.
template <class Owner>
struct Tag {
    Tag* next = this;
    Owner* owner = nullptr;

    explicit Tag(Owner* o = nullptr) : owner(o) {}
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;
    bool IsListed() const { return next != this; }
    bool IsLast() const { return next == nullptr; }
    // Unlinks the successor (without a list's tail: plain ListTTT only) and returns it.
    Tag* RemoveNext() {
        if (!IsListed()) Common::Io::StopProgram("リストに含まれないタグはremoveNextできない");
        if (IsLast()) Common::Io::StopProgram("最後尾のタグはremoveNextできない");
        Tag* successor = next;
        next = successor->next;
        successor->next = successor;
        return successor;
    }
};

// Doubly linked tag {next; previous; owner}; in no list: next is itself, previous null.
template <class Owner>
struct BothTag {
    BothTag* next = this;
    BothTag* previous = nullptr;
    Owner* owner = nullptr;

    explicit BothTag(Owner* o = nullptr) : owner(o) {}
    BothTag(const BothTag&) = delete;
    BothTag& operator=(const BothTag&) = delete;
    bool IsListed() const { return next != this; }
};

template <class TagT>
class ListTTT {
public:
    ListTTT() = default;
    virtual ~ListTTT() = default;
    ListTTT(const ListTTT&) = delete;
    ListTTT& operator=(const ListTTT&) = delete;

    TagT* Head() const { return head_; }
    bool IsEmpty() const { return head_ == nullptr; }

protected:
    TagT* head_ = nullptr;
};

template <class TagT>
class QueueListTTT : public ListTTT<TagT> {
public:
    QueueListTTT() : tail_(&this->head_) {}

    virtual void PushBack(TagT* tag) {
        if (tag->IsListed()) Common::Io::StopProgram("既にリストに含まれているアイテムを追加しようとした");
        tag->next = nullptr;
        *tail_ = tag;
        tail_ = &tag->next;
    }
    void PushFront(TagT* tag) {
        if (tag->IsListed()) Common::Io::StopProgram("既にリストに含まれているアイテムを追加しようとした");
        if (!this->head_) {
            PushBack(tag);
            return;
        }
        tag->next = this->head_;
        this->head_ = tag;
    }
    void InsertAfter(TagT* anchor, TagT* tag) {
        if (!anchor->IsListed()) Common::Io::StopProgram("指定されたアイテムが存在しない");
        if (tag->IsListed()) Common::Io::StopProgram("既にリストに含まれているアイテムを追加しようとした");
        if (anchor->IsLast()) {
            PushBack(tag);
            return;
        }
        tag->next = anchor->next;
        anchor->next = tag;
    }
    virtual void Remove(TagT* tag) {
        if (!tag->IsListed()) Common::Io::StopProgram("既にリストに含まれていないアイテムを取り外そうとした");
        if (this->head_ == tag) {
            PopFront();
            return;
        }
        TagT* previous = this->head_;
        while (previous && previous->next != tag) previous = previous->next;
        if (!previous) Common::Io::StopProgram("リストに含まれていないアイテムを外そうとした");
        RemoveAfter(previous);
    }
    // Null for an empty list.
    virtual TagT* PopFront() {
        TagT* tag = this->head_;
        if (!tag) return nullptr;
        this->head_ = tag->next;
        if (!this->head_) tail_ = &this->head_;
        tag->next = tag;
        return tag;
    }
    // Unlinks and returns the successor of tag.
    virtual TagT* RemoveAfter(TagT* tag) {
        if (!tag->IsListed()) Common::Io::StopProgram("リストに含まれていないアイテムを外そうとした");
        if (tag->IsLast()) Common::Io::StopProgram("最後尾のタグはremoveNextできない");
        TagT* successor = tag->next;
        tag->next = successor->next;
        if (!tag->next) tail_ = &tag->next;
        successor->next = successor;
        return successor;
    }
    // Unlinks every tag (nothing is freed).
    void Clear() {
        while (PopFront()) {
        }
    }
    TagT** TailField() const { return tail_; }

private:
    TagT** tail_;
};

template <class TagT>
class BothListTTT {
public:
    static constexpr std::int32_t kMaxCount = 0x7FFFFFFF;

    BothListTTT() = default;
    virtual ~BothListTTT() = default;
    BothListTTT(const BothListTTT&) = delete;
    BothListTTT& operator=(const BothListTTT&) = delete;

    TagT* Head() const { return head_; }
    TagT* Last() const { return last_; }
    std::int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

protected:
    TagT* head_ = nullptr;
    TagT* last_ = nullptr;
    std::int32_t count_ = 0;
};

template <class TagT>
class BothQueueListTTT : public BothListTTT<TagT> {
public:
    virtual void PushBack(TagT* tag) {
        if (tag->IsListed()) Common::Io::StopProgram("既にリストに含まれているアイテムを追加しようとした");
        CountUp_();
        tag->next = nullptr;
        tag->previous = this->last_;
        if (this->last_)
            this->last_->next = tag;
        else
            this->head_ = tag;
        this->last_ = tag;
    }
    void PushFront(TagT* tag) {
        if (tag->IsListed()) Common::Io::StopProgram("既にリストに含まれているアイテムを追加しようとした");
        if (!this->head_) {
            PushBack(tag);
            return;
        }
        CountUp_();
        tag->previous = nullptr;
        tag->next = this->head_;
        this->head_->previous = tag;
        this->head_ = tag;
    }
    void InsertBefore(TagT* anchor, TagT* tag) {
        if (tag->IsListed()) Common::Io::StopProgram("すでにリストに登録されていますよ");
        if (!anchor->previous) {
            PushFront(tag);
            return;
        }
        CountUp_();
        tag->previous = anchor->previous;
        tag->next = anchor;
        anchor->previous->next = tag;
        anchor->previous = tag;
    }
    virtual void Remove(TagT* tag) {
        if (this->count_ == 0) Common::Io::StopProgram("tag limit under.");
        if (!tag->IsListed()) Common::Io::StopProgram("既にリストに含まれていないアイテムを取り外そうとした");
        if (tag->previous)
            tag->previous->next = tag->next;
        else
            this->head_ = tag->next;
        if (tag->next)
            tag->next->previous = tag->previous;
        else
            this->last_ = tag->previous;
        tag->next = tag;
        tag->previous = nullptr;
        --this->count_;
    }
    virtual void Swap(TagT* a, TagT* b) {
        if (a == b) Common::Io::StopProgram("交換対象が右も左も同じですよ");
        if (!a->IsListed() || !b->IsListed()) Common::Io::StopProgram("リストに含まれていないアイテムを交換しようとした");
        if (b->next == a) {
            TagT* t = a;
            a = b;
            b = t;
        }
        TagT* aPrevious = a->previous;
        TagT* bNext = b->next;
        if (a->next == b) {
            // Neighbours: a b becomes b a.
            b->previous = aPrevious;
            b->next = a;
            a->previous = b;
            a->next = bNext;
        } else {
            TagT* aNext = a->next;
            TagT* bPrevious = b->previous;
            a->previous = bPrevious;
            a->next = bNext;
            b->previous = aPrevious;
            b->next = aNext;
            aNext->previous = b;
            bPrevious->next = a;
        }
        if (aPrevious)
            aPrevious->next = b;
        else
            this->head_ = b;
        if (bNext)
            bNext->previous = a;
        else
            this->last_ = a;
    }

private:
    void CountUp_() {
        if (this->count_ == BothListTTT<TagT>::kMaxCount) Common::Io::StopProgram("tag limit over.");
        ++this->count_;
    }
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::List
