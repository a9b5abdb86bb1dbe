-- What the dialogs share: the button looks and fonts, and helpers that make a labelled button
-- and open a dialog in a modal window of its own (closed again by PopModal with its name).

kDialogButtonLooks = { "windows/dialogs/button.png", "windows/dialogs/button_down.png",
                       "windows/dialogs/button_over.png" }
kDialogFont = { "fonts/default.mvec", 20, { 1, 1, 1 } }
kDialogTitleFont = { "fonts/default.mvec", 26, { 1, 0.95, 0.8 } }

-- A 150 x 40 button with a centred label from the string table. Extra attributes (close,
-- command) come in `more`.
function DialogButton(name, x, y, label, more)
    local t = { name = name, x = x, y = y, w = 150, h = 40, graphics = kDialogButtonLooks,
        Text{ name = "label", x = 0, y = 0, w = 150, h = 40, label = label, font = kDialogFont,
              flags = kHAlignCenter + kVAlignCenter },
    }
    for key, value in pairs(more or {}) do
        t[key] = value
    end
    return Button(t)
end

-- A dialog file opened over everything in a modal window of that name. A file that fails (or is
-- stopped for its time) closes its window again, so that no empty window is left over the
-- game to hold its input.
function OpenDialog(name, file)
    PushModal(name)
    local ok, err = pcall(ReadFile, file)
    if not ok then
        PopModal(name)
        error(err, 0)
    end
end
