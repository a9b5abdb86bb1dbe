-- Game settings read once at start-up, before the player's profile is applied and before the
-- first window opens.

-- 1: the developer tools also write every log line to "user:debug_output.txt".
debug_file_output = 0
