// The game's own buttons for window scripts. `GameButton` (window type "GameButton") is the
// framework's button with a Lua hook run while the pointer hovers over it ("command_hover"),
// and it keeps the game's pointer state current while the pointer is over it, so game entities
// go on tracking the pointer there. `GameButtonSlide` ("GameButtonSlide") is a toggle button
// whose picture ("slide_img") slides between "on_position" (while the button is off) and
// "off_position" (while it is on) in "slide_time" seconds each time it is pressed.
#pragma once

#include <memory>

#include "core/window/button.h"
#include "game/model/countdown.h"
#include "game/model/ent_texture_somnar.h"
#include "game/windows/win_base.h"

namespace KS50 {
class TLuaFunction;
}

class GameButton : public win_class<GameButton, KS50::TButton> {
public:
    static constexpr const char* kTypeName = "GameButton";
    static constexpr const char* kClassName = "GameButton";

    GameButton();
    ~GameButton() override;

    void Init(KS50::TWindowStyle& style) override;
    // Runs the hook and reports the hover handled; without a hook reports it unhandled.
    bool OnMouseHover(const KS50::TPoint& point) override;
    // The button's rollover, then the pointer position (screen coordinates) into the game's
    // pointer state.
    bool OnMouseMove(const KS50::TPoint& point) override;

private:
    std::unique_ptr<KS50::TLuaFunction> hover_hook_;
};

class GameButtonSlide : public win_class<GameButtonSlide, GameButton> {
public:
    static constexpr const char* kTypeName = "GameButtonSlide";
    static constexpr const char* kClassName = "GameButtonSlide";

    // Reads the positions and the picture; the picture rests where the toggle state says.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // Turns the slide round at the moment the button goes down (the toggle state itself
    // changes when the press completes on release).
    bool OnMouseDown(const KS50::TPoint& point) override;
    // The slide's step, then the picture over the button.
    void PostDraw() override;

    // The place the picture is sliding towards (or resting at).
    void target_get(float& px, float& py) const;

    float on_x = 0;
    float on_y = 0;
    float off_x = 0;
    float off_y = 0;
    ent_texture_somnar picture;
    countdown slide;
    float slide_time = 0;
    bool at_off = false;

private:
    void slide_step();
};
