-- The talk with the parlour's host, the conversation file of the speaker "parlour_host".
--
-- `plot` holds the lines by name; `plot_head` names the first. A line is spoken by
-- interlocutor 1 (the guest, the player) or 2 (the host); `string` is its label in strings.xml.
-- A line without answers goes on to `next_node` after its time or at a click; a line with
-- answers shows the line before it over the host and lets the player pick one. An empty or
-- missing `next_node` ends the talk. `action` runs when a line is reached, `post_action` when it
-- is left; `only_once` marks a line as spent once it has been left (the mark is saved).
-- Answers are offered only when `enabled` or `always_enabled`; a chosen answer is spent unless
-- it is `always_enabled`.
plot_head = "greeting"

plot = {
    greeting = {
        speaker = 2, string = "parlour_greeting", enabled = true, only_once = true,
        next_node = "offer",
        action = function()
            if lv then
                lv.parlour_met = true
            end
        end,
    },
    offer = { speaker = 2, string = "parlour_offer", enabled = true, next_node = "question" },
    question = {
        speaker = 1, string = "parlour_question", enabled = true,
        answers = {
            tea = { string = "parlour_ans_tea", enabled = true, next_node = "tea" },
            clock = { string = "parlour_ans_clock", enabled = true, next_node = "clock" },
            bye = { string = "parlour_ans_bye", always_enabled = true, next_node = "farewell" },
        },
    },
    tea = {
        speaker = 2, string = "parlour_tea", enabled = true, next_node = "question",
        post_action = function()
            if lv then
                lv.parlour_tea = true
            end
        end,
    },
    clock = {
        speaker = 2, string = "parlour_clock", enabled = true, next_node = "question",
        post_action = function()
            if lv then
                lv.parlour_clock = true
            end
        end,
    },
    farewell = { speaker = 2, string = "parlour_farewell", enabled = true },
}
