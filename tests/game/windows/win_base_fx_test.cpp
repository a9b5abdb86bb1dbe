// The base of the game's windows: its input handlers feed the pointer record in game
// coordinates, its draw step keeps the frame clock and picks through its entity container.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/time/app_time.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/windows/win_base_fx.h"
#include "tests/core/window/fake_platform_services.h"

namespace {

int& Clock() {
    static int now = 1000;
    return now;
}
int Now() {
    return Clock();
}

// A clickable 20 x 20 entity that records what the container tells it.
class recording_entity : public ent_2d {
public:
    recording_entity(float px, float py) {
        pos_set(px, py);
        size_set(20, 20);
        clickable = true;
    }
    void mouse_over() override { ++overs; }
    void click(float px, float py) override {
        clicks.push_back(std::to_string(int(px)) + "," + std::to_string(int(py)));
    }
    int overs = 0;
    std::vector<std::string> clicks;
};

// A game window placed at (100, 50) on a root screen, under a stand-in clock.
struct WinBaseFx : ::testing::Test {
    WinBaseFx() {
        previous_ = KS50::SetAppTimeSource(&Now);
        Clock() = 1000;
        manager.SetRootWindow(new KS50::TScreen);
        window = new win_base_fx;
        window->SetPosition(100, 50);
        window->SetSize(400, 300);
        manager.GetRootWindow()->AdoptChild(window, false);
        mouse_state::get().reset();
    }
    ~WinBaseFx() override {
        manager.Shutdown();
        KS50::SetAppTimeSource(previous_);
        mouse_state::get().reset();
        game_frame_time_set(0);
        game_raw_frame_time_set(0);
    }

    KS50::FakePlatformServices platform;
    KS50::TWindowManager manager;
    win_base_fx* window = nullptr;

private:
    KS50::TAppTimeSource previous_ = nullptr;
};

TEST_F(WinBaseFx, HandlersKeepThePointerInGameCoordinates) {
    mouse_state& mouse = mouse_state::get();
    EXPECT_TRUE(window->OnMouseMove({5, 5}));
    EXPECT_EQ(mouse.x, 105);
    EXPECT_EQ(mouse.y, 55);
    EXPECT_TRUE(window->OnMouseDown({10, 20}));
    EXPECT_TRUE(mouse.button_down(mouse_state::kLeft));
    float px = 0, py = 0;
    EXPECT_TRUE(mouse.press_pos_get(mouse_state::kLeft, &px, &py));
    EXPECT_EQ(px, 110);
    EXPECT_EQ(py, 70);
    EXPECT_TRUE(window->OnMouseUp({10, 20}));
    EXPECT_FALSE(mouse.button_down(mouse_state::kLeft));
    EXPECT_TRUE(window->OnMouseButton({1, 2}, KS50::kButtonRightDown));
    EXPECT_TRUE(mouse.button_down(mouse_state::kRight));
    EXPECT_TRUE(window->OnMouseButton({7, 8}, KS50::kButtonRightUp));
    EXPECT_FALSE(mouse.button_down(mouse_state::kRight));
    // The release keeps the press: its place and that it waits to be taken.
    EXPECT_TRUE(mouse.press_pos_get(mouse_state::kRight, &px, &py));
    EXPECT_EQ(px, 101);
    EXPECT_EQ(py, 52);
    // Every pointer event stops at the window, the wheel's too.
    EXPECT_TRUE(window->OnMouseButton({1, 2}, KS50::kWheelForward));
}

TEST_F(WinBaseFx, FrameClockCountsFromThePreviousDrawClampedAndStopsWhilePaused) {
    window->Draw();
    EXPECT_EQ(game_frame_time(), 0);  // no previous draw
    struct step {
        int ms;
        bool paused;
        float frame;
        float raw;
    };
    const step steps[] = {
        {50, false, 0.05f, 0.05f},       {0, false, 0, 0},  // the same millisecond
        {2000, false, kMaxFrameTime, 2}, {40, true, 0, 0}, {40, true, 0, 0},
        {30, false, 0.03f, 0.03f},  // only the frame after
    };
    for (const step& s : steps) {
        Clock() += s.ms;
        window->pause_set(s.paused);
        window->Draw();
        EXPECT_FLOAT_EQ(game_frame_time(), s.frame) << s.ms;
        EXPECT_FLOAT_EQ(game_raw_frame_time(), s.raw) << s.ms;
        EXPECT_FLOAT_EQ(window->frame_time(), s.frame) << s.ms;
    }
}

TEST_F(WinBaseFx, APressIsClickedThroughTheContainerAtTheNextDrawUnlessPaused) {
    recording_entity entity(200, 150);
    ent_container& container = window->container_get();
    container.entity_add(container.layer_add(nullptr), &entity);
    window->OnMouseMove({104, 103});  // (204, 153): on the entity
    window->pause_set(true);
    window->Draw();
    EXPECT_EQ(entity.overs, 0);
    window->pause_set(false);
    window->OnMouseDown({104, 103});
    window->Draw();
    EXPECT_EQ(entity.overs, 1);
    EXPECT_EQ(entity.clicks, std::vector<std::string>{"4,3"});
    window->Draw();
    EXPECT_EQ(entity.clicks.size(), 1u);  // one press, one click
    container.layer_clear(0);
}

TEST_F(WinBaseFx, AWindowWithoutEntitiesLeavesThePressToTheOneWithThem) {
    recording_entity entity(200, 150);
    ent_container& container = window->container_get();
    container.entity_add(container.layer_add(nullptr), &entity);
    win_base_fx other;  // an effect window drawn first (a menu under the game, a pause screen)
    window->OnMouseMove({104, 103});
    window->OnMouseDown({104, 103});
    other.Draw();
    window->Draw();
    EXPECT_EQ(entity.clicks, std::vector<std::string>{"4,3"});
    container.layer_clear(0);
}

}  // namespace
namespace {

KS50::TEvent Pointer(int kind, int x, int y, int detail = 0) {
    KS50::TEvent event;
    event.kind = kind;
    event.detail = detail;
    event.x = x;
    event.y = y;
    return event;
}

TEST_F(WinBaseFx, ReleaseOutsideTheGameAreaStillReachesIt) {
    const mouse_state& mouse = mouse_state::get();
    for (const KS50::TPoint& outside : {KS50::TPoint{900, 700}, KS50::TPoint{-30, 40}}) {
        manager.HandleEvent(Pointer(KS50::kEventLeftButtonDown, 150, 100));
        ASSERT_TRUE(mouse.button_down(mouse_state::kLeft));
        manager.HandleEvent(Pointer(KS50::kEventMouseMove, outside.x, outside.y));
        EXPECT_EQ(mouse.x, outside.x);
        manager.HandleEvent(Pointer(KS50::kEventLeftButtonUp, outside.x, outside.y));
        EXPECT_FALSE(mouse.button_down(mouse_state::kLeft));
    }
    // The right button too, and with both held only the last release lets go.
    manager.HandleEvent(Pointer(KS50::kEventLeftButtonDown, 150, 100));
    manager.HandleEvent(Pointer(KS50::kEventMouseButton, 150, 100, KS50::kButtonRightDown));
    manager.HandleEvent(Pointer(KS50::kEventLeftButtonUp, 900, 700));
    manager.HandleEvent(Pointer(KS50::kEventMouseButton, 900, 700, KS50::kButtonRightUp));
    EXPECT_FALSE(mouse.button_down(mouse_state::kLeft));
    EXPECT_FALSE(mouse.button_down(mouse_state::kRight));
    // Afterwards what happens outside is no longer this window's.
    manager.HandleEvent(Pointer(KS50::kEventMouseMove, 160, 110));
    manager.HandleEvent(Pointer(KS50::kEventMouseMove, 950, 710));
    EXPECT_EQ(mouse.x, 160);
}

}  // namespace
