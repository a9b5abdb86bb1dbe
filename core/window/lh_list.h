// TLhList: one polymorphic interface over ordered collections, so that code can walk a list
// without knowing how it is stored. TLhLinkList keeps the elements in a doubly linked list,
// TLhVectorList in a contiguous array. Walking through the interface hands out heap iterator
// objects (TIteratorHandle owns one); code that walks a list every frame should use the
// implementation's own begin()/end() instead, which allocate nothing.
//
// Outside the contract, as with the standard containers: Front, Back, PopFront of an empty
// list, stepping past the end, reading an end iterator, and mixing iterators of two lists.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace KS50 {

template <typename T>
class TIteratorHandle;

template <typename T>
class TLhList {
public:
    // A position in one list. Iterators made from a const list must only be read through.
    class TIteratorData {
    public:
        virtual ~TIteratorData() = default;
        virtual std::unique_ptr<TIteratorData> Clone() const = 0;
        virtual T& Get() = 0;
        virtual const T& Get() const = 0;
        // One step in the iterator's own direction.
        virtual void Next() = 0;
        // One step against it.
        virtual void Prev() = 0;
        // True at the same position of the same list, and in the same direction.
        virtual bool Equals(const TIteratorData& other) const = 0;
    };
    using TIterator = TIteratorHandle<T>;

    TLhList() = default;
    virtual ~TLhList() = default;
    TLhList(const TLhList&) = delete;
    TLhList& operator=(const TLhList&) = delete;

    virtual T Front() const;
    virtual T Back() const;
    virtual TIterator Begin() = 0;
    virtual TIterator Begin() const = 0;
    virtual TIterator End() = 0;
    virtual TIterator End() const = 0;
    // A reverse iterator reads the last element first; ReverseEnd lies before the first.
    virtual TIterator ReverseBegin() = 0;
    virtual TIterator ReverseBegin() const = 0;
    virtual TIterator ReverseEnd() = 0;
    virtual TIterator ReverseEnd() const = 0;
    // Inserts in front of the element the iterator reads (for a reverse iterator too: in list
    // order), or at the back for an end position.
    virtual bool Insert(const TIterator& position, const T& value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& value) = 0;
    // False where the storage cannot do it cheaply (the vector list).
    virtual bool PushFront(const T& value) = 0;
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    // Removes the element the iterator reads; the iterator is spent.
    virtual bool Erase(const TIterator& position) = 0;
    virtual bool Clear() = 0;
    // Ascending by the element's less-than, equal elements kept in their order.
    virtual bool Sort() = 0;
    // Appends every element of `other` in order; false as soon as one append fails.
    virtual bool AddAll(const TLhList& other);
    virtual int GetCount() const = 0;
    virtual bool IsRandomAccess() const = 0;
};

// Owns one iterator: deletes it when it goes or is replaced; a copy walks on its own.
template <typename T>
class TIteratorHandle {
public:
    using TData = typename TLhList<T>::TIteratorData;

    TIteratorHandle() = default;
    explicit TIteratorHandle(std::unique_ptr<TData> data) : data_(std::move(data)) {}
    TIteratorHandle(const TIteratorHandle& other)
        : data_(other.data_ ? other.data_->Clone() : nullptr) {}
    TIteratorHandle(TIteratorHandle&&) noexcept = default;
    TIteratorHandle& operator=(const TIteratorHandle& other) {
        if (this != &other) {
            data_ = other.data_ ? other.data_->Clone() : nullptr;
        }
        return *this;
    }
    TIteratorHandle& operator=(TIteratorHandle&&) noexcept = default;

    T& Get() const { return data_->Get(); }
    T& operator*() const { return data_->Get(); }
    T* operator->() const { return &data_->Get(); }
    TIteratorHandle& operator++() {
        data_->Next();
        return *this;
    }
    TIteratorHandle& operator--() {
        data_->Prev();
        return *this;
    }
    bool operator==(const TIteratorHandle& other) const {
        if (!data_ || !other.data_) {
            return data_ == other.data_;
        }
        return data_->Equals(*other.data_);
    }
    bool operator!=(const TIteratorHandle& other) const { return !(*this == other); }

    TData* Data() const { return data_.get(); }

private:
    std::unique_ptr<TData> data_;
};

// The first position from `begin` up to `end` whose element equals `value`, or `end`.
template <typename T>
TIteratorHandle<T> FindInRange(const TIteratorHandle<T>& begin, const TIteratorHandle<T>& end,
                               const T& value) {
    TIteratorHandle<T> at(begin);
    while (at != end && !(at.Get() == value)) {
        ++at;
    }
    return at;
}

template <typename T>
T TLhList<T>::Front() const {
    assert(!IsEmpty());
    return Begin().Get();
}

template <typename T>
T TLhList<T>::Back() const {
    assert(!IsEmpty());
    TIterator last = End();
    --last;
    return last.Get();
}

template <typename T>
bool TLhList<T>::AddAll(const TLhList& other) {
    // Counted rather than walked to the end, so that adding a list to itself terminates.
    TIterator at = other.Begin();
    for (int left = other.GetCount(); left > 0; --left, ++at) {
        if (!PushBack(at.Get())) {
            return false;
        }
    }
    return true;
}

namespace lh_list_detail {

// The shared part of the iterators: the owning container and a position in it. A reverse
// iterator holds the position after the element it reads, like std::reverse_iterator, so that
// the container's end position is where a reverse walk begins.
template <typename T, typename Container, typename Position, bool kReverse>
class TIterBase : public TLhList<T>::TIteratorData {
public:
    using TData = typename TLhList<T>::TIteratorData;

    TIterBase(Container* owner, Position at) : owner_(owner), at_(at) {}

    void Next() override { at_ = kReverse ? Before(at_) : After(at_); }
    void Prev() override { at_ = kReverse ? After(at_) : Before(at_); }
    bool Equals(const TData& other) const override {
        auto* same = dynamic_cast<const TIterBase*>(&other);
        return same && same->owner_ == owner_ && same->at_ == at_;
    }

    Container* Owner() const { return owner_; }
    // The position of the element the iterator reads (the end position for a forward end).
    Position ElementPosition() const { return kReverse ? Before(at_) : at_; }

protected:
    virtual Position Before(Position at) const = 0;
    virtual Position After(Position at) const = 0;

    Container* owner_;
    Position at_;
};

// Over the nodes of a std::list.
template <typename T, bool kReverse>
class TNodeIter final
    : public TIterBase<T, std::list<T>, typename std::list<T>::iterator, kReverse> {
public:
    using Node = typename std::list<T>::iterator;
    using Base = TIterBase<T, std::list<T>, Node, kReverse>;
    using Base::Base;

    std::unique_ptr<typename Base::TData> Clone() const override {
        return std::make_unique<TNodeIter>(this->owner_, this->at_);
    }
    T& Get() override { return *this->ElementPosition(); }
    const T& Get() const override { return *this->ElementPosition(); }

private:
    Node Before(Node at) const override { return std::prev(at); }
    Node After(Node at) const override { return std::next(at); }
};

// Over the indexes of a std::vector, which survive the array growing.
template <typename T, bool kReverse>
class TIndexIter final : public TIterBase<T, std::vector<T>, std::ptrdiff_t, kReverse> {
public:
    using Base = TIterBase<T, std::vector<T>, std::ptrdiff_t, kReverse>;
    using Base::Base;

    std::unique_ptr<typename Base::TData> Clone() const override {
        return std::make_unique<TIndexIter>(this->owner_, this->at_);
    }
    T& Get() override { return (*this->owner_)[Index()]; }
    const T& Get() const override { return (*this->owner_)[Index()]; }

private:
    std::size_t Index() const { return static_cast<std::size_t>(this->ElementPosition()); }
    std::ptrdiff_t Before(std::ptrdiff_t at) const override { return at - 1; }
    std::ptrdiff_t After(std::ptrdiff_t at) const override { return at + 1; }
};

// The position an iterator of `owner` reads, whichever its direction.
template <typename Forward, typename Reverse, typename Container, typename T>
auto PositionOf(const TIteratorHandle<T>& position, const Container* owner) {
    if (auto* forward = dynamic_cast<const Forward*>(position.Data())) {
        assert(forward->Owner() == owner);
        return forward->ElementPosition();
    }
    auto* reverse = dynamic_cast<const Reverse*>(position.Data());
    assert(reverse && reverse->Owner() == owner);
    (void)owner;
    return reverse->ElementPosition();
}

}  // namespace lh_list_detail

// A doubly linked list. Positions stay valid while other elements come and go, and a node can
// move to another list without allocating (SpliceFront).
template <typename T>
class TLhLinkList : public TLhList<T> {
public:
    using TIterator = TIteratorHandle<T>;
    using Node = typename std::list<T>::iterator;
    using ConstNode = typename std::list<T>::const_iterator;

    TLhLinkList() = default;

    TIterator Begin() override { return Forward(items_.begin()); }
    TIterator Begin() const override { return Self().Begin(); }
    TIterator End() override { return Forward(items_.end()); }
    TIterator End() const override { return Self().End(); }
    TIterator ReverseBegin() override { return Reverse(items_.end()); }
    TIterator ReverseBegin() const override { return Self().ReverseBegin(); }
    TIterator ReverseEnd() override { return Reverse(items_.begin()); }
    TIterator ReverseEnd() const override { return Self().ReverseEnd(); }
    bool Insert(const TIterator& position, const T& value) override {
        items_.insert(NodeOf(position), value);
        return true;
    }
    bool IsEmpty() const override { return items_.empty(); }
    bool PushBack(const T& value) override {
        items_.push_back(value);
        return true;
    }
    bool PushFront(const T& value) override {
        items_.push_front(value);
        return true;
    }
    bool PopBack() override {
        if (!items_.empty()) {
            items_.pop_back();
        }
        return true;
    }
    bool PopFront() override {
        if (!items_.empty()) {
            items_.pop_front();
        }
        return true;
    }
    bool Erase(const TIterator& position) override {
        items_.erase(NodeOf(position));
        return true;
    }
    bool Clear() override {
        items_.clear();
        return true;
    }
    bool Sort() override {
        items_.sort();
        return true;
    }
    int GetCount() const override { return static_cast<int>(items_.size()); }
    bool IsRandomAccess() const override { return false; }

    // Allocation-free walking and editing for code on hot paths.
    Node begin() { return items_.begin(); }
    Node end() { return items_.end(); }
    ConstNode begin() const { return items_.begin(); }
    ConstNode end() const { return items_.end(); }
    auto rbegin() { return items_.rbegin(); }
    auto rend() { return items_.rend(); }
    auto rbegin() const { return items_.rbegin(); }
    auto rend() const { return items_.rend(); }
    Node Erase(Node node) { return items_.erase(node); }
    // Moves the node `node` of `from` (which may be this list) in front of `position` of this
    // list; the element keeps its node, so nothing is allocated or copied.
    void Splice(Node position, TLhLinkList& from, Node node) {
        items_.splice(position, from.items_, node);
    }
    void SpliceFront(TLhLinkList& from, Node node) { Splice(items_.begin(), from, node); }
    void SpliceFront(TLhLinkList& from, const TIterator& position) {
        SpliceFront(from, from.NodeOf(position));
    }
    // The node an iterator of this list reads.
    Node NodeOf(const TIterator& position) {
        return lh_list_detail::PositionOf<ForwardIter, ReverseIter>(position, &items_);
    }

private:
    using ForwardIter = lh_list_detail::TNodeIter<T, false>;
    using ReverseIter = lh_list_detail::TNodeIter<T, true>;

    TLhLinkList& Self() const { return const_cast<TLhLinkList&>(*this); }
    TIterator Forward(Node at) { return TIterator(std::make_unique<ForwardIter>(&items_, at)); }
    TIterator Reverse(Node at) { return TIterator(std::make_unique<ReverseIter>(&items_, at)); }

    std::list<T> items_;
};

// A contiguous array: random access, appending at the back only. Its iterators hold indexes,
// so they survive the array growing.
template <typename T>
class TLhVectorList : public TLhList<T> {
public:
    using TIterator = TIteratorHandle<T>;

    TLhVectorList() = default;

    TIterator Begin() override { return Forward(0); }
    TIterator Begin() const override { return Self().Begin(); }
    TIterator End() override { return Forward(items_.size()); }
    TIterator End() const override { return Self().End(); }
    TIterator ReverseBegin() override { return Reverse(items_.size()); }
    TIterator ReverseBegin() const override { return Self().ReverseBegin(); }
    TIterator ReverseEnd() override { return Reverse(0); }
    TIterator ReverseEnd() const override { return Self().ReverseEnd(); }
    bool Insert(const TIterator& position, const T& value) override {
        items_.insert(items_.begin() + IndexOf(position), value);
        return true;
    }
    bool IsEmpty() const override { return items_.empty(); }
    bool PushBack(const T& value) override {
        items_.push_back(value);
        return true;
    }
    bool PushFront(const T&) override { return false; }
    bool PopBack() override {
        if (!items_.empty()) {
            items_.pop_back();
        }
        return true;
    }
    bool PopFront() override { return false; }
    bool Erase(const TIterator& position) override {
        items_.erase(items_.begin() + IndexOf(position));
        return true;
    }
    bool Clear() override {
        items_.clear();
        return true;
    }
    bool Sort() override { return false; }
    int GetCount() const override { return static_cast<int>(items_.size()); }
    bool IsRandomAccess() const override { return true; }

    // Direct access for code that knows it holds a vector list.
    T& operator[](int index) { return items_[static_cast<std::size_t>(index)]; }
    const T& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    using ForwardIter = lh_list_detail::TIndexIter<T, false>;
    using ReverseIter = lh_list_detail::TIndexIter<T, true>;

    TLhVectorList& Self() const { return const_cast<TLhVectorList&>(*this); }
    TIterator Forward(std::size_t at) {
        return TIterator(std::make_unique<ForwardIter>(&items_, static_cast<std::ptrdiff_t>(at)));
    }
    TIterator Reverse(std::size_t at) {
        return TIterator(std::make_unique<ReverseIter>(&items_, static_cast<std::ptrdiff_t>(at)));
    }
    std::ptrdiff_t IndexOf(const TIterator& position) const {
        return lh_list_detail::PositionOf<ForwardIter, ReverseIter>(position, &items_);
    }

    std::vector<T> items_;
};

}  // namespace KS50
