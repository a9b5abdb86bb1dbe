#include "tests/platform/wiring/demo_app.h"

#include <cstdlib>
#include <memory>

#include "core/assets/animated_texture.h"
#include "core/assets/animation.h"
#include "core/math/vector.h"
#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "port/gfx/device.h"

namespace demo {

namespace {

// Plays one timeline of an animated texture: each key frame shows its frame for its time, jumps
// continue at the key-frame index their target begins with, a pause holds. The framework only
// describes timelines; stepping through them is the game's.
class TSheetPlayer {
public:
    void Start(std::shared_ptr<KS50::TAnimatedTexture> sheet, const char* timeline) {
        sheet_ = std::move(sheet);
        timeline_ = sheet_ ? sheet_->GetAnimation(timeline) : nullptr;
        next_ = 0;
        left_ = 0.0f;
        paused_ = false;
        Advance(0.0f);
    }

    void Advance(float seconds) {
        if (!timeline_ || paused_)
            return;
        const KS50::TKeyFrameList& keys = timeline_->GetKeyFrames();
        const int count = keys.GetCount();
        if (count == 0)
            return;
        left_ -= seconds;
        // Key frames that take no time pass at once; a loop of them must not hold the frame up.
        for (int steps = 0; left_ <= 0.0f && steps <= count && !paused_; ++steps) {
            const KS50::T2dKeyFrame& key = keys[next_];
            next_ = key.kind == KS50::kKeyFrameJump ? std::atoi(key.argument.CStr()) : next_ + 1;
            if (next_ < 0 || next_ >= count)
                next_ = 0;
            Enter(key);
        }
    }

private:
    void Enter(const KS50::T2dKeyFrame& key) {
        if (key.kind == KS50::kKeyFrameShow) {
            // A frame the sheet lacks is never shown.
            if (key.frame >= 0 && key.frame < sheet_->GetFrameCount())
                sheet_->SetFrame(key.frame);
        } else if (key.kind == KS50::kKeyFrameNoFrame) {
            sheet_->SetFrame(-1);
        } else {
            return;
        }
        paused_ = key.time == KS50::kKeyFramePause;
        left_ += static_cast<float>(timeline_->GetKeyFrameTime(key, KS50::kKeyFrameUseFrameTime)) /
                 1000.0f;
    }

    std::shared_ptr<KS50::TAnimatedTexture> sheet_;
    std::shared_ptr<KS50::TKeyFramedAnimation> timeline_;
    int next_ = 0;
    float left_ = 0.0f;
    bool paused_ = false;
};

struct TDemoState {
    int framesLeft = 0;  // with the setting `demoframes`: the run ends after that many frames
    std::shared_ptr<KS50::TTexture> sprite;
    std::shared_ptr<KS50::TAnimatedTexture> sheet;
    TSheetPlayer sheetPlayer;
    std::unique_ptr<KS50::TTextGraphic> text;
    std::shared_ptr<KS50::TSound> click;
    std::shared_ptr<KS50::TSound> hum;
    std::shared_ptr<KS50::TSoundInstance> humVoice;
    bool soundsPending = false;
    int clicks = 0;  // click voices started
    void (*afterDraw)() = nullptr;
};

TDemoState& State() {
    static TDemoState state;
    return state;
}

void PlayClick() {
    if (State().click && State().click->Play(false, 0.0f))
        ++State().clicks;
}

bool DemoInit(const char* /*commandLine*/) {
    TDemoState& state = State();
    state.framesLeft = KS50::TSettings::Get("demoframes", "0").ToInt();
    state.clicks = 0;
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    if (!platform)
        return false;
    platform->SetDisplayMode(kGameWidth, kGameHeight, false, false, 0);
    if (!KS50::TDeviceHost::Get() || !KS50::TDeviceHost::Get()->GetDevice())
        return false;

    state.text.reset(KS50::TTextGraphic::Create(kText, kTextWidth, kTextHeight, 0,
                                                KS50::kDefaultFontPath, kTextSize,
                                                KS50::TColor(1, 1, 1, 1)));
    // The first frame shows the sprite: its load is waited for here, not left to the loader.
    state.sprite = KS50::TTexture::Get(kSpriteName);
    if (state.sprite)
        state.sprite->EnsureLoaded();
    state.sheet = KS50::LoadAnimatedTexture(kSheetName, true);
    state.sheetPlayer.Start(state.sheet, kSheetTimeline);

    // Sounds load in the background and start once loaded; the demo runs on without them.
    state.click = KS50::LoadSound(kClickSound, false);
    state.hum = KS50::LoadSound(kHumSound, false);
    state.soundsPending = true;
    if (KS50::TSoundManager* sound = KS50::TSoundManager::Get())
        sound->SetGroupVolume(kHumGroup, kHumVolume);

    return true;
}

bool IsLoadedOrGone(const std::shared_ptr<KS50::TSound>& sound) {
    return !sound || sound->GetLoadState() != KS50::kAssetNotLoaded;
}

// Once both sounds have been tried: the hum fades in and the click sounds once.
void StartSoundsWhenLoaded() {
    TDemoState& state = State();
    if (!state.soundsPending || !IsLoadedOrGone(state.click) || !IsLoadedOrGone(state.hum))
        return;
    state.soundsPending = false;
    if (state.hum)
        state.humVoice = state.hum->Play(true, kHumFadeInSeconds);
    PlayClick();
}

bool DemoEvent(KS50::TEvent& event) {
    if (event.kind == KS50::kEventClose)
        KS50::TPlatform::Get()->PostQuit(0);
    else if (event.kind == KS50::kEventLeftButtonDown)
        PlayClick();
    return true;
}

void DemoDraw() {
    TDemoState& state = State();
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    port::gfx::Device* device = KS50::TDeviceHost::Get()->GetDevice();
    if (!renderer || !device || !renderer->LockAndBeginDraw())
        return;
    device->Clear(0, nullptr, port::gfx::clear::Target, kClearColor, 1.0f, 0);
    if (renderer->Begin2d()) {
        if (state.sprite)
            state.sprite->DrawSprite(kSpriteX, kSpriteY, 1.0f, 1.0f, 0.0f, KS50::kDrawHotSpot);
        // Without the hot-spot flag each frame is placed by its own hot spot.
        if (state.sheet)
            state.sheet->DrawSprite(kSheetX, kSheetY, 1.0f, 1.0f, 0.0f, 0);
        if (state.text)
            state.text->Draw(KS50::TVec2(kTextX, kTextY), kGameHeight, 1.0f, 1.0f);
        renderer->End2d();
    }
    renderer->EndDraw();
    // The frame is complete in the back buffer; it is shown when this callback returns.
    if (state.afterDraw)
        state.afterDraw();
}

void DemoUpdate(float elapsedSeconds) {
    TDemoState& state = State();
    state.sheetPlayer.Advance(elapsedSeconds);
    StartSoundsWhenLoaded();
    if (state.framesLeft > 0 && --state.framesLeft == 0)
        KS50::TPlatform::Get()->PostQuit(0);
}

// What the demo holds goes before the managers that made it.
void DemoShutdown() {
    TDemoState& state = State();
    if (state.humVoice)
        state.humVoice->Kill(0.0f);
    state.humVoice.reset();
    state.soundsPending = false;
    state.hum.reset();
    state.click.reset();
    state.text.reset();
    state.sprite.reset();
    state.sheetPlayer.Start(nullptr, "");
    state.sheet.reset();
}

}  // namespace

int RunDemo(const char* commandLine, void (*afterDraw)()) {
    State().afterDraw = afterDraw;
    const int code = KS50::FrameworkMain(nullptr, nullptr, commandLine, 1, &DemoInit, &DemoEvent,
                                         &DemoDraw, &DemoUpdate, &DemoShutdown, false);
    State().afterDraw = nullptr;
    return code;
}

TSoundsStarted SoundsStarted() {
    const TDemoState& state = State();
    TSoundsStarted started;
    started.tried = !state.soundsPending;
    started.clicks = state.clicks;
    KS50::TSoundManager* manager = KS50::TSoundManager::Get();
    started.humPlaying = state.humVoice && manager && manager->HasInstance(state.humVoice);
    return started;
}

void EndDemo() {
    KS50::TPlatform::Get()->PostQuit(0);
}

}  // namespace demo
