// What the window system and the scripts need of the application object. The application
// object lives in the platform layer, which the core may not see, so it implements this
// interface and installs itself while it lives; the core asks `TPlatformServices::Get` and
// copes with null (before start-up, after shutdown, and in tests that run without one).
#pragma once

#include "core/text/string.h"

namespace KS50 {

class TStringTable;
class TTaskList;

class TPlatformServices {
public:
    // The installed application object, or null.
    static TPlatformServices* Get();
    // Installs an application object (null removes it); returns the previous one.
    static TPlatformServices* Install(TPlatformServices* services);

    virtual ~TPlatformServices() = default;

    // The platform record's per-frame task list; null without a platform record.
    virtual TTaskList* GetTaskList() = 0;
    // Whether the rendering device can draw now.
    virtual bool IsDeviceReady() = 0;
    // Ends the main loop with the exit code.
    virtual void PostQuit(int exitCode) = 0;
    virtual int RandomRange(int low, int high) = 0;
    virtual float RandomFloat() = 0;
    virtual bool SetClipboardText(const TString& text) = 0;
    // The clipboard's text; empty when it holds none (and without a desktop).
    virtual TString GetClipboardText() { return TString(); }
    // The current display mode; every output may be null. Without a platform the game's own
    // 1024 x 768 windowed mode is reported, the size its layouts are made for.
    virtual void GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                                int* multisample) const {
        StandardDisplayMode(width, height, fullScreen, letterbox, multisample);
    }
    // The display's width and height as the installed platform reports them; the game's own
    // 1024 x 768 without a platform or when it reports no size.
    static void GetDisplaySize(int& width, int& height);
    // Opens a web page in the user's browser: http and https only, never through a shell.
    virtual void OpenUrl(const TString& /*url*/) {}
    // 0: mouse events carry positions. 1: moves carry the relative motion instead.
    virtual int GetMouseMode() const { return 0; }
    // The player's texts, once loaded; null before (labels then read as their keys).
    virtual const TStringTable* GetStringTable() const { return nullptr; }
    // A mark of the program's own on the frame being drawn, stamped among the marks of the
    // input script a headless run plays (the game marks the first frame it draws of a scene it
    // went to); without such a script nothing happens.
    virtual void MarkScriptFrame(const TString& /*name*/) {}

protected:
    static void StandardDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                                    int* multisample);
};

}  // namespace KS50
