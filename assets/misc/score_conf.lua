-- The final score: points for each somnar piece, the challenge mode, a time bonus that shrinks
-- with every second played, bonuses for few skips and hints, and one for finishing. A score
-- above a rank's threshold reaches that medal rank.
score = {
    per_second_round = 1000,
    max_per_time = 3000,
    penalty_per_second = 1,
    per_piece = 100,
    per_challenge = 500,
    max_per_skip = 500,
    penalty_per_skip = 100,
    max_per_help = 500,
    penalty_per_help = 50,
    ranks = { 1000, 2000, 3000 },
}
