-- The hint button's tasks, in the order the player meets them. A scene marks one done with
-- hint_done("<task>"); the button then hints at the first task not done, through the string
-- "t_<task>".
tasks = {
    "explore_house",
    "solve_glyphex",
    "light_lamp",
    "open_cellar",
}
