// The framework's main entry: the one function through which a game runs. It starts
// everything up, calls the game's init, runs the main loop until the program quits and tears
// everything down again.
#pragma once

#include "core/text/string.h"
#include "platform/platform_data.h"

namespace KS50 {

// What start-up needs of the services layer (game-state registry, module plug-ins, portal
// bridges), which this layer cannot see. The program's entry installs them before it calls
// FrameworkMain; an empty entry is skipped.
struct TFrameworkServices {
    // "-msn", "-zylom" or "-aol" (the "-pq=" page bridge is "-msn").
    void (*createPortalBridge)(const char* option) = nullptr;
    // Loads one module plug-in by its file name; false when it did not load.
    bool (*loadModule)(const TString& name) = nullptr;
    void (*setGameStateValue)(const char* key, const TString& value) = nullptr;
    void (*releaseGameState)() = nullptr;
};
void SetFrameworkServices(const TFrameworkServices& services);
const TFrameworkServices& FrameworkServices();

int FrameworkMain(void* instance, void* previousInstance, const char* commandLine, int showCommand,
                  TInitCallback init, TEventCallback event, TDrawCallback draw,
                  TUpdateCallback update, TShutdownCallback shutdown, bool allowMultiple);

// Loads the optional test hook "lhHarness.so" from the program's folder and lets its
// "TestHook" replace the command line.
void LoadTestHarness(const char** commandLine);
// The same with the library named (a path below the program's folder).
void LoadTestHarnessFrom(const char* library, const char** commandLine);
// Publishes `exepath`, `programdir` and `startupdir`, and makes the program folder current.
// The settings-file loader calls it before reading the settings.
void SetPathSettings();
// The path as given: this system has no short path names.
TString GetShortPath(const TString& longPath);
bool IsPortalHostedMode();
bool CallInitCallback(const char* commandLine, TInitCallback init);

// A start-up problem found before the log file exists (a bad "-wnd=", a folder that cannot be
// entered): one line on standard error at once, so a player who starts the program from a
// terminal sees why it ended, and into the log when the log opens.
void ReportStartupProblem(const TString& line);
// Writes the held start-up problems to the log, which has just opened; forgets them.
void LogStartupProblems();

// The pieces of the command line, for start-up and its tests.
// The word after "--cheat " up to the next space (empty when none).
TString ParseCheatCode(const TString& commandLine);
// Stores each key=value pair after "options=" with TSettings::Set.
void ApplyCommandLineOptions(const TString& commandLine);
// The folder after "-wd=" (quoted or up to the first space); false when there is none.
bool ParseWorkingDirectory(const TString& commandLine, TString* folder);
// Sets the user, common and desktop folders, "-wd=", and the folder settings.
void SetDataFolders(TPlatformData& record, const TString& gameName);
// Whether a name at the top of the file index is a module plug-in to try.
bool IsModuleName(const TString& name);

}  // namespace KS50
