-- The diary device: the player's notebook drawn as a hand-held tablet, opened over the game
-- screen in a modal window of its own (the diary button opens it). Three application buttons
-- stand in a column on the left; choosing one opens its application in a gap below it, choosing
-- it again closes it. The glass and the message icon are drawn by the window over everything.

ReadFile("windows/dialogs/dialogs.lua")

-- The button column and the applications' fade.
ipad = {
    app_height = 330,
    button_height = 60,
    center_y = 384,
    button_force = 8,
    button_magnet = 3,
    effect_layer_alpha = 0.35,
    app_alpha_time = 0.4,
}

local kDevice = { x = 112, y = 84 }
local kButtonFont = { "fonts/default.mvec", 22, { 1, 1, 1 } }
local kTitleFont = { "fonts/default.mvec", 24, { 1, 0.95, 0.8 } }

-- The application open now (0: none): pressing its button again closes it.
gIpadApp = 0

function IpadChoose(n)
    if gIpadApp == n then
        n = 0
    end
    gIpadApp = n
    select_app(n)
end

-- An application button; all three are laid out at the column's middle and glide apart.
local function AppButton(name, n, picture, label)
    return GameButton{ name = name, x = 150, y = 354, w = 200, h = 50,
        graphics = { picture, "windows/ipad/button_down.png", "windows/ipad/button_over.png" },
        command = function() IpadChoose(n) end,
        Text{ name = "label", x = 0, y = 0, w = 200, h = 50, label = label, font = kButtonFont,
              flags = kHAlignCenter + kVAlignCenter },
    }
end

-- Application 1, the progress map (opens in the gap below the first button).
local kProgressApp = win_ipad_progress{ name = "ipad_app1", x = 150, y = 194, w = 720, h = 320,
    Text{ name = "ipad_app1_title", x = 220, y = 0, w = 500, h = 30,
          label = "ipad_progress_label", font = kTitleFont },
}

-- Application 2, the visited places (below the second button).
local kPlacesApp = win_ipad_places{ name = "ipad_app2", x = 150, y = 254, w = 720, h = 320,
    Text{ name = "ipad_app2_title", x = 220, y = 0, w = 500, h = 30,
          label = "ipad_places_label", font = kTitleFont },
}

-- Application 3, the glyphex parts (below the third button): a group per part with its button
-- and its light, lit once the part is solved; the last line shows once part 8 is known.
local function GlyphexPart(i)
    local column = (i - 1) % 4
    local row = (i - 1 - column) / 4  -- window scripts have no math library
    local prefix = "ipad_app3_f" .. i
    return Window{ name = prefix, x = 230 + column * 120, y = 40 + row * 130, w = 110, h = 120,
        Button{ name = prefix .. "_button", x = 5, y = 0, w = 100, h = 100,
                graphics = { "windows/ipad/glyphex_part_" .. i .. ".png",
                             "windows/ipad/glyphex_part_" .. i .. ".png",
                             "windows/ipad/glyphex_part_" .. i .. ".png" } },
        Bitmap{ name = prefix .. "_led_off", x = 47, y = 104, w = 16, h = 16,
                image = "windows/ipad/glyphex_led_off.png" },
        Bitmap{ name = prefix .. "_led_on", x = 47, y = 104, w = 16, h = 16,
                image = "windows/ipad/glyphex_led_on.png" },
    }
end

local kGlyphexApp = win_ipad_glyphex{ name = "ipad_app3", x = 150, y = 314, w = 720, h = 320,
    Text{ name = "ipad_app3_title", x = 220, y = 0, w = 500, h = 30,
          label = "ipad_glyphex_label", font = kTitleFont },
    GlyphexPart(1), GlyphexPart(2), GlyphexPart(3), GlyphexPart(4),
    GlyphexPart(5), GlyphexPart(6), GlyphexPart(7), GlyphexPart(8),
    Text{ name = "ipad_app3_last", x = 220, y = 296, w = 500, h = 24,
          label = "ipad_glyphex_last_label", font = kDialogFont },
}

win_ipad{ name = "ipad_window", x = 0, y = 0, w = 1024, h = 768,
    Bitmap{ name = "ipad_ipad", x = kDevice.x, y = kDevice.y, w = 800, h = 600,
            image = "windows/ipad/ipad.png" },
    Bitmap{ name = "ipad_effect", x = kDevice.x + 12, y = kDevice.y + 13, w = 776, h = 574,
            image = "windows/ipad/effect.png" },
    AppButton("ipad_progress", 1, "windows/ipad/button_progress.png", "ipad_progress_label"),
    AppButton("ipad_places", 2, "windows/ipad/button_places.png", "ipad_places_label"),
    AppButton("ipad_glyphex", 3, "windows/ipad/button_glyphex.png", "ipad_glyphex_label"),
    kProgressApp,
    kPlacesApp,
    kGlyphexApp,
    Text{ name = "ipad_message", x = 150, y = 300, w = 720, h = 120, font = kTitleFont,
          flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "ipad_instructions", x = 150, y = 630, w = 540, h = 30,
          label = "ipad_instructions_label", font = kDialogFont },
    DialogButton("ipad_close", 720, 622, "ipad_close_label", { close = true }),
}()

SetFocus("ipad_window")
