-- The options window: switches for full screen, muting, the game's own pointer and keeping the
-- aspect ratio, and sliders for the effects and music volumes. Every change takes effect at
-- once; closing the window saves the options. Opened by the menu in the modal window
-- "options".

ReadFile("windows/dialogs/dialogs.lua")

local kSwitchLooks = { "windows/options/switch_off.png", "windows/options/switch_on.png",
                       "windows/options/switch_off.png", "windows/options/switch_on.png" }

local function Switch(name, y, label, command)
    return Group{
        Button{ name = name, x = 60, y = y, w = 40, h = 40, type = 1, graphics = kSwitchLooks,
                command = command },
        Text{ name = name .. "_label", x = 120, y = y, w = 300, h = 40, label = label,
              font = kDialogFont, flags = kVAlignCenter },
    }
end

local function Slider(name, y, label)
    return Group{
        Text{ name = name .. "_label", x = 60, y = y, w = 140, h = 28, label = label,
              font = kDialogFont, flags = kVAlignCenter },
        win_slide{ name = name, x = 200, y = y, w = 260, h = 28, hslider = 1,
                   railmid = "windows/options/rail.png", sliderimage = "windows/options/knob.png" },
    }
end

win_options{ name = "options_window", x = 252, y = 164, w = 520, h = 440,
    Bitmap{ name = "options_bg", x = 0, y = 0, w = 520, h = 440,
            image = "windows/options/options_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 520, h = 36, label = "options_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    -- A refused switch to full screen leaves the button as the option is.
    Switch("options_fullscreen", 60, "options_fullscreen_label", function()
        if not switch_fullscreen() then
            SetButtonToggleState("options_fullscreen", not GetButtonToggleState("options_fullscreen"))
        end
    end),
    Switch("options_mute", 110, "options_mute_label", function() switch_mute() end),
    Switch("options_custom_cursor", 160, "options_cursor_label",
           function() switch_custom_cursor() end),
    Switch("options_aspect", 210, "options_aspect_label", function() switch_aspect() end),
    Slider("sound_slide", 280, "options_sound_label"),
    Slider("music_slide", 330, "options_music_label"),
    DialogButton("options_back", 185, 385, "options_back_label",
        { command = function() PopModal("options") end }),
}()
