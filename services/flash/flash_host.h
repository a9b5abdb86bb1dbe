// TFlashHost: plays a Flash movie over the game area for the window script's movie functions.
// It checks the control is installed and recent enough, passes the game's "FLASH_" strings
// as FlashVars, loads the movie, reports whether it plays, sets and reads movie variables,
// and restores the game when it stops. Without a control Start fails cleanly.
#pragma once

#include <functional>
#include <memory>

#include "core/text/string.h"
#include "port/flash/flash_control.h"

namespace KS50 {

class TStringTable;

// What the host uses of the platform. Every member may be left empty: the cursor, the
// dialog-box mode and the string table are then the platform's, the other steps are skipped.
struct TFlashHostServices {
    bool (*isCursorVisible)() = nullptr;
    void (*showCursor)(bool show) = nullptr;
    void (*releaseMouseCapture)() = nullptr;
    void (*setDialogBoxMode)(bool on) = nullptr;
    // The window manager ignores (true) or takes (false) mouse buttons.
    void (*ignoreMouseButtons)(bool ignore) = nullptr;
    // The game area: letterbox offset and size.
    port::flash::MovieArea (*gameArea)() = nullptr;
    // Repaints the game over the movie's last picture.
    void (*repaintGame)() = nullptr;
    const TStringTable* (*stringTable)() = nullptr;
};
void SetFlashHostServices(const TFlashHostServices& services);

// Where controls come from: the platform's by default; tests put in a fake.
using TFlashControlFactory = std::function<std::unique_ptr<port::flash::FlashControl>(
    const port::flash::MovieArea& area, bool interactive)>;
void SetFlashControlFactory(TFlashControlFactory factory);

class TFlashHost {
public:
    explicit TFlashHost(const TString& movieName);
    ~TFlashHost();
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    bool Start(bool loop, bool flashVars, bool interactive);
    bool IsReady() const { return true; }
    bool IsPlaying();
    void SetVariable(const TString& name, const TString& value);
    TString GetVariable(const TString& name, const TString& defaultValue);
    void Stop();

private:
    bool LoadMovie(bool loop, bool flashVars);

    TString movieName_;
    std::unique_ptr<port::flash::FlashControl> control_;
    bool savedCursor_ = true;
    bool interactive_ = false;
    port::flash::MovieArea area_;
};

bool IsFlashInstalled();
// The FlashVars text: each Flash string of the table as label=value (a "FLASH_" label without
// that prefix), the value form-encoded, joined by "&".
TString BuildFlashVars(const TStringTable& table);
// The full path the movie is given to the control by: under "assets/" in the working folder,
// else the name itself there; empty when neither exists or the name would leave the folder.
TString FindMoviePath(const TString& movieName);

}  // namespace KS50
