-- The question before the program ends, on the resizable frame: Yes runs the quit
-- confirmation (which pops this dialog, saves a running game and ends the program), No closes
-- the question. Opened in the modal window "quit_verify" by the main menu's Quit.

ReadFile("windows/dialogs/dialogs.lua")
ReadFile("windows/frame/frame.lua")

-- Dark ink on the frame's light paper.
local kInk = { 0.2, 0.14, 0.08 }

win_requester{ name = "quit_verify_window", x = 292, y = 274, w = 440, h = 220,
    FramedPanel("quit_verify_frame", 0, 0, 440, 220),
    Text{ name = "requester_title", x = 0, y = 16, w = 440, h = 36, label = "quit_verify_title",
          font = { "fonts/default.mvec", 26, kInk }, flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "requester_body", x = 40, y = 56, w = 360, h = 90, label = "quit_verify_body",
          font = { "fonts/default.mvec", 20, kInk }, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("quit_verify_yes", 50, 160, "quit_verify_yes_label",
        { command = function() quit_confirmation() end }),
    DialogButton("quit_verify_no", 240, 160, "quit_verify_no_label",
        { command = function() PopModal("quit_verify") end }),
}()
