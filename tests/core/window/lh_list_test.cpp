/*
 * Holds two list classes, one linked and one backed by a vector, to the same interface contract,
 * then tests what is particular to each. The typed tests run once per class, fill a list through
 * the shared interface and compare its contents after each group of operations. Where the two
 * differ, one compile-time flag picks the expected result. The remaining tests cover stable
 * sorting and moving nodes between linked lists, and how positions hold up while a list changes.
 */
#include "core/window/lh_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace KS50;

namespace {

// Sorted by key only, so that a stable sort shows in the tags.
struct TTagged {
    int key;
    char tag;
    bool operator<(const TTagged& other) const { return key < other.key; }
    // Equality includes the tag although ordering ignores it, so a sort that swaps equal keys
    // fails the comparison.
    bool operator==(const TTagged& other) const { return key == other.key && tag == other.tag; }
};

template <typename List>
std::vector<int> Forward(const List& list) {
    std::vector<int> seen;
    for (auto at = list.Begin(); at != list.End(); ++at) {
        seen.push_back(at.Get());
    }
    return seen;
}

// A reverse iterator also advances with ++, towards the front, so the loop has the same shape as
// the forward one.
template <typename List>
std::vector<int> Backward(const List& list) {
    std::vector<int> seen;
    for (auto at = list.ReverseBegin(); at != list.ReverseEnd(); ++at) {
        seen.push_back(at.Get());
    }
    return seen;
}

template <typename List>
class LhListContract : public ::testing::Test {
protected:
    // A list holding `values`, filled through the interface.
    static std::unique_ptr<TLhList<int>> Make(const std::vector<int>& values) {
        // Built as the concrete class but returned as the interface, so the tests call, and
        // finally delete, the list through its base.
        auto list = std::make_unique<List>();
        for (int value : values) {
            list->PushBack(value);
        }
        return list;
    }
    // Doubles as the expected return value of the operations that only the linked list supports.
    static constexpr bool kLinked = std::is_same_v<List, TLhLinkList<int>>;
};

using ListKinds = ::testing::Types<TLhLinkList<int>, TLhVectorList<int>>;
TYPED_TEST_SUITE(LhListContract, ListKinds);

TYPED_TEST(LhListContract, WalksBothWaysAndReadsTheEnds) {
    auto list = this->Make({1, 2, 3});
    EXPECT_EQ(Forward(*list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(*list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list->Front(), 1);
    EXPECT_EQ(list->Back(), 3);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_FALSE(list->IsEmpty());
    EXPECT_EQ(list->IsRandomAccess(), !this->kLinked);

    // Prev undoes Next in both directions.
    auto at = list->ReverseBegin();
    ++at;
    --at;
    EXPECT_EQ(at.Get(), 3);
    auto end = list->End();
    --end;
    EXPECT_EQ(end.Get(), 3);
}

TYPED_TEST(LhListContract, EmptyListBeginsAtItsEnd) {
    auto list = this->Make({});
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_TRUE(list->Begin() == list->End());
    EXPECT_TRUE(list->ReverseBegin() == list->ReverseEnd());
    // Popping an empty list reports success and leaves the count at 0.
    EXPECT_TRUE(list->PopBack());
    EXPECT_EQ(list->GetCount(), 0);
}

TYPED_TEST(LhListContract, InsertsInFrontOfTheIteratorsElement) {
    auto list = this->Make({1, 3});
    auto at = list->Begin();
    ++at;
    // The iterator stands on 3, so 2 lands between 1 and 3; inserting at the end position appends.
    EXPECT_TRUE(list->Insert(at, 2));
    EXPECT_TRUE(list->Insert(list->End(), 4));
    // A reverse iterator reading 1 inserts in front of 1 in list order.
    auto reverse = list->ReverseBegin();
    // The list is now 1, 2, 3, 4, so three steps back from 4 reach 1.
    for (int i = 0; i < 3; ++i) {
        ++reverse;
    }
    EXPECT_EQ(reverse.Get(), 1);
    EXPECT_TRUE(list->Insert(reverse, 0));
    EXPECT_EQ(Forward(*list), (std::vector<int>{0, 1, 2, 3, 4}));
}

TYPED_TEST(LhListContract, ErasesPopsAndClears) {
    auto list = this->Make({1, 2, 3, 4, 5});
    auto at = list->Begin();
    ++at;
    EXPECT_TRUE(list->Erase(at));
    // Erasing at the reverse beginning removes the last element, 5, after 2 has already gone.
    EXPECT_TRUE(list->Erase(list->ReverseBegin()));
    EXPECT_EQ(Forward(*list), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(list->PopBack());
    EXPECT_EQ(Forward(*list), (std::vector<int>{1, 3}));
    EXPECT_TRUE(list->Clear());
    EXPECT_TRUE(list->IsEmpty());
}

// The operations the vector cannot do cheaply refuse and change nothing.
TYPED_TEST(LhListContract, FrontOperationsAndSortOnlyOnTheLinkedList) {
    auto list = this->Make({3, 1, 2});
    // The linked list gains a 0 at the front, drops it again and then sorts 3, 1, 2. On the vector
    // list all three calls return false and the order stays as filled.
    EXPECT_EQ(list->PushFront(0), this->kLinked);
    EXPECT_EQ(list->PopFront(), this->kLinked);
    EXPECT_EQ(list->Sort(), this->kLinked);
    EXPECT_EQ(Forward(*list),
              this->kLinked ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{3, 1, 2}));
}

TYPED_TEST(LhListContract, AddAllAppendsInOrder) {
    auto list = this->Make({1});
    auto empty = this->Make({});
    EXPECT_TRUE(list->AddAll(*empty));
    EXPECT_TRUE(list->AddAll(*this->Make({2, 3})));
    EXPECT_EQ(Forward(*list), (std::vector<int>{1, 2, 3}));
    // Adding a list to itself doubles it once instead of chasing its own tail.
    EXPECT_TRUE(list->AddAll(*list));
    EXPECT_EQ(Forward(*list), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TYPED_TEST(LhListContract, FindInRangeStopsAtTheFirstMatchOrTheEnd) {
    auto list = this->Make({4, 5, 4});
    auto found = FindInRange(list->Begin(), list->End(), 4);
    EXPECT_TRUE(found == list->Begin());
    // Moving past the first match starts the next search at 5, which must still reach the second
    // 4. A value that is missing gives back the range's end.
    ++found;
    EXPECT_TRUE(FindInRange(found, list->End(), 4) != list->End());
    EXPECT_TRUE(FindInRange(list->Begin(), list->End(), 9) == list->End());
}

TYPED_TEST(LhListContract, HandlesCopyToIndependentPositions) {
    auto list = this->Make({1, 2});
    auto other = this->Make({1, 2});
    auto first = list->Begin();
    auto copy = first;
    ++copy;
    EXPECT_EQ(first.Get(), 1);
    EXPECT_EQ(copy.Get(), 2);
    copy = first;
    EXPECT_TRUE(copy == first);
    // Same index, another list; same list, other direction.
    EXPECT_FALSE(list->Begin() == other->Begin());
    // Equality covers the list and the direction as well as the position, so even two past-the-end
    // or starting positions with equal indices can differ.
    EXPECT_FALSE(list->End() == list->ReverseBegin());
    *first = 7;
    EXPECT_EQ(list->Front(), 7);
}

TEST(LhLinkList, SortIsStable) {
    TLhLinkList<TTagged> list;
    // Keys 2, 1, 2, 1 carry tags a, b, c, d; a stable sort keeps b before d and a before c.
    for (TTagged item : {TTagged{2, 'a'}, TTagged{1, 'b'}, TTagged{2, 'c'}, TTagged{1, 'd'}}) {
        list.PushBack(item);
    }
    EXPECT_TRUE(list.Sort());
    std::vector<TTagged> sorted(list.begin(), list.end());
    EXPECT_EQ(sorted, (std::vector<TTagged>{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}));
}

// The particle pool moves blocks between two lists without allocating: the node moves.
TEST(LhLinkList, SpliceFrontMovesTheNodeItself) {
    float blocks[3] = {};
    TLhLinkList<float*> free;
    TLhLinkList<float*> live;
    for (float& block : blocks) {
        free.PushFront(&block);
    }
    // The address of the element's storage inside its node, not the block pointer stored there.
    // Finding the same address in the other list afterwards proves that the node was relinked and
    // not copied.
    float* const* slot = &*free.begin();
    live.SpliceFront(free, free.begin());
    EXPECT_EQ(&*live.begin(), slot);
    // Pushing to the front reversed the blocks, so the first free one is the last pushed, index 2.
    EXPECT_EQ(live.Front(), &blocks[2]);
    EXPECT_EQ(free.GetCount(), 2);

    // The next free block, index 1, goes in front of index 2, so the second position in the live
    // list is the one that has been there longest. Splicing that one back shows that a node can
    // also leave from behind the front.
    live.SpliceFront(free, free.Begin());
    auto oldest = live.Begin();
    ++oldest;
    free.SpliceFront(live, oldest);
    EXPECT_EQ(free.Front(), &blocks[2]);
    EXPECT_EQ(live.GetCount(), 1);
    EXPECT_EQ(live.Front(), &blocks[1]);
}

TEST(LhLinkList, PositionsSurviveOtherElementsLeaving) {
    TLhLinkList<int> list;
    for (int value : {1, 2, 3}) {
        list.PushBack(value);
    }
    auto last = list.ReverseBegin();
    // Removing 1 must not disturb a position on 3, even though its index drops from 2 to 1.
    list.Erase(list.Begin());
    EXPECT_EQ(last.Get(), 3);
}

TEST(LhVectorList, IteratorsSurviveTheArrayGrowing) {
    TLhVectorList<int> list;
    list.PushBack(1);
    // Taken while the list holds one element; a plain pointer into the array would dangle once
    // growth moved the storage.
    auto first = list.Begin();
    for (int i = 0; i < 100; ++i) {
        list.PushBack(i);
    }
    EXPECT_EQ(first.Get(), 1);
    // The initial 1 occupies index 0, so each loop value i sits at i + 1 and 99 ends up at 100.
    EXPECT_EQ(list[100], 99);
}

}  // namespace
