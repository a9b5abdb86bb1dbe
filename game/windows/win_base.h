// win_base: the root of the game's own window classes. Window scripts create them by type
// name; the class reacts to the framework's two initialisation steps through two hooks that
// run after them, and offers operations on a named descendant that quietly do nothing when no
// such descendant (of the right kind) exists, so a script may leave any of them out.
//
// `win_class` gives every game window class (and the game's buttons) the same class test:
// its creator doubles as its class id, which start-up registers under its window type name.
#pragma once

#include "core/window/window.h"

namespace KS50 {
class TWindowStyle;
}

// The class test of a creatable game window class X over its base: `Create` makes an X,
// `ClassId` is the address of that creator, `IsKindOf` accepts it and whatever the base
// accepts, `IsA` is `IsKindOf`. X names itself with `kClassName`.
template <class X, class Base>
class win_class : public Base {
public:
    static void* Create() { return static_cast<KS50::TWindow*>(new X); }
    static KS50::TWindowClassId ClassId() { return &win_class::Create; }

    const char* GetClassName() const override { return X::kClassName; }
    bool IsKindOf(KS50::TWindowClassId classId) const override {
        return classId == ClassId() || Base::IsKindOf(classId);
    }
    bool IsA(KS50::TWindowClassId classId) const override { return IsKindOf(classId); }
};

class win_base : public KS50::TWindow {
public:
    // The framework's step, then `after_init`.
    void Init(KS50::TWindowStyle& style) override;
    // The framework's step (the children exist now), then `after_post_children_init`.
    void PostChildrenInit(KS50::TWindowStyle& style) override;

    // The first points at which a derived class sees its style values and its named children.
    virtual void after_init() {}
    virtual void after_post_children_init() {}

    // Set or clear only the enabled (visible) bit of the descendant of that name.
    void enable_child(const KS50::TString& name, bool on);
    void show_child(const KS50::TString& name, bool on);
    // The text of a descendant text window; anything else is left alone.
    void text_set_child(const KS50::TString& name, const KS50::TString& text);
    // The alpha of a descendant that has one (`window_alpha_set`).
    void alpha_set_child(const KS50::TString& name, float alpha);

    // The descendant of that name (any depth) when it is a T, else null.
    template <class T>
    T* find_child_as(const KS50::TString& name) {
        return find_child_as<T>(this, name);
    }
    template <class T>
    static T* find_child_as(KS50::TWindow* from, const KS50::TString& name) {
        KS50::TWindow* child = from != nullptr ? from->FindChild(name, -1) : nullptr;
        return child != nullptr && child->IsKindOf(T::ClassId()) ? static_cast<T*>(child) : nullptr;
    }
    // find_child_as for a descendant this window keeps a pointer to: it becomes this window's
    // part, which no script destroys apart from this window.
    template <class T>
    T* hold_child_as(const KS50::TString& name) {
        T* child = find_child_as<T>(name);
        if (child != nullptr) {
            child->SetPartOf(this, KS50::TPart::kHeld);
        }
        return child;
    }

private:
    void flag_child(const KS50::TString& name, std::uint32_t flag, bool on);
};
