// TButton: a push, toggle or radio button. Each look (normal, down, under the mouse; off and
// on) is one layer of the layered window, usually one picture. A button follows the mouse,
// optionally only where its mask is bright, plays its sounds, posts a button-press message
// named after itself, closes its dialog as a close button, and runs its action: a native
// TButton::Action or a Lua function (TButton::LuaAction).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/window/layered_window.h"

namespace KS50 {

class TLuaFunction;
class TSound;
class TTexture;

class TButton : public TLayeredWindow {
public:
    // What a press runs besides the button's messages.
    class Action {
    public:
        virtual ~Action() = default;
        virtual void Execute(TButton* button) = 0;
    };

    // Hands the Lua function to the window script with a command-only message; while it runs
    // the script's GetButtonName answers this button's name.
    class LuaAction : public Action {
    public:
        explicit LuaAction(std::unique_ptr<TLuaFunction> function);
        ~LuaAction() override;
        void Execute(TButton* button) override;

    private:
        std::unique_ptr<TLuaFunction> function_;
    };

    enum TType { kPush = 0, kToggle = 1, kRadio = 2 };
    enum TVisualState { kNormal = 0, kDown = 1, kRollover = 2, kPressing = 3 };

    static void* Create();
    static TWindowClassId ClassId() { return &TButton::Create; }

    TButton();
    ~TButton() override;

    const char* GetClassName() const override { return "TButton"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TLayeredWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Runs the command; true when the button's modal window is still on top afterwards.
    virtual bool Press();
    // Plays the sound of the new look and shows its layer. Kept virtual for buttons that
    // animate their looks.
    virtual void OnStateChange(int newState, int oldState);
    virtual void SetState(int state);
    int GetState() const { return static_cast<int>((buttonBits_ >> 4) & 0x7); }
    int GetType() const { return static_cast<int>(buttonBits_ & 0xF); }
    void SetType(int type) {
        buttonBits_ = (buttonBits_ & ~0xFu) | (static_cast<unsigned>(type) & 0xF);
    }

    // Posts the button's messages and runs its action; true when the action took the button
    // out of the window tree.
    bool RunCommand();
    // Takes ownership; the old action is deleted.
    void SetAction(std::unique_ptr<Action> action);
    Action* GetAction() const { return action_.get(); }

    // Switching a radio button on first switches off the rest of its group.
    void SetToggleState(bool on);
    void Toggle();
    bool IsOn() const { return isOn_; }

    // The text of the child text control named "label", at any depth.
    void SetLabel(const TString& text);
    TString GetLabel();

    // Whether a point (button coordinates) misses the button: outside its rectangle, or on a
    // dark pixel of its mask. A miss also resets the button.
    bool IsOutside(const TPoint& point);
    bool HasMask() const { return !mask_.empty(); }
    // Copies the picture's brightness into the hit mask (null clears it); the button keeps no
    // reference to the picture.
    void SetMask(TTexture* texture);

private:
    void LoadMask(const TString& name);
    void PlaySound(int index);

    std::uint32_t buttonBits_ = 0;
    bool isOn_ = false;
    std::unique_ptr<Action> action_;
    std::shared_ptr<TSound> stateSounds_[3];
    std::vector<bool> mask_;  // whether each pixel of the mask is bright, row after row
    int maskWidth_ = 0;
    int maskHeight_ = 0;
};

// The window as a button, or null.
TButton* CastToButton(TWindow* window);

}  // namespace KS50
