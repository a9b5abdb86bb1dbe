// The players' records as an edited or damaged preferences database may hold them: counts at
// the ends of the number range, read and written back by the game's own progress keys.
#include <gtest/gtest.h>

#include <climits>

#include "game/flow/game_profiles.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;

struct session_clock : profile_score_hook {
    void set_player(const TString&) override {}
    unsigned play_clock_ms() override { return ms; }
    unsigned ms = 0;
};

// The session's seconds join a stored play time at the top of the range: it stays there.
TEST(PlayerRecords, PlayTimeNearTheTopOfTheRangeStaysThere) {
    test_flow::profile_world world;
    world.players->add_user("Ann");
    session_clock clock;
    world.players->set_score_hook(&clock);
    const struct {
        const char* stored;
        unsigned ms;
        int played;
    } cases[] = {
        {"2147483647", 7200 * 1000, INT_MAX}, {"2147480000", 7200 * 1000, INT_MAX},
        {"99999999999", 1000, INT_MAX},  // read as the top of the range
        {"-2147483648", 1000, INT_MIN + 1},   {"100", 4294967295u, 100 + 4294967},
    };
    for (const auto& c : cases) {
        profiles::set_user_str("time_played", c.stored);
        clock.ms = c.ms;
        world.players->add_time_played();
        EXPECT_EQ(profiles::get_user_int("time_played", 0), c.played) << c.stored;
    }
}

}  // namespace
