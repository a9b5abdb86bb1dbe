-- The summary of a finished playthrough: score, somnar pieces, hints and skips used, and the
-- rank reached. Opening it records the score and the story medal; Continue closes it, which
-- marks the game finished and uncovers the credits below.

-- The medal each ending earns: 0 is the story medal.
medals_idx = { story = 0 }

local function Row(name, label, y)
    return Text{ name = name .. "_label", x = 262, y = y, w = 300, h = 36, label = label,
                 font = kDialogFont, flags = kHAlignLeft + kVAlignCenter },
           Text{ name = name, x = 562, y = y, w = 200, h = 36,
                 font = kDialogFont, flags = kHAlignRight + kVAlignCenter }
end

local score, score_value = Row("summary_score", "summary_score_label", 260)
local pieces, pieces_value = Row("summary_pieces", "summary_pieces_label", 310)
local helps, helps_value = Row("summary_helps", "summary_helps_label", 360)
local skips, skips_value = Row("summary_skiped", "summary_skiped_label", 410)

win_summary{ name = "summary_window", x = 0, y = 0, w = 1024, h = 768,
    -- A black ground, as under the credits it covers.
    Bitmap{ name = "summary_bg", x = 0, y = 0, w = 1024, h = 768, image = "misc/bar/darkener.png" },
    Bitmap{ name = "summary_panel", x = 212, y = 154, w = 600, h = 460,
            image = "windows/summary/summary_panel.png" },
    Text{ name = "summary_title", x = 212, y = 180, w = 600, h = 50, label = "summary_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    score, score_value, pieces, pieces_value, helps, helps_value, skips, skips_value,
    Text{ name = "summary_rank", x = 212, y = 470, w = 600, h = 40,
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("summary_continue", 437, 540, "summary_continue_label", { close = true }),
}()

SetFocus("summary_window")
