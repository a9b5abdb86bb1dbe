-- The title screen: the main menu window with its buttons and welcome line, and beside it the
-- one-second introduction, which the buttons wait for. The buttons: Play, Help, High scores,
-- Players, Options, the cut-scene and Quit (which asks first). The menu plays its two background
-- clips in turn behind everything, draws the logo and the buttons' glow over its children and
-- plays "sounds/music/menu.ogg".

local kButtonLooks = { "windows/menu/button.png", "windows/menu/button_down.png",
                       "windows/menu/button_over.png" }
local kLabelFont = { "fonts/default.mvec", 22, { 1, 1, 1 } }

-- A menu button: the three looks, a centred label from the string table, the command.
local function MenuButton(name, y, label, command)
    return GameButton{ name = name, x = 392, y = y, w = 240, h = 44, graphics = kButtonLooks,
        command = command,
        Text{ name = "label", x = 0, y = 0, w = 240, h = 44, label = label, font = kLabelFont,
              flags = kHAlignCenter + kVAlignCenter },
    }
end

-- Play: the introduction goes (a video window counts as playing while it exists, and the
-- board stands still under a playing video), then the game screen opens over the menu in a
-- modal window named "game", which going back to the menu pops. Every window the menu opens
-- from a file opens through OpenDialog: a file that fails takes its window away again, so the
-- menu answers at once.
local function StartGame()
    DestroyWindow("video_front")
    OpenDialog("game", "windows/game/game.lua")
end

ReadFile("windows/dialogs/dialogs.lua")

-- With no player yet, Play first asks for a name, so that the game is saved from its first
-- scene; the game starts once the name is taken. Players stored but none of them current (a
-- store naming a player it no longer holds) ask the same: a game nobody plays is saved for
-- nobody.
local function Play()
    if get_num_users() > 0 and get_user_str("name", "") ~= "" then
        StartGame()
        return
    end
    gNameRequest = { modal = "name_req", title = "name_req_title", name = "",
                     confirm = create_first_user, done = StartGame }
    OpenDialog("name_req", "windows/requester/name_req.lua")
end

win_main_menu{ name = "menu_window", x = 0, y = 0, w = 1024, h = 768,
    buttons_base_img = "windows/menu/buttons_base.png", buttons_base_x = 512, buttons_base_y = 480,
    logo_anim_path = "windows/menu/logo/logo", logo_anim_ext = "png",
    logo_anim_x = 512, logo_anim_y = 150, logo_anim_speed = 4,
    video_1 = "videos/menu_back_1.ogv", video_2 = "videos/menu_back_2.ogv",
    effects = { { type = "fade_in", fading_time = 1.5 } },

    Text{ name = "main_menu_welcome", x = 262, y = 250, w = 500, h = 40,
          font = { "fonts/default.mvec", 26, { 1, 0.95, 0.8 } },
          flags = kHAlignCenter + kVAlignCenter },
    MenuButton("main_menu_play", 320, "main_menu_play_label", Play),
    -- The dialogs, each in a modal window of its name: the help pages, the high scores (whose
    -- Submit opens the submission dialog), the players' window and the options.
    MenuButton("main_menu_instructions", 374, "main_menu_instructions_label",
               function() OpenDialog("help", "windows/instructions/instructions.lua") end),
    MenuButton("main_menu_hiscores", 428, "main_menu_hiscores_label",
               function() OpenDialog("hiscore", "windows/hiscore/hiscore.lua") end),
    MenuButton("main_menu_users", 482, "main_menu_users_label",
               function() OpenDialog("users", "windows/users/users.lua") end),
    MenuButton("main_menu_options", 536, "main_menu_options_label",
               function() OpenDialog("options", "windows/options/options.lua") end),
    MenuButton("main_menu_cutscene", 590, "main_menu_cutscene_label",
               function() play_video("cutscene") end),
    -- Quit asks first; its Yes runs the quit confirmation, which closes what is open and ends
    -- the program.
    MenuButton("main_menu_quit", 644, "main_menu_quit_label",
               function() OpenDialog("quit_verify", "windows/requester/quit_verify.lua") end),
}()

win_theora_plus{ name = "video_front", x = 0, y = 0, w = 1024, h = 768,
                 video_file = "videos/video_front.ogv" }()

-- Keys go to the window with the focus: the menu hears them (the debug console shortcut of
-- developer runs among them).
SetFocus("menu_window")
