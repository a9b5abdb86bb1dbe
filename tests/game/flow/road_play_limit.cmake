# Read by ctest after the game's discovered tests (CMakeLists.txt): the whole road's play test
# waits by the clock as long as a busy machine needs; its own limit is the program's processor
# time.
set_tests_properties("RoadPlay.TheWholeDemoIsPlayedFromTheFirstStartToTheCreditsAndQuit"
                     PROPERTIES TIMEOUT 1800)
