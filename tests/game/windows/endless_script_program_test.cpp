// The built program on a scratch tree whose "misc/begin.lua" loops for ever: the loop is
// stopped after the setting's time limit with an error naming the file and line, and the
// program, whose windows that script was to open never come, ends by itself with code 1,
// saying on standard error which script failed and where.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first file of that name below `folder`, or an empty path.
fs::path Find(const fs::path& folder, const std::string& name) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->path().filename() == name) {
            return it->path();
        }
    }
    return fs::path();
}

TEST(Program, ABeginScriptThatLoopsForEverIsStoppedAndTheProgramEndsSayingWhere) {
    const std::string program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    port_test::TempFolder scratch;
    const fs::path root = scratch.Path();
    const fs::path data = root / "data";
    fs::create_directories(root / "assets/misc");
    std::ofstream(root / "assets/misc/begin.lua") << "local turns = 0\n"
                                                     "while true do turns = turns + 1 end\n";
    // A frame drawn would be pictured: none comes, as the program ends at the stop.
    const fs::path input = root / "input.txt";
    std::ofstream(input) << "3 capture drawn_after_the_stop\n";

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_DATA_HOME=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0 &&
            text.rfind("KS50_INPUT_SCRIPT=", 0) != 0 && text.rfind("SDL_VIDEODRIVER=", 0) != 0) {
            environment.push_back(text);
        }
    }
    for (const std::string& text :
         {"XDG_DATA_HOME=" + data.string(), std::string("ASAN_OPTIONS=detect_leaks=1"),
          std::string("SDL_VIDEODRIVER=offscreen"), std::string("SDL_AUDIODRIVER=dummy"),
          "KS50_INPUT_SCRIPT=" + input.string()}) {
        environment.push_back(text);
    }
    std::vector<char*> env;
    for (std::string& text : environment) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> words = {program, "--multiple", "-wd=" + root.string(),
                                      "options=scripttimelimit=1"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const fs::path errors = root / "stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(spawned, 0);
    // A program that spins for ever ends by its processor time, whatever the machine's load.
    const struct rlimit limit = {120, 130};
    ASSERT_EQ(prlimit(child, RLIMIT_CPU, &limit, nullptr), 0);

    int status = 0;
    if (!ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                 std::chrono::milliseconds(100))) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the program did not end after its begin script was stopped";
    }
    const std::string log = ReadAll(Find(data, "logfile.txt"));
    const std::string stopped =
        "misc/begin.lua:2: the script ran for 1 s without giving the "
        "frame back";
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << log << ReadAll(errors);
    EXPECT_EQ(WEXITSTATUS(status), 1) << log << ReadAll(errors);
    EXPECT_NE(log.find(stopped), std::string::npos) << log;
    EXPECT_NE(ReadAll(errors).find("misc/begin.lua failed: " + stopped), std::string::npos)
        << ReadAll(errors);
    EXPECT_TRUE(Find(data, "drawn_after_the_stop.png").empty());
}

}  // namespace
