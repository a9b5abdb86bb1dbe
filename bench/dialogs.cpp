// The dialogs' own work, headless over the window system without a device:
// - UsersWindowOpen: the players' window opened from its description (a list of five rows with
//   arrows, the four buttons) over 10 players in the real preferences database, and closed
//   again; one iteration is one open and close. Target: opening under 5 ms.
// - ListRefresh: one refresh of a five-row list over a source of 10,000 items, the selection
//   in the middle (labels, the lit row, the arrows, the report). Target: under 20 us.
// Reports CPU time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "core/window/modal_window.h"
#include "game/flow/game_profiles.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_listbox.h"
#include "game/windows/win_users.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using namespace KS50;

std::string Rows() {
    std::string rows = "    BeginGroup(),\n";
    for (int row = 0; row < 5; ++row) {
        rows += "    Button{ name = 'listbox_button" + std::to_string(row) +
                "', type = 2, y = " + std::to_string(row * 40) +
                ", w = 300, h = 34, Text{ name = 'label', w = 300, h = 34 } },\n";
    }
    return rows +
           "    Button{ name = 'listbox_up', w = 32, h = 32 },\n"
           "    Button{ name = 'listbox_down', w = 32, h = 32 },\n";
}

std::string UsersScript() {
    std::string script =
        "win_users{ name = 'users_window', w = 480, h = 440,\n"
        "  win_listbox{ name = 'listbox_heart', w = 400, h = 200,\n" +
        Rows() + "  },\n";
    for (const char* name : {"users_new", "users_edit", "users_delete", "listbox_ok"}) {
        script += std::string("  Button{ name = '") + name +
                  "', w = 150, h = 40, Text{ name = 'label', w = 150, h = 40 } },\n";
    }
    return script + "}()\n";
}

struct DialogScene {
    DialogScene() {
        for (const game_window_type& type : game_window_types()) {
            scripted.manager.RegisterWindowType(type.type_name, type.class_id);
        }
    }
    ~DialogScene() { scripted.manager.Shutdown(); }

    FakePlatformServices platform;
    test::TScratchAssets assets;
    test::TScriptedScreen scripted;
};

void BM_UsersWindowOpen(benchmark::State& state) {
    DialogScene scene;
    scene.assets.Write("windows/users/users.lua", UsersScript());
    test::TTempFolder user;
    TFileSystemRoots roots;
    roots.working = roots.assets = scene.assets.Path().c_str();
    roots.user = user.Path().c_str();
    SetFileSystemRoots(roots);
    TSettings::Set("encryptionkey", "YmVuY2hLZXkx");
    game_profiles players;
    players.init(1, nullptr);
    profiles::install(&players);
    for (int i = 0; i < 10; ++i) {
        players.add_user(Format("player%d", i));
    }
    players.select_user(7);
    for (auto _ : state) {
        auto* modal = new TModalWindow;
        scene.scripted.manager.PushModal(modal);
        scene.scripted.manager.CreateWindowsFromFile(modal, "windows/users/users.lua");
        if (modal->FindChild("users_window", -1) == nullptr) {
            state.SkipWithError("the players' window was not made");
            break;
        }
        scene.scripted.manager.PopModal();
        scene.scripted.manager.FlushPendingDestroys();
    }
    profiles::install(nullptr);
    TSettings::Clear();
}
BENCHMARK(BM_UsersWindowOpen)->Unit(benchmark::kMicrosecond);

// Items "item0" to "item9999", made when asked, as a real source would.
class many_items final : public listbox_callback {
public:
    int item_count() override { return 10000; }
    TString item_text(int index) override { return Format("item%d", index); }
    void item_select(int index) override { selected = index; }
    int selected = -1;
};

void BM_ListRefresh(benchmark::State& state) {
    DialogScene scene;
    scene.assets.Write("windows/list.lua",
                       "win_listbox{ name = 'list', w = 400, h = 200,\n" + Rows() + "}()\n");
    auto* modal = new TModalWindow;
    scene.scripted.manager.PushModal(modal);
    scene.scripted.manager.CreateWindowsFromFile(modal, "windows/list.lua");
    auto* list = static_cast<win_listbox*>(modal->FindChild("list", -1));
    if (list == nullptr) {
        state.SkipWithError("the list was not made");
        return;
    }
    many_items source;
    list->source_set(&source);
    list->selected = 5000;
    list->first_shown = 4998;
    for (auto _ : state) {
        list->refresh();
    }
    benchmark::DoNotOptimize(source.selected);
}
BENCHMARK(BM_ListRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
