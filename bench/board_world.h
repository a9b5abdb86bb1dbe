// What the board benchmarks share: the offscreen device, a scratch game folder written by the
// benchmark (scripts and a 32 x 32 picture), and the board on the window system over it, set
// up as the game window sets it up. The folder goes with the world.
#pragma once

#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/files/file_index.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/game_board.h"
#include "game/model/ent_container.h"
#include "game/model/path_helper.h"

namespace bench {

struct board_world {
    ks50_bench::TBenchRenderer bench;
    std::string folder;
    std::unique_ptr<KS50::TWindowManager> windows;
    ent_container layer;
    std::unique_ptr<game_board> game;
    std::string error;

    // The device of width x height and an empty scratch folder.
    bool OpenFolder(int width, int height) {
        if (!bench.Open(width, height, error)) {
            return false;
        }
        KS50::PublishTextureDevice(bench.device.get(), false, false);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ks50-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "no scratch folder";
            return false;
        }
        folder = pattern;
        return true;
    }

    void Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The objects' one picture, "scenes/pic.png".
    bool WritePicture() {
        const std::string file = folder + "/scenes/pic.png";
        std::vector<std::uint8_t> pixels(kSpriteSide * kSpriteSide * 4, 200);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSpriteSide;
        image.height = kSpriteSide;
        image.format = PNG_FORMAT_RGBA;
        if (png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
            error = "no picture";
            return false;
        }
        return true;
    }

    // The folder as the game's files, a screen of width x height, and the board set up with
    // the names "game" and "lv".
    void StartBoard(int width, int height) {
        KS50::TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.assets = folder.c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(folder.c_str(), "");
        windows = std::make_unique<KS50::TWindowManager>();
        auto* screen = new KS50::TScreen;  // the manager owns it
        windows->SetRootWindow(screen);
        screen->SetSize(width, height);
        windows->SetScript(std::make_unique<KS50::TWindowScript>());
        // Names resolve as given first, as start-up sets it.
        if (path_helper::default_slot() == 0) {
            path_helper::init();
        }
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
    }

    ~board_world() {
        game.reset();
        windows.reset();
        KS50::ClearFileIndex();
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

}  // namespace bench
