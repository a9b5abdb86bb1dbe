// Window spiders: visitors over a window's children, walked by TWindow::ForEachChild. A spider
// lives on the stack for one walk and owns nothing. Visit returns false to stop the walk of the
// child list it was given.
#pragma once

#include <cstdint>

namespace KS50 {

class TButton;
class TModalWindow;
class TWindow;
class TWindowManager;

class TWindowSpider {
public:
    virtual ~TWindowSpider() = default;
    virtual bool Visit(TWindow* window) = 0;
};

// Orphans each child and condemns it.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* parent, TWindowManager* manager) : parent_(parent), manager_(manager) {}
    bool Visit(TWindow* window) override;

private:
    TWindow* parent_;
    TWindowManager* manager_;
};

// The extent that holds every child, starting from the parent's own size.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int width, int height) : width(width), height(height) {}
    bool Visit(TWindow* window) override;

    int width;
    int height;
};

// Tells every window of a subtree that holds the mouse of `modal` that the mouse left it.
class TLeaveSpider : public TWindowSpider {
public:
    explicit TLeaveSpider(TModalWindow* modal) : modal_(modal) {}
    bool Visit(TWindow* window) override;

private:
    TModalWindow* modal_;
};

// Tells every window of a popped modal window's subtree, children before their parents.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Visit(TWindow* window) override;
};

// The active default and cancel buttons of a subtree. The last qualifying button met wins;
// the walk of one child list ends once both kinds are known there.
class FindDefault : public TWindowSpider {
public:
    bool Visit(TWindow* window) override;

    TButton* defaultButton = nullptr;
    TButton* cancelButton = nullptr;
};

// Ands every visited window's flags with a mask; with `recursive`, goes on into each one's
// children.
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(std::uint32_t mask, bool recursive) : mask_(mask), recursive_(recursive) {}
    bool Visit(TWindow* window) override;

private:
    std::uint32_t mask_;
    bool recursive_;
};

// Switches off the other radio buttons of a button's group. The first pass (Visit with
// `pass` 0) finds where the group begins: the last window with kWindowBeginGroup adopted
// before the button, or the button itself. The second pass switches off every button from
// there up to the next group's first window. Both walk the children oldest first.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* button) : button_(button) {}
    bool Visit(TWindow* window) override;
    void NextPass() { ++pass_; }

private:
    int pass_ = 0;
    bool started_ = false;
    TWindow* groupStart_ = nullptr;
    TButton* button_;
};

}  // namespace KS50
