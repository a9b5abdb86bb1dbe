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

-- The application open now (0: none): pressing its button again closes it. The line that asks
-- for a choice shows only while none is open (an open application reaches down to it).
gIpadApp = 0

function IpadChoose(n)
    if gIpadApp == n then
        n = 0
    end
    gIpadApp = n
    select_app(n)
    SetWindowVisible("ipad_instructions", n == 0)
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

-- The places application: a page per visited place, its picture (the table "places": the file
-- inside "windows/ipad/places/") on a backdrop at the left, its title and text from the string
-- table on plates at the right; a turn slides the pages 160 pixels. Positions are the middles
-- of the pictures and texts inside the application (its top-left corner at 150, 254; it shows
-- 720 x 320), between the arrows at its two sides.
ipad.places_app = {
    slide_time = 0.35, slide_dx = 160,
    back_img = "windows/ipad/places/page_back.png",
    title_img = "windows/ipad/places/title_plate.png",
    text_img = "windows/ipad/places/text_plate.png",
    place_img_x = 210, place_img_y = 175,
    title_img_x = 530, title_img_y = 60, title_x = 530, title_y = 60,
    title_w = 240, title_h = 36, title_font = "fonts/default.mvec", title_size = 22,
    title_color = 0xfff0d0,
    text_img_x = 530, text_img_y = 185, text_x = 530, text_y = 185,
    text_w = 240, text_h = 160, text_font = "fonts/default.mvec", text_size = 18,
    text_color = 0x302418,
}

places = {
    glyphex = { "house.png" },
    harbour = { "harbour.png" },
    tower = { "tower.png" },
}

-- The progress application: a dot with a ripple on each reached area of the map, the area's
-- picture above it, and its name and line (the windows "ipad_app1_" .. area, with "_line").
-- Positions are inside the application (its top-left corner at 150, 194; it shows 720 x 320),
-- on the map (20 to 700 across, 40 to 300 down).
ipad.progress_app = {
    dot_img = "windows/ipad/progress/dot.png",
    dot_wave_img = "windows/ipad/progress/ripple.png",
    dot_wave_time = 1.2,
    areas = {
        house = { 150, 230, "glyphex", "windows/ipad/progress/house.png", 150, 170 },
        harbour = { 330, 240, "harbour", "windows/ipad/progress/harbour.png", 330, 180 },
        tower = { 480, 150, "tower", "windows/ipad/progress/tower.png", 480, 90 },
    },
}

-- An area's two layout windows: its name right of the dot and the line that leads to it.
local function ProgressArea(area, label)
    local x, y = ipad.progress_app.areas[area][1], ipad.progress_app.areas[area][2]
    return Window{ name = "ipad_app1_" .. area .. "_group", x = x + 10, y = y - 12,
        w = 200, h = 24,
        Bitmap{ name = "ipad_app1_" .. area .. "_line", x = 0, y = 11, w = 60, h = 3,
                image = "windows/ipad/progress/line.png" },
        Text{ name = "ipad_app1_" .. area, x = 64, y = 0, w = 136, h = 24,
              label = label, font = kDialogFont },
    }
end

-- The places application's arrows (positions inside the application).
local function PlacesArrow(name, x, picture, turn)
    return GameButton{ name = name, x = x, y = 140, w = 40, h = 40,
        graphics = { picture, picture, picture }, command = turn }
end

-- Application 1, the progress map (opens in the gap below the first button).
local kProgressApp = win_ipad_progress{ name = "ipad_app1", x = 150, y = 194, w = 720, h = 320,
    Text{ name = "ipad_app1_title", x = 220, y = 0, w = 500, h = 30,
          label = "ipad_progress_label", font = kTitleFont },
    Bitmap{ name = "ipad_app1_map", x = 20, y = 40, w = 680, h = 260,
            image = "windows/ipad/progress/map.png" },
    -- What the map is for, also before any place is reached.
    Text{ name = "ipad_app1_hint", x = 20, y = 270, w = 680, h = 28,
          label = "ipad_progress_hint_label", font = kDialogFont,
          flags = kHAlignCenter + kVAlignCenter },
    ProgressArea("house", "ipad_progress_house_label"),
    ProgressArea("harbour", "ipad_progress_harbour_label"),
    ProgressArea("tower", "ipad_progress_tower_label"),
}

-- Application 2, the visited places (below the second button).
local kPlacesApp = win_ipad_places{ name = "ipad_app2", x = 150, y = 254, w = 720, h = 320,
    Text{ name = "ipad_app2_title", x = 220, y = 0, w = 500, h = 30,
          label = "ipad_places_label", font = kTitleFont },
    PlacesArrow("ipad_app2_prev", 0, "windows/ipad/places/arrow_prev.png",
                function() ipad_places_prev() end),
    PlacesArrow("ipad_app2_next", 680, "windows/ipad/places/arrow_next.png",
                function() ipad_places_next() end),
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
    -- Below the lowest application (the third reaches down to 634).
    Text{ name = "ipad_instructions", x = 150, y = 640, w = 540, h = 30,
          label = "ipad_instructions_label", font = kDialogFont, flags = kVAlignCenter },
    DialogButton("ipad_close", 720, 636, "ipad_close_label", { close = true }),
}()

SetFocus("ipad_window")
