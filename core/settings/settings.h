#pragma once

#include <map>

#include "core/text/string.h"

namespace KS50 {

// The process-wide store of configuration text: one map from key to value, filled from
// "::assets/settings.xml", the game's entry, the command line and every subsystem that publishes
// a value for the others. Keys are compared exactly. No lock: it is written on the main thread.
class TSettings {
public:
    // Told of every write once the application object has attached its platform record, so that a
    // few keys take effect at run time. The core cannot see the platform layer, so the platform
    // record installs itself here (and removes itself with null).
    using TChangeListener = void (*)(const TString& key, const TString& value);
    // The platform's step that publishes the program paths (`exepath`, `programdir`,
    // `startupdir`) before the settings file is read.
    using TPathStep = void (*)();

    // The stored value of `key`, or a copy of `defaultValue` when the key is absent.
    static TString Get(const TString& key, const TString& defaultValue);
    // Stores the value, re-evaluates the developer switch for the keys it depends on, then tells
    // the change listener.
    static void Set(const TString& key, const TString& value);
    // Empties the store (at shutdown); the listener and path step stay.
    static void Clear();
    // Counts the writes: a reader that keeps a value it parsed reads it again only once this
    // has moved.
    static unsigned Version();

    static void SetChangeListener(TChangeListener listener);
    static void SetPathStep(TPathStep step);

private:
    friend void UpdateCheatMode();
    static std::map<TString, TString>& Store();
};

// Fills the store from "::assets/settings.xml"; called once by the game's entry before the
// framework starts. A missing or malformed file is silent; the result says whether it was read.
bool LoadSettingsFile();
// Applies a settings document held in memory: each child element of the root becomes a key.
// False (and nothing stored) when the text does not parse.
bool LoadSettingsText(const TString& xml);
// Re-evaluates the developer switch `cheatmode` from `cheatcode`, `encryptionkey` and
// `computerid`.
void UpdateCheatMode();

}  // namespace KS50
