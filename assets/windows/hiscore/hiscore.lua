-- The high-score window: the local table of this computer's scores, and the online tables of
-- the high-score service, one per category, with the player's rank. Ten rows of rank, name,
-- score and the badge of a player with an account; on the right the panel of the view shown.
-- The window (win_hiscore) fills the rows and shows the notes; this script places them and
-- shows the buttons that suit the window's state (UpdateButtons). Opened in the modal window
-- "hiscore"; a score or medals are sent through the submission dialog, whose outcome the
-- window takes through SubmissionDone.

ReadFile("windows/dialogs/dialogs.lua")

local kRowFont = { "fonts/default.mvec", 20, { 1, 1, 1 } }
local kNoteFont = { "fonts/default.mvec", 18, { 1, 0.95, 0.8 } }
local kArrowUp = { "windows/dialogs/arrow_up.png" }
local kArrowDown = { "windows/dialogs/arrow_down.png" }

-- The window's states, as HSGetState gives them.
local kLocal, kOnline, kFailed = 0, 4, 5

local hiscore = { name = "hiscore_window", x = 112, y = 84, w = 800, h = 600,
    Bitmap{ name = "hiscore_bg", x = 0, y = 0, w = 800, h = 600,
            image = "windows/hiscore/hiscore_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 800, h = 36, label = "hiscore_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "local", x = 30, y = 56, w = 460, h = 28, label = "hiscore_local_label",
          font = kNoteFont },
    Text{ name = "global", x = 30, y = 56, w = 460, h = 28, label = "hiscore_global_label",
          font = kNoteFont },
    Text{ name = "topplayers", x = 30, y = 56, w = 460, h = 28, label = "hiscore_top_label",
          font = kNoteFont },
    Text{ name = "category", x = 30, y = 84, w = 460, h = 28, font = kNoteFont },
    Button{ name = "scrollup", x = 460, y = 120, w = 32, h = 32, graphics = kArrowUp },
    Button{ name = "scrolldown", x = 460, y = 440, w = 32, h = 32, graphics = kArrowDown },
}

for i = 1, 10 do
    local y = 90 + i * 36
    local row = {
        Text{ name = tostring(i), x = 30, y = y, w = 50, h = 32, font = kRowFont },
        Text{ name = "name" .. i, x = 80, y = y, w = 220, h = 32, font = kRowFont },
        Text{ name = "score" .. i, x = 300, y = y, w = 110, h = 32, font = kRowFont,
              flags = kHAlignRight },
        Bitmap{ name = "p1_" .. i, x = 420, y = y + 4, w = 24, h = 24,
                image = "windows/options/switch_on.png" },
    }
    for _, child in ipairs(row) do
        hiscore[#hiscore + 1] = child
    end
end

-- The panel of the local view and the smaller one of the online view, with their notes.
local function Note(name, y, label)
    return Text{ name = name, x = 10, y = y, w = 250, h = 60, label = label, font = kNoteFont }
end
hiscore[#hiscore + 1] = Window{ name = "rightpanel", x = 510, y = 60, w = 270, h = 330,
    Note("info", 0, "hiscore_info_label"),
    Note("eligible", 80, "hiscore_eligible_label"),
    Text{ name = "eligibleasterisk", x = 0, y = 80, w = 10, h = 30, label = "hiscore_asterisk",
          font = kNoteFont },
}
hiscore[#hiscore + 1] = Window{ name = "rightpanelsmall", x = 510, y = 60, w = 270, h = 200,
    Note("yourrankglobalinfo", 0, "hiscore_rank_info_label"),
    Note("congratulations", 0, "hiscore_qualified_label"),
    Note("dnq", 0, "hiscore_dnq_label"),
    Text{ name = "yourrank", x = 10, y = 70, w = 250, h = 30, font = kNoteFont },
    Text{ name = "rankvalue", x = 10, y = 100, w = 250, h = 30, font = kNoteFont },
}
hiscore[#hiscore + 1] = Note("server", 400, "hiscore_server_label")
hiscore[#hiscore + 1] = Text{ name = "error", x = 510, y = 400, w = 270, h = 90,
                              font = kNoteFont }

local function Small(name, x, y, label, command)
    return DialogButton(name, x, y, label, { command = command })
end
hiscore[#hiscore + 1] = Small("view", 30, 530, "hiscore_view_label")
hiscore[#hiscore + 1] = Small("viewlocal", 30, 530, "hiscore_view_local_label")
hiscore[#hiscore + 1] = Button{ name = "categoryleft", x = 200, y = 84, w = 32, h = 32,
                                graphics = kArrowUp }
hiscore[#hiscore + 1] = Button{ name = "categoryright", x = 240, y = 84, w = 32, h = 32,
                                graphics = kArrowDown }
hiscore[#hiscore + 1] = Small("hiscore_submit", 200, 530, "hiscore_submit_label", function()
    gSubmitMedalsMode = not EligibleScoreAvailable()
    local result = DoModal("windows/server_submit/server_submit.lua")
    if result then
        SubmissionDone(result == "qualified")
    end
end)
hiscore[#hiscore + 1] = Small("hiscore_privacy", 370, 530, "hiscore_privacy_label",
                              function() LaunchPrivacyPolicy() end)
hiscore[#hiscore + 1] = Small("hiscore_back", 620, 530, "hiscore_back_label",
                              function() PopModal("hiscore") end)

-- The buttons that suit the state: the online view from the local one and back, the
-- categories while a table is shown, submitting while a score or medals wait.
function UpdateButtons()
    local state = HSGetState()
    SetWindowVisible("view", state == kLocal)
    SetWindowVisible("viewlocal", state ~= kLocal)
    SetWindowVisible("categoryleft", state == kOnline)
    SetWindowVisible("categoryright", state == kOnline)
    -- Without a privacy-policy page to open, its button would do nothing.
    SetWindowVisible("hiscore_privacy", PrivacyPolicyAvailable())
    local medals = rawget(_G, "num_medals_to_submit")
    SetWindowVisible("hiscore_submit", state ~= kFailed and
                     (EligibleScoreAvailable() or (medals ~= nil and medals() > 0)))
end

win_hiscore(hiscore)()
