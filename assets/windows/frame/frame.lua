-- The demo's resizable frame: a "win_resizable" of any size cut from the nine 32 x 32 pieces
-- of windows/frame/ (corners at their size, edges stretched, the centre tiled). FramedPanel
-- returns its description; `more` adds attributes (scaled = true stretches the centre instead
-- of tiling it) and children, drawn over the frame.
function FramedPanel(name, x, y, w, h, more)
    local t = { name = name, x = x, y = y, w = w, h = h, prefix = name .. "_piece",
        Bitmap{ name = name .. "_piece_tl", image = "windows/frame/frame_tl.png" },
        Bitmap{ name = name .. "_piece_t", image = "windows/frame/frame_t.png" },
        Bitmap{ name = name .. "_piece_tr", image = "windows/frame/frame_tr.png" },
        Bitmap{ name = name .. "_piece_l", image = "windows/frame/frame_l.png" },
        Bitmap{ name = name .. "_piece_c", image = "windows/frame/frame_c.png" },
        Bitmap{ name = name .. "_piece_r", image = "windows/frame/frame_r.png" },
        Bitmap{ name = name .. "_piece_bl", image = "windows/frame/frame_bl.png" },
        Bitmap{ name = name .. "_piece_b", image = "windows/frame/frame_b.png" },
        Bitmap{ name = name .. "_piece_br", image = "windows/frame/frame_br.png" },
    }
    for key, value in pairs(more or {}) do
        if type(key) == "number" then
            table.insert(t, value)
        else
            t[key] = value
        end
    end
    return win_resizable(t)
end
