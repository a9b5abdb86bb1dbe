// A small application on the framework alone, for the tests of a whole run: a line of text in
// the default font, a sprite and an animated sheet playing its timeline (assets/demo/), a
// looping hum and a click on each left click (assets/sounds/), ending on the window's close
// or, with the setting `demoframes`, after that many frames.
#pragma once

namespace demo {

// Where the demo puts what it draws, in game space (1024 x 768).
inline constexpr int kGameWidth = 1024;
inline constexpr int kGameHeight = 768;
inline constexpr int kTextX = 40;
inline constexpr int kTextY = 40;
inline constexpr int kTextWidth = 600;
inline constexpr int kTextHeight = 60;
inline constexpr int kTextSize = 36;
inline constexpr int kSpriteX = 480;
inline constexpr int kSpriteY = 352;
inline constexpr const char* kSpriteName = "demo/sprite.png";
// The animated sheet (made by tools/make_demo_sheet.py) and the timeline it plays; the position
// is where each frame's hot spot, its centre, lands. Its frames are 48 x 48.
inline constexpr int kSheetX = 504;
inline constexpr int kSheetY = 480;
inline constexpr int kSheetFrameSize = 48;
inline constexpr const char* kSheetName = "demo/spinner.xml";
inline constexpr const char* kSheetTimeline = "spin";
inline constexpr const char* kText = "Quennary: the stack draws";
// Sounds made by tools/make_demo_sounds: a click played once loaded and on every left click,
// and a quiet hum looping in its own group under everything.
inline constexpr const char* kClickSound = "sounds/click?inmemory";
inline constexpr const char* kHumSound = "sounds/hum_loop?group=1";
inline constexpr int kHumGroup = 1;
inline constexpr float kHumVolume = 0.6f;
inline constexpr float kHumFadeInSeconds = 1.0f;
// The clear colour as the back buffer holds it (B, G, R, A in memory): a dark teal, so that a
// running game is told apart from a black failed one.
inline constexpr unsigned kClearColor = 0xFF103040u;

// Runs the demo through the framework's main entry and returns the exit code. afterDraw, when
// given, runs after every frame's drawing, before the frame is shown.
int RunDemo(const char* commandLine, void (*afterDraw)() = nullptr);

// What the running demo did with its sounds: whether both have been tried (loaded or gone),
// how many click voices it started, and whether the hum's voice still plays.
struct TSoundsStarted {
    bool tried = false;
    int clicks = 0;
    bool humPlaying = false;
};
TSoundsStarted SoundsStarted();
// Ends the running demo after this frame, as its window's close would.
void EndDemo();

}  // namespace demo
