/*
 * Turns mouse events into button looks, sounds, messages and actions. The mouse handlers move a
 * visual state that shares buttonBits_ with the type; SetState stores it and OnStateChange picks
 * the layer and sound that go with it. A release over a button that is down goes through Press,
 * which runs the command first and changes isOn_ afterwards. The handlers start mouse tracking
 * when they leave kNormal, and OnMouseLeave ends it. Init sets the type, then the flags, then the
 * on state, then the pictures, because the later steps read what the earlier ones set.
 */
#include "core/window/button.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/render/color.h"
#include "core/render/texture.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/text/format.h"
#include "core/window/image_control.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_spider.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

// Where DoModal finds the name of the button that closed its dialog.
constexpr const char* kReturnValueGlobal = "gReturnValue";
// What the script asks while a button's Lua action runs.
constexpr const char* kButtonNameGlobal = "GetButtonName";
constexpr const char* kLuaActionPrefix = "LuaAction:";
constexpr const char* kLabelName = "label";
constexpr const char* kSoundOptions = "?inmemory";
// A mask pixel whose red, green and blue are all at most this counts as outside.
constexpr int kMaskDarkest = 19;
// Toggle and radio buttons need four looks: off, on, rollover off and rollover on. A push button
// uses the first three layers for normal, down and rollover.
constexpr int kLayerCount = 4;

int ReturnFirstUpvalue(lua_State* state) {
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}

// An empty name gives null, which PlaySound treats as silence.
std::shared_ptr<TSound> LoadButtonSound(const TString& name) {
    return name.IsEmpty() ? nullptr : LoadSound(name + kSoundOptions, false);
}

}  // namespace

// --- Actions ---

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function)
    : function_(std::move(function)) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Execute(TButton* button) {
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr) {
        return;
    }
    auto message = std::make_unique<TMessage>(TMessage::kCommandOnly,
                                              kLuaActionPrefix + button->GetName(), nullptr);
    if (TWindowScript* script = manager->GetScript()) {
        // The name goes in as a value, never as Lua text: any name is safe.
        lua_State* state = script->RunningState();
        const TString& name = button->GetName();
        lua_pushlstring(state, name.CStr(), static_cast<size_t>(name.ByteLength()));
        // The closure takes the string off the stack as its upvalue. Lua holds its own copy of the
        // bytes, so the answer does not depend on the button still existing.
        lua_pushcclosure(state, &ReturnFirstUpvalue, 1);
        SetGlobalRaw(state, kButtonNameGlobal);  // raw: a script may guard its globals
    }
    // The function is only lent here; the action keeps ownership.
    manager->OnScriptMessage(std::move(message), function_.get());
}

// --- The button ---

void* TButton::Create() {
    return new TButton;
}

TButton::TButton() : TLayeredWindow(kLayerCount) {
    SetLayer(0);
}

// Ends mouse tracking when the button is destroyed while down or under the mouse. Inside a
// destructor the virtual calls reach TButton's own versions, not those of a derived class.
TButton::~TButton() {
    OnMouseLeave();
}

TButton* CastToButton(TWindow* window) {
    return window != nullptr && window->IsKindOf(TButton::ClassId()) ? static_cast<TButton*>(window)
                                                                     : nullptr;
}

bool TButton::OnNewParent() {
    SetState(kNormal);
    return true;
}

void TButton::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // The index is a visual state: Press plays 1, and entering rollover plays 2. Entry 0 stays
    // null, so going back to normal is silent.
    stateSounds_[1] = LoadButtonSound(style.GetString("sound", TString()));
    stateSounds_[2] = LoadButtonSound(style.GetString("rolloversound", TString()));
    LoadMask(style.GetString("mask", TString()));
    SetType(style.GetInt("type", kPush));
    const float scale = static_cast<float>(style.GetNumber("scale", 1));
    std::uint32_t flags = 0;
    const struct {
        const char* key;
        std::uint32_t flag;
    } kFlagAttributes[] = {
        {"sendToParent", kWindowSendToParent}, {"beginGroup", kWindowBeginGroup},
        {"close", kWindowCloseButton},         {"default", kWindowDefaultButton},
        {"cancel", kWindowCancelButton},
    };
    // Attributes only add flags; a false or absent one leaves a flag that is already set alone.
    for (const auto& attribute : kFlagAttributes) {
        if (style.GetBool(attribute.key, false)) {
            flags |= attribute.flag;
        }
    }
    // The flags go on first: a radio button that starts a group and is on must find its own
    // group, not switch off the group before it.
    SetFlags(GetFlags() | flags);
    if (style.GetBool("on", false)) {
        SetToggleState(true);
    }

    std::int32_t drawFlags = 0;
    if (style.GetBool("hflip", false)) {
        drawFlags |= kImageMirrorX;
    }
    if (style.GetBool("vflip", false)) {
        drawFlags |= kImageMirrorY;
    }
    const bool turned = style.GetBool("rotate", false);
    if (std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics");
        graphics && graphics->IsTable()) {
        const int looks = GetType() == kPush ? 3 : 4;
        // Lua arrays start at 1 and layers at 0, so entry 3 of a push button lands on layer 2, its
        // rollover look. An empty name leaves that layer without a picture.
        for (int i = 0; i < looks; ++i) {
            const TString name = graphics->GetStringAt(i + 1, TString());
            TImage* image = nullptr;
            if (name.IsNotEmpty()) {
                image = new TImage(true);
                image->SetImage(TTexture::Get(name), scale);
                image->SetName(Format("image%d", i));
                // The name is the button's: a script's "image0" is a window of its own.
                image->SetPartOf(this, TPart::kOwn);
                image->SetDrawFlags(drawFlags);
                image->SetRotated(turned);
            }
            // The layer is selected before the picture is adopted, which ties the picture to that
            // look.
            SetLayer(i);
            if (image != nullptr) {
                AdoptChild(image, true);
            }
        }
        FitToChildren();
    }
    // The description's own children (a label) belong to every look.
    SetLayer(-1);

    if (std::unique_ptr<TLuaFunction> command = style.GetFunction("command")) {
        SetAction(std::make_unique<LuaAction>(std::move(command)));
    }
}

// Init leaves layer -1 selected for the children. Setting the state again returns to a single
// look: layer 0, or layer 1 for a toggle or radio button that is on.
void TButton::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    SetState(kNormal);
}

void TButton::LoadMask(const TString& name) {
    if (name.IsEmpty()) {
        SetMask(nullptr);
        return;
    }
    // The shared pointer returned by Get is a temporary that lives until the end of this
    // statement, long enough for SetMask to copy the pixels.
    SetMask(TTexture::Get(name).get());
}

// The old mask goes first, so after any early return the mask is empty and IsOutside tests the
// rectangle alone.
void TButton::SetMask(TTexture* texture) {
    mask_.clear();
    maskWidth_ = maskHeight_ = 0;
    if (texture == nullptr) {
        return;
    }
    // Queued textures have no pixels yet: the copy needs them now.
    texture->EnsureLoaded();
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(&pixels, &pitch, kLockReadOnly)) {
        return;
    }
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    if (pixels != nullptr && width > 0 && height > 0) {
        // Only brightness is ever asked of a mask pixel: a bit each keeps a screen-sized
        // mask small.
        mask_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The pitch indexes 32-bit pixels, so it counts pixels, not bytes; the mask itself
                // is packed by width. With the limit of 19, a pixel of (19, 19, 19) is outside and
                // (20, 0, 0) is inside; alpha plays no part.
                const TColor32 pixel(pixels[static_cast<size_t>(y) * pitch + x]);
                mask_[static_cast<size_t>(y) * width + x] = pixel.GetRed() > kMaskDarkest ||
                                                            pixel.GetGreen() > kMaskDarkest ||
                                                            pixel.GetBlue() > kMaskDarkest;
            }
        }
        maskWidth_ = width;
        maskHeight_ = height;
    }
    texture->Unlock();
}

void TButton::PlaySound(int index) {
    if (stateSounds_[index] != nullptr && IsActive()) {
        stateSounds_[index]->Play(false, 0.0f);
    }
}

// The state sits in bits 4 to 6, above the type: a radio button (2) in rollover (2) holds 0x22.
// The bits are written before the hook runs, so GetState already gives the new state there. The
// hook also runs for an unchanged state, which SetToggleState and Toggle need to show the look for
// a new isOn_.
void TButton::SetState(int state) {
    const int old = GetState();
    buttonBits_ = (buttonBits_ & ~0x70u) | ((static_cast<unsigned>(state) & 0x7) << 4);
    OnStateChange(state, old);
}

// kDown asks for no sound because Press plays that one itself on release. kPressing comes from
// Press as a notice to overriding classes; it is never stored there and changes neither sound nor
// layer here.
void TButton::OnStateChange(int newState, int oldState) {
    if (newState != oldState && newState != kDown && oldState != kPressing && newState >= 0 &&
        newState < 3) {
        PlaySound(newState);
    }
    // -2 means keep the current layer; -1 is taken, as Init uses it for children shared by all
    // looks.
    int layer = -2;
    if (GetType() == kPush) {
        if (newState >= kNormal && newState <= kRollover) {
            layer = newState;
        }
    } else if (GetType() == kToggle || GetType() == kRadio) {
        // A button that is on shows layer 1 when normal, 0 when down and 3 in rollover.
        const int on = isOn_ ? 1 : 0;
        switch (newState) {
            case kNormal:
                layer = on;
                break;
            case kDown:
                layer = 1 - on;  // the look it will have after the press
                break;
            case kRollover:
                layer = 2 + on;
                break;
            default:
                break;
        }
    }
    if (layer != -2) {
        SetLayer(layer);
    }
}

bool TButton::IsOutside(const TPoint& point) {
    bool outside = point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight();
    if (!outside && !mask_.empty()) {
        // A mask of another size than the button scales to it.
        const long long column = static_cast<long long>(point.x) * maskWidth_ / GetWidth();
        const long long row = static_cast<long long>(point.y) * maskHeight_ / GetHeight();
        outside = true;
        if (column < maskWidth_ && row < maskHeight_) {
            outside = !mask_[static_cast<size_t>(row * maskWidth_ + column)];
        }
    }
    if (outside) {
        OnMouseLeave();
    }
    return outside;
}

bool TButton::OnMouseDown(const TPoint& point) {
    // In rollover, tracking is already on from OnMouseMove.
    if (GetState() == kNormal) {
        TrackMouse(true);
    }
    SetState(kDown);
    // Called for its side effect: a press on a dark mask pixel goes straight back to normal. It
    // must follow SetState, or the button would stay down.
    IsOutside(point);
    return true;
}

// Dragging off a held button resets it, and coming back gives rollover rather than down, so a
// release after that does not press.
bool TButton::OnMouseMove(const TPoint& point) {
    if (IsOutside(point)) {
        return false;
    }
    if (GetState() != kNormal) {
        return true;
    }
    SetState(kRollover);
    TrackMouse(true);
    return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
    if (GetState() == kNormal || IsOutside(point)) {
        return true;
    }
    // On false, Press has already reset the button, so the rollover look must not be set again.
    if (GetState() == kDown && !Press()) {
        return true;
    }
    // The command may have made the button inactive.
    if (IsActive()) {
        SetState(kRollover);
    } else {
        OnMouseLeave();
    }
    return true;
}

// Does nothing in the normal state, so it can be called repeatedly without ending tracking twice.
bool TButton::OnMouseLeave() {
    if (GetState() != kNormal) {
        TrackMouse(false);
        SetState(kNormal);
    }
    return true;
}

bool TButton::Press() {
    OnStateChange(kPressing, kDown);
    PlaySound(1);
    // The action runs before the on state changes, so it still reads the old value from IsOn.
    if (RunCommand()) {
        OnMouseLeave();
        return false;
    }
    if (GetType() == kRadio) {
        SetToggleState(true);
    } else if (GetType() == kToggle) {
        Toggle();
    }
    TWindowManager* manager = TWindowManager::Get();
    // The two differ, for instance, when the action opened another dialog above this button; the
    // button then goes back to normal instead of staying in rollover.
    if (manager == nullptr || GetModalParent() != manager->GetTopModal()) {
        OnMouseLeave();
        return false;
    }
    return true;
}

bool TButton::RunCommand() {
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr) {
        return false;
    }
    TModalWindow* modal = GetModalParent();
    if (HasFlags(kWindowCloseButton) && modal != nullptr) {
        // The close request is posted before the action runs. Without a modal parent the flag has
        // no effect.
        manager->PostMessage(
            std::make_unique<TMessage>(TMessage::kCloseWindow, modal->GetIdString(), nullptr));
        if (TWindowScript* script = manager->GetScript()) {
            script->SetGlobalString(kReturnValueGlobal, GetName());
        }
    }
    TWindow* target = GetParent();
    if (HasFlags(kWindowSendToParent)) {
        TModalWindow* top = manager->GetTopModal();
        // With no dialog open the target is null.
        target = top != nullptr ? top->GetParent() : nullptr;
    }
    // Built before the action runs, so the name and target are those at the moment of the press,
    // whatever the action does to the windows.
    auto message = std::make_unique<TMessage>(TMessage::kButtonPress, GetName(), target);
    if (action_ == nullptr) {
        manager->PostMessage(std::move(message));
        return false;
    }
    action_->Execute(this);
    TWindow* root = manager->GetRootWindow();
    // Reaching the root proves that the button is still in the tree. The walk starts from this
    // object, so an action may detach the button but must not delete it before Execute returns.
    for (TWindow* window = this; window != nullptr; window = window->GetParent()) {
        if (window == root) {
            manager->PostMessage(std::move(message));
            return false;
        }
    }
    // The action took the button (or its dialog) away: its own window hears nothing more.
    if (HasFlags(kWindowSendToParent)) {
        manager->PostMessage(std::move(message));
    }
    return true;
}

// With a null action a press still posts its messages.
void TButton::SetAction(std::unique_ptr<Action> action) {
    action_ = std::move(action);
}

void TButton::SetToggleState(bool on) {
    if (on && GetType() == kRadio && GetParent() != nullptr) {
        TRadioButtonSpider spider(this);
        GetParent()->ForEachChild(spider, true);
        spider.NextPass();
        GetParent()->ForEachChild(spider, true);
    }
    // Set after the walk over the group, so this button ends up on whatever the walk switched off.
    // Switching a radio button off skips the walk and can leave its group with none on.
    isOn_ = on;
    SetState(GetState());
    InvalidateScreen();
}

// Flips this button alone; a radio group is kept consistent only through SetToggleState.
void TButton::Toggle() {
    isOn_ = !isOn_;
    SetState(GetState());
}

void TButton::SetLabel(const TString& text) {
    if (TText* label = CastToText(FindChild(kLabelName, -1))) {
        label->SetText(text);
    }
}

// An empty result can mean an empty label or no label at all.
TString TButton::GetLabel() {
    TText* label = CastToText(FindChild(kLabelName, -1));
    return label != nullptr ? label->GetText() : TString();
}

}  // namespace KS50
