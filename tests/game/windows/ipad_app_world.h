// The diary's applications on the real OpenGL device, headless: a 640 x 240 back buffer, a
// window manager with its script and the game's window types, flat pictures the test makes in
// the game's folders, and a clock the test moves, so each frame lasts as long as the test says
// and what it drew is read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/text/mini_vec_draw.h"
#include "core/window/modal_window.h"
#include "game/flow/game_vars.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "tests/game/windows/screen_gl.h"

namespace ipad_test {

using screen_gl::gNow;

class AppWorld : public screen_gl::ScreenGl<640, 240> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The text drawer calibrates outside a frame, as start-up makes it.
        ASSERT_NE(KS50::TLhMiniVecDraw::Instance(), nullptr);
        // The window scripts and pictures are the game's files: the working folder is their
        // assets folder too.
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = root_.c_str();
        roots.user = UserPath("").c_str();
        KS50::SetFileSystemRoots(roots);
        path_helper::reset();
        game_log_console_set(
            [this](const KS50::TString& line, int) { log_lines.push_back(line.CStr()); });
        game_vars::get().clear();
        OpenScreen();
    }
    void TearDown() override {
        CloseScreen();
        game_vars::get().clear();
        game_log_console_set(nullptr);
        path_helper::reset();
        KS50::TLhMiniVecDraw::DestroyInstance();
        ScreenGl::TearDown();
    }

    // A file of the game's folder (folders made as needed), indexed at once.
    void Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(root_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        Reindex();
    }
    // A picture of one colour all over (red, green, blue) in the game's folder.
    void Picture(const std::string& name, int width, int height, int r, int g, int b) {
        const std::filesystem::path path = std::filesystem::path(root_) / name;
        std::filesystem::create_directories(path.parent_path());
        const KS50::testing_images::TImage image =
            KS50::testing_images::Plain(width, height, KS50::testing_images::Bgra(b, g, r, 255));
        ASSERT_TRUE(KS50::SavePngImage("user:picture.png", image.width, image.height,
                                       image.width * 4, image.Bytes()));
        std::filesystem::rename(UserPath("picture.png"), path);
        Reindex();
    }

    // Runs the description in a new modal window, as the diary button opens the diary; the
    // window of that name, as a T.
    template <class T>
    T* Open(const std::string& script, const char* name) {
        const std::string file = "windows/ipad/test" + std::to_string(++opened_) + ".lua";
        Write(file, script);
        modal_ = new KS50::TModalWindow;
        scripted_->manager.PushModal(modal_);
        scripted_->manager.CreateWindowsFromFile(modal_, file.c_str());
        return static_cast<T*>(modal_->FindChild(name, -1));
    }
    // Pops the top modal window and destroys what it held.
    void Close() {
        scripted_->manager.PopModal();
        scripted_->manager.FlushPendingDestroys();
        modal_ = nullptr;
    }
    double Lua(const std::string& text) {
        scripted_->script->DoLuaString(text.c_str());
        return scripted_->script->GetGlobalNumber("result");
    }
    bool Shown(const char* name) {
        KS50::TWindow* child = modal_ != nullptr ? modal_->FindChild(name, -1) : nullptr;
        return child != nullptr && child->HasFlags(KS50::kWindowVisible);
    }

    // One frame `ms` milliseconds after the previous one: the window tree of the modal window
    // opened last drawn and read back.
    std::vector<std::uint32_t> Frame(int ms) {
        gNow += ms;
        return DrawFrame(modal_);
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<std::size_t>(y * kWidth + x)] | 0xFF000000u;
    }
    static int Channel(std::uint32_t pixel, int shift) {
        return static_cast<int>((pixel >> shift) & 0xFF);
    }
    static int Red(std::uint32_t pixel) { return Channel(pixel, 16); }
    static int Green(std::uint32_t pixel) { return Channel(pixel, 8); }
    static int Blue(std::uint32_t pixel) { return Channel(pixel, 0); }

    std::vector<std::string> log_lines;

private:
    void Reindex() {
        KS50::ClearFileIndex();
        KS50::IndexFolder(root_.c_str(), "");
    }

    KS50::TModalWindow* modal_ = nullptr;
    int opened_ = 0;
};

}  // namespace ipad_test
