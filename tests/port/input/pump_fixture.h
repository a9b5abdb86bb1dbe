// A 640 x 480 headless window and the pump that reads its events, starting from an empty
// queue (window creation leaves shown and resized events behind). A test that wants a game
// area smaller than the window names it before SetUp runs.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "port/input/event_pump.h"
#include "port/window/window.h"
#include "tests/port/window/headless.h"

namespace port_test {

class PumpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessVideo();
        std::string error;
        port::WindowOptions options;
        options.size = {640, 480};
        window_ = port::Window::Create(options, &error);
        ASSERT_NE(window_, nullptr) << error;
        if (gameSize_.width > 0) {
            window_->SetGameSize(gameSize_);
        }
        pump_ = std::make_unique<port::EventPump>();
        ASSERT_TRUE(pump_->IsReady());
        pump_->SetWindow(window_.get());
        pump_->SetHoverTime(60 * 1000);
        Flush();
    }

    void Flush() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        port::InputEvent ignored;
        while (pump_->Poll(&ignored)) {
        }
    }

    port::Size gameSize_{0, 0};
    std::unique_ptr<port::Window> window_;
    std::unique_ptr<port::EventPump> pump_;
};

}  // namespace port_test
