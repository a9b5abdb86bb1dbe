-- Checks that the demo game's data hang together: every file a script names exists (a picture
-- the game cannot find ends the program), every label a script names is in the string table,
-- every level's scenes have their scripts, and the settings name a scene or level to start in.
--
-- Usage: lua5.1 check_demo_assets.lua [ASSETS FOLDER]   (default: assets)
-- Prints one line per problem and exits 1; exits 0 when all is well.

local root = (arg and arg[1] or "assets") .. "/"
local problems = 0

local function problem(text)
    problems = problems + 1
    print(text)
end

local function exists(name)
    local file = io.open(root .. name, "rb")
    if file then
        file:close()
        return true
    end
    return false
end

local function need_file(name, why)
    if type(name) ~= "string" or name == "" or not exists(name) then
        problem("missing file " .. tostring(name) .. " (" .. why .. ")")
    end
end

local function read(name)
    local file = io.open(root .. name, "rb")
    if not file then
        return nil
    end
    local text = file:read("*a")
    file:close()
    return text
end

-- Runs a data script in an environment of its own and returns the globals it set.
local function run(name)
    local chunk, failure = loadfile(root .. name)
    if not chunk then
        problem("cannot load " .. name .. ": " .. tostring(failure))
        return {}
    end
    -- Scene scripts may run the shared settings of their objects' kinds.
    local globals = { script_execute = function() end }
    -- Globals whose names are paths (a presentation's table) are set through _G.
    globals._G = globals
    setfenv(chunk, globals)
    local ok, err = pcall(chunk)
    if not ok then
        problem("cannot run " .. name .. ": " .. tostring(err))
    end
    return globals
end

-- The string table's labels.
local labels = {}
for label in (read("strings.xml") or ""):gmatch("<Row><Cell><Data[^>]*>([^<]*)</Data>") do
    labels[label] = true
end
local function need_label(label, why)
    if not labels[label] then
        problem("missing label " .. tostring(label) .. " (" .. why .. ")")
    end
end
for _, label in ipairs({ "game_name", "loading", "generic_reject00", "generic_reject01",
                         "generic_reject02" }) do
    need_label(label, "strings.xml")
end

-- The framework settings.
local settings = {}
for key, value in (read("settings.xml") or ""):gmatch("<([%w_]+)>([^<]*)</[%w_]+>") do
    settings[key] = value
end
for _, key in ipairs({ "gamename", "windowtitle", "version", "first_scene" }) do
    if not settings[key] or settings[key] == "" then
        problem("settings.xml has no " .. key)
    end
end

-- Files the program reads at start-up and the board at its set-up.
local fixed = {
    "settings.lua", "misc/begin.lua", "misc/not_begin.lua", "windows/game/game.lua",
    "misc/effects/general_effects.lua", "scenes/common/interpuzzle.lua", "misc/random_norep.lua",
    "misc/random_norep_debug.lua", "debug.lua", "misc/pointers/cursor_conf.lua",
    "scenes/groups.lua", "scenes/items/scene.lua", "scenes/mats.lua", "scenes/music_map.lua",
    "misc/story/story_hole.png", "misc/story/story_plain.png", "misc/bar/progress_holder.jpg",
    "misc/bar/progress_bar.jpg", "misc/bar/darkener.png", "fonts/gill_sans_std.mvec",
    "misc/pointers/normal.png", "misc/pointers/windows.png",
}
for _, name in ipairs(fixed) do
    need_file(name, "read at start-up or by the board")
end
for _, name in ipairs({ "def_requester", "def_getting", "def_getting_arrive", "def_story",
                        "def_click", "def_reject", "def_use", "def_item_pick", "def_note",
                        "def_gem", "convers_bubble", "convers_hover", "sting", "mini_good",
                        "mini_bad", "lillith", "button_click", "button_hover" }) do
    need_file("sounds/general/" .. name .. ".ogg", "a default sound")
end

local description = run("settings.lua").description_text
if type(description) ~= "table" then
    problem("settings.lua sets no description_text")
else
    need_file(description.background, "description_text.background")
    need_file(description.text_font, "description_text.text_font")
end

-- Pointers: ids from 2 up to the first gap; the flow shows id 6 while an item is dragged.
local pointers = run("misc/pointers/cursor_conf.lua").pointers or {}
local count = 0
while type(pointers[count + 2]) == "table" do
    need_file("misc/pointers/" .. tostring(pointers[count + 2].name) .. ".png", "a pointer")
    count = count + 1
end
if count < 5 then
    problem("cursor_conf.lua lists " .. count .. " pointers; ids up to 6 are used")
end

local materials = run("scenes/mats.lua").mats or {}
for material, file in pairs(materials) do
    need_file("sounds/mats/" .. tostring(file), "material " .. tostring(material))
end

-- Every object of a scene or of the item list: its kind, a unique name, its pictures, the
-- labels it names, the materials or sounds it names.
local function check_level(name, script)
    local level = run(script).level
    if type(level) ~= "table" then
        problem(script .. " sets no table level")
        return
    end
    local names = {}
    for i, entry in ipairs(level) do
        local where = script .. " entry " .. i
        if type(entry.kind) ~= "string" or entry.kind == "" then
            problem(where .. " has no kind")
        end
        if type(entry.name) ~= "string" or entry.name == "" or names[entry.name] then
            problem(where .. " has no name of its own")
        end
        names[entry.name or ""] = true
        for _, sprite in ipairs(entry.sprites or {}) do
            need_file(sprite.filename, where)
            if sprite.x or sprite.y then
                problem(where .. ": positions are x_rational and y_rational")
            end
        end
        if entry.on_click and not entry.on_click_fnc then
            problem(where .. ": functions are stored under on_click_fnc")
        end
        for _, reject in ipairs(entry.rejects or {}) do
            need_label(reject.text_str_id, where .. " rejects")
        end
        if entry.tooltip_str_id then
            need_label(entry.tooltip_str_id, where .. " tooltip")
        end
        -- A conversation: its file, its portraits, the labels of its lines and answers, and
        -- every node a line or an answer leads to.
        if entry.conversation_file then
            need_file(entry.conversation_file, where .. " conversation_file")
            for _, key in ipairs({ "image1_file", "image2_file" }) do
                if entry[key] and entry[key] ~= "" then
                    need_file(entry[key], where .. " " .. key)
                end
            end
            local talk = run(entry.conversation_file)
            local nodes = type(talk.plot) == "table" and talk.plot or {}
            if not nodes[talk.plot_head or ""] then
                problem(entry.conversation_file .. ": plot_head names no node")
            end
            for node_name, node in pairs(nodes) do
                local node_where = entry.conversation_file .. " node " .. tostring(node_name)
                need_label(node.string, node_where)
                if node.next_node and node.next_node ~= "" and not nodes[node.next_node] then
                    problem(node_where .. " leads to no node " .. node.next_node)
                end
                for key, answer in pairs(node.answers or {}) do
                    need_label(answer.string, node_where .. " answer " .. tostring(key))
                    if answer.next_node and answer.next_node ~= "" and not nodes[answer.next_node] then
                        problem(node_where .. " answer " .. tostring(key) .. " leads to no node")
                    end
                end
            end
        end
        if entry.story_str_id then
            need_label(entry.story_str_id, where .. " story")
        end
        if entry.photo and entry.photo ~= "" then
            need_file(entry.photo, where .. " photo")
        end
        -- Frame animations: the first numbered frame, or every picture of a custom sequence;
        -- a particle object's script.
        if entry.kind == "animation" and entry.custom_conf_file then
            need_file(entry.custom_conf_file, where .. " custom_conf_file")
            for _, step in ipairs(run(entry.custom_conf_file).custom_anim or {}) do
                need_file((entry.file_name or "") .. tostring(step[1]) .. "." ..
                          tostring(entry.file_ext), where .. " custom animation")
            end
        elseif entry.kind == "animation" then
            need_file((entry.file_name or "") .. "0000." .. tostring(entry.file_ext),
                      where .. " frames")
        end
        -- A jigsaw's pieces: its piece base and two digits from 00, row by row.
        if entry.kind == "jigsaw" then
            for k = 0, (entry.num_x or 0) * (entry.num_y or 0) - 1 do
                need_file(string.format("%s%02d.png", tostring(entry.piece_base), k),
                          where .. " piece")
            end
        end
        if entry.kind == "particles" then
            need_file(entry.conf_file, where .. " conf_file")
        end
        -- A presentation: its file, and the pictures and labels of its timeline's tracks
        -- (the table named after the file without ".lua", else presentation_obj).
        if entry.kind == "presentation" then
            need_file(entry.conf_file, where .. " conf_file")
            local defined = exists(entry.conf_file or "") and run(entry.conf_file) or {}
            local tracks = defined[(entry.conf_file or ""):gsub("%.lua", "")]
                           or defined.presentation_obj
            if type(tracks) ~= "table" then
                problem(where .. ": " .. tostring(entry.conf_file) .. " defines no timeline")
            end
            for i, track in ipairs(type(tracks) == "table" and tracks or {}) do
                if track.gfx and track.gfx ~= "" then
                    need_file(track.gfx, where .. " track " .. i)
                elseif track.txt and track.txt ~= "" then
                    need_label(track.txt, where .. " track " .. i)
                end
            end
        end
        if entry.default_reject_text_str_id then
            need_label(entry.default_reject_text_str_id, where .. " default_reject_text")
        end
        -- A travel map's tiles: <gfx_files>_<row><column>.jpg, each two digits from 00.
        if entry.kind == "map" then
            for row = 0, (entry.rows or 0) - 1 do
                for column = 0, (entry.columns or 0) - 1 do
                    need_file(string.format("%s_%02d%02d.jpg", tostring(entry.gfx_files), row,
                                            column), where .. " map tile")
                end
            end
        end
        if entry.string_str_id then
            need_label(entry.string_str_id, where .. " string")
        end
        for _, key in ipairs({ "activating_snd", "deactivating_snd" }) do
            local sound = entry[key]
            if sound and sound ~= "" and not materials[sound] then
                need_file(sound, where .. " " .. key)
            end
        end
    end
end

local levels = run("scenes/groups.lua").levels or {}
local scenes = {}
for level, list in pairs(levels) do
    if type(list) ~= "table" or #list == 0 then
        problem("level " .. tostring(level) .. " lists no scene")
    else
        for _, scene in ipairs(list) do
            scenes[scene] = true
        end
    end
end
for scene in pairs(scenes) do
    check_level(scene, "scenes/" .. scene .. "/scene.lua")
end
check_level("items", "scenes/items/scene.lua")

-- The story pages' settings, their alternative photo and highlight animation.
local story = run("misc/story/story_settings.lua").obj_story_settings
if type(story) ~= "table" then
    problem("misc/story/story_settings.lua sets no obj_story_settings")
else
    need_file(story.text_font, "obj_story_settings.text_font")
    need_file(story.alt_photo_file, "obj_story_settings.alt_photo_file")
    need_file(story.animation_file, "obj_story_settings.animation_file")
    local tracks = exists(story.animation_file or "") and run(story.animation_file).history_obj
    for i, track in ipairs(tracks or {}) do
        if track.gfx and track.gfx ~= "" then
            need_file(track.gfx, "highlight track " .. i)
        elseif track.txt and track.txt ~= "" then
            need_label(track.txt, "highlight track " .. i)
        end
    end
end

-- The inventory bar's settings and layout.
local inventory_conf = run("misc/inventory/inventory.lua")
if type(inventory_conf.inventory) ~= "table" then
    problem("misc/inventory/inventory.lua sets no table inventory")
else
    need_file(inventory_conf.inventory.layout_file, "inventory.layout_file")
    need_file(inventory_conf.inventory.appear_sound, "inventory.appear_sound")
    for _, entry in ipairs(run(inventory_conf.inventory.layout_file or "").layout or {}) do
        if entry.filename then
            need_file(entry.filename, "the inventory layout")
        end
        if entry.slider_img then
            need_file(entry.slider_img, "the inventory layout")
        end
        if entry.gfx_base then
            for _, state in ipairs({ "normal", "hi", "press" }) do
                need_file(entry.gfx_base .. "_" .. state .. "." .. entry.ext_base, "a button")
            end
        end
        if entry.tooltip_str_id then
            need_label(entry.tooltip_str_id, "the inventory layout")
        end
    end
end
need_file(inventory_conf.getting_system, "getting_system")
need_file(inventory_conf.uses_text_font, "uses_text_font")
-- Scenes entered by name rather than through a level.
check_level("workshop", "scenes/workshop/scene.lua")

local first = settings.first_scene
if first and not scenes[first] and not levels[first] then
    problem("first_scene " .. first .. " is neither a scene nor a level")
end

-- The puzzle and effect objects of the scenes: the coded message's configuration (its labels,
-- pictures and sound) and flight sparks, the telescope's stars file (its peephole and the mask
-- quarter every telescope draws), the trail's and the lightning's pictures and sound.
local function need_sound(name, why)
    -- " loop" after a sound's name makes it loop; the file is named without it.
    need_file((tostring(name):gsub(" loop", "")), why)
end
for scene in pairs(scenes) do
    local script = "scenes/" .. scene .. "/scene.lua"
    for i, entry in ipairs(exists(script) and run(script).level or {}) do
        local where = script .. " entry " .. i
        if entry.kind == "coded" then
            need_file(entry.conf_file, where .. " conf_file")
            need_file("misc/particles/coded_char.lua", where .. " flight sparks")
            local coded = exists(entry.conf_file or "") and run(entry.conf_file) or {}
            need_label(coded.alphabet_str, where .. " alphabet_str")
            need_label(coded.solution_str, where .. " solution_str")
            for _, key in ipairs({ "key_image", "blank_image", "good_image", "bad_image",
                                   "hi_blank_image", "char_font" }) do
                need_file(coded[key], where .. " " .. key)
            end
            need_sound(coded.selection_snd, where .. " selection_snd")
        elseif entry.kind == "telescope" then
            need_file(entry.stars, where .. " stars")
            need_file(entry.star, where .. " star")
            need_file("scenes/ce_telescope/quarter_hole.png", where .. " mask")
            local sky = exists(entry.stars or "") and run(entry.stars) or {}
            need_file(sky.peephole_default, where .. " peephole_default")
        elseif entry.kind == "trail" then
            need_file(entry.step_image, where .. " step_image")
            need_file(entry.emitter_image, where .. " emitter_image")
            need_sound(entry.sound_file, where .. " sound_file")
        elseif entry.kind == "lightning" then
            need_file(entry.image, where .. " image")
        end
    end
end

-- Music and ambience: every song of the music map and of g_music, each level's patch loop,
-- each ambient place's loop and the idle highlight's first sparkle frame.
local function need_program_songs(program, where)
    for _, step in ipairs(program) do
        if type(step) == "table" and step.load then
            need_file(step.load, where)
        end
    end
end
local music = run("scenes/music_map.lua")
for area, entries in pairs(music.music_map or {}) do
    if type(entries) == "table" then
        for _, entry in ipairs(entries) do
            need_program_songs(entry, "music_map." .. tostring(area))
        end
    end
end
for key, entry in pairs(run("settings.lua").g_music or {}) do
    need_file(entry[1], "g_music." .. tostring(key))
end
for level in pairs(levels) do
    local patch = (music.patch_map or {})[level] or level
    need_file("sounds/music/musicish/" .. patch .. ".ogg", "the patch loop of " .. level)
end
for scene, place in pairs(music.ambient_map or {}) do
    need_file("sounds/ambient/" .. tostring(place.loc) .. "/loop.ogg", "ambient_map." .. scene)
end
local highlight = run("misc/highlight/highlight_conf.lua")
need_file(tostring(highlight.highlight_anim_dir) .. "/" .. tostring(highlight.highlight_anim_name)
          .. "0000." .. tostring(highlight.highlight_anim_ext), "the highlight's sparkle")

-- The dialogs: their scripts, the pictures and labels they name (read from the scripts' text,
-- as they build windows only inside the program), the sparkle of the tutorial hint and the
-- options' slider sound.
for _, name in ipairs({ "windows/dialogs/dialogs.lua", "windows/users/users.lua",
                        "windows/requester/name_req.lua",
                        "windows/options/options.lua", "windows/pause/pause.lua",
                        "windows/game/game_req.lua", "windows/game/game_req_tutorial.lua",
                        "misc/particles/tutorial_parts.lua",
                        "sounds/ui/sound_slider_feedback.ogg" }) do
    need_file(name, "the dialogs")
    if name:match("^windows/.*%.lua$") then
        local text = read(name) or ""
        for picture in text:gmatch('"(windows/[%w_/]+%.png)"') do
            need_file(picture, name)
        end
        for label in text:gmatch('label = "([%w_]+)"') do
            need_label(label, name)
        end
        for label in text:gmatch('"([%w_]+_label)"') do
            need_label(label, name)
        end
    end
end

-- The diary device: its script, the pictures and labels it names (the glyphex parts' pictures
-- by their numbers), and the glass and message icon the window draws itself.
do
    local name = "windows/ipad/ipad.lua"
    need_file(name, "the diary")
    local text = read(name) or ""
    for picture in text:gmatch('"(windows/[%w_/]+%.png)"') do
        need_file(picture, name)
    end
    for label in text:gmatch('label = "([%w_]+)"') do
        need_label(label, name)
    end
    for label in text:gmatch('"([%w_]+_label)"') do
        need_label(label, name)
    end
    for part = 1, 8 do
        need_file("windows/ipad/glyphex_part_" .. part .. ".png", name)
    end
    need_file("windows/ipad/screen_normal_alpha.png", "the diary's glass")
    need_file("windows/ipad/sms_icon_alpha.png", "the diary's message icon")
end

-- The diary button: its settings, the first frame of its animation, its sounds, particles and
-- message dot.
do
    local file = "windows/ipad/diary_button.lua"
    need_file(file, "the diary button")
    local text = read(file) or ""
    local chunk = loadstring(text)
    local conf = {}
    if chunk then
        setfenv(chunk, conf)
        pcall(chunk)
    end
    local button = conf.diary_button or {}
    need_file(tostring(button.anim_dir) .. "/" .. tostring(button.anim_name) .. "0000."
              .. tostring(button.anim_ext), file)
    for _, key in ipairs({ "hover_sound", "click_sound", "fx_sound", "message_bip_snd" }) do
        need_file("sounds/" .. tostring(button[key]), file .. " " .. key)
    end
    need_file(button.fx_particles, file .. " fx_particles")
    need_file(button.message_bip_image, file .. " message_bip_image")
    if type(button.area) ~= "table" or #button.area < 3 then
        problem(file .. ": the diary button's area needs three points or more")
    end
end

-- The diary's places and progress applications: every place of the table "places" has its
-- picture and its page's labels (the progress map's pictures are named in full, so the
-- diary's own check finds them).
do
    local name = "windows/ipad/ipad.lua"
    local block = (read(name) or ""):match("\nplaces = (%b{})")
    if not block then
        problem("no places table in " .. name)
    end
    for place, picture in (block or ""):gmatch('([%w_]+) = { "([%w_]+%.png)" }') do
        need_file("windows/ipad/places/" .. picture, name .. ": place " .. place)
        need_label("ipad_places_title_" .. place, name)
        need_label("ipad_places_text_" .. place, name)
    end
end

-- The end screen: the credits roll with its text file, the summary with its picture, labels
-- and ranks, and the end music.
for _, name in ipairs({ "windows/credits/credits.lua", "windows/summary/summary.lua" }) do
    need_file(name, "the end screen")
    local text = read(name) or ""
    for file in text:gmatch('"(windows/[%w_/]+%.[%a]+)"') do
        need_file(file, name)
    end
    for label in text:gmatch('"([%w_]+_label)"') do
        need_label(label, name)
    end
    for label in text:gmatch('label = "([%w_]+)"') do
        need_label(label, name)
    end
end
for rank = 0, 3 do
    need_label("summary_rank_" .. rank, "the summary's ranks")
end
need_file("sounds/music/ani4.ogg", "the end music")
need_file("sounds/music/end_of_game.ogg", "the end music")

-- The help screen, the developer's scene map (its map file and every scene it names) and the
-- pointer tooltip's settings (its sound).
for _, name in ipairs({ "windows/instructions/instructions.lua",
                        "windows/debug_map/debug_map.lua" }) do
    need_file(name, "the help screen and the scene map")
    local text = read(name) or ""
    for picture in text:gmatch('"(windows/[%w_/]+%.png)"') do
        need_file(picture, name)
    end
    for label in text:gmatch('"([%w_]+_label)"') do
        need_label(label, name)
    end
end
for n = 0, 2 do
    need_label("help_title_" .. n, "the help screen")
    need_label("help_text_" .. n, "the help screen")
end
need_label("debug_map_title", "the scene map")
local map_text = read("windows/debug_map/scenes_dot.map")
if not map_text then
    problem("missing file windows/debug_map/scenes_dot.map (the scene map)")
else
    for line in map_text:gmatch("[^\n]+") do
        local scene = line:match("^rect (%S+)")
        if scene then
            need_file("scenes/" .. scene .. "/scene.lua", "the scene map")
        end
    end
end
local tooltip = run("misc/tooltips/tooltip_settings.lua").tooltip_settings
if type(tooltip) ~= "table" then
    problem("misc/tooltips/tooltip_settings.lua sets no table tooltip_settings")
elseif tooltip.sound then
    need_file("sounds/" .. tooltip.sound, "the tooltip's sound")
end

-- The resizable frame: its script and the nine pieces it names.
need_file("windows/frame/frame.lua", "the resizable frame")
for picture in (read("windows/frame/frame.lua") or ""):gmatch('"(windows/[%w_/]+%.png)"') do
    need_file(picture, "windows/frame/frame.lua")
end

-- The high-score window and the submission dialog: their scripts, pictures and labels, and
-- the rank line the window fills in.
for _, name in ipairs({ "windows/hiscore/hiscore.lua",
                        "windows/server_submit/server_submit.lua" }) do
    need_file(name, "the high scores")
    local text = read(name) or ""
    for picture in text:gmatch('"(windows/[%w_/]+%.png)"') do
        need_file(picture, name)
    end
    for label in text:gmatch('label = "([%w_]+)"') do
        need_label(label, name)
    end
    for label in text:gmatch('"([%w_]+_label)"') do
        need_label(label, name)
    end
end
for _, label in ipairs({ "yourrank", "submit_refused" }) do
    need_label(label, "the high-score windows")
end

if problems > 0 then
    os.exit(1)
end
print("The demo game's data hang together.")
