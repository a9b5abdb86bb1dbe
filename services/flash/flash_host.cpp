/*
 * Plays a Flash movie in an area of the game through a control made by the factory that was set
 * or, without one, by port::flash. Start hides the cursor, makes the control, checks its version
 * and loads the movie; Stop takes this back, and the destructor calls it. The callbacks into the
 * game and the factory are shared by all hosts, so they must be set before Start to have an effect
 * on it.
 */
#include "services/flash/flash_host.h"

#include <cstring>
#include <filesystem>

#include "core/settings/settings.h"
#include "core/text/string_table.h"
#include "platform/http/simple_http.h"
#include "platform/platform.h"

namespace KS50 {

namespace {

constexpr int kMinimumVersion = 4;
constexpr int kMinimumVersionWithVars = 6;
const char kUndefined[] = "undefined";

TFlashHostServices& Services() {
    static TFlashHostServices services;
    return services;
}

TFlashControlFactory& Factory() {
    static TFlashControlFactory factory;
    return factory;
}

// Each service falls back on the platform when none was given.
void ShowCursor(bool show) {
    if (Services().showCursor) {
        Services().showCursor(show);
    } else if (TPlatform* platform = TPlatform::Get()) {
        platform->ShowCursor(show);
    }
}

void SetDialogBoxMode(bool on) {
    if (Services().setDialogBoxMode) {
        Services().setDialogBoxMode(on);
    } else if (TPlatform* platform = TPlatform::Get()) {
        platform->SetDialogBoxMode(on);
    }
}

const TStringTable* StringTable() {
    if (Services().stringTable) {
        return Services().stringTable();
    }
    TPlatform* platform = TPlatform::Get();
    return platform ? platform->GetStringTable() : nullptr;
}

bool StartsWith(const TString& text, const char* prefix) {
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

// A relative name that stays inside the folder it is looked up in.
bool IsContainedName(const std::filesystem::path& name) {
    // Judged by its parts, not by where it ends: "a/../b" is refused though it stays inside, while
    // "a..b" passes.
    if (name.empty() || name.is_absolute()) {
        return false;
    }
    for (const auto& part : name) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

void SetFlashHostServices(const TFlashHostServices& services) {
    Services() = services;
}

void SetFlashControlFactory(TFlashControlFactory factory) {
    Factory() = std::move(factory);
}

bool IsFlashInstalled() {
    return Factory() != nullptr || port::flash::IsFlashInstalled();
}

// Joins name=value pairs with "&": FLASH_OK with the text Yes and flashBack with No give
// OK=Yes&flashBack=No. Only the upper-case prefix is cut off; labels with neither prefix are
// skipped.
TString BuildFlashVars(const TStringTable& table) {
    TStringTable::TEntryList entries;
    table.GetFlashStrings(entries);
    TString text;
    for (const auto& entry : entries) {
        const TString& label = entry.first;
        TString name;
        if (StartsWith(label, "FLASH_")) {
            name = label.Substring(6);
        } else if (StartsWith(label, "flash")) {
            name = label;
        } else {
            continue;
        }
        if (text.IsNotEmpty()) {
            text += "&";
        }
        // Encoded, so that an "&" or "=" in the text cannot end the pair early.
        text += name + "=" + UrlEncode(table.GetString(label));
    }
    return text;
}

TString FindMoviePath(const TString& movieName) {
    // Movie names come from window scripts: they may not reach outside the game's folders.
    const std::filesystem::path name(movieName.CStr());
    if (!IsContainedName(name)) {
        return TString();
    }
    std::error_code error;
    // The copy under assets wins over one found from the working directory.
    for (const std::filesystem::path& candidate : {std::filesystem::path("assets") / name, name}) {
        const std::filesystem::path full = std::filesystem::absolute(candidate, error);
        if (!error && std::filesystem::is_regular_file(full, error)) {
            return TString(full.c_str());
        }
    }
    return TString();
}

TFlashHost::TFlashHost(const TString& movieName) : movieName_(movieName) {
    if (Services().isCursorVisible) {
        savedCursor_ = Services().isCursorVisible();
    }
}

TFlashHost::~TFlashHost() {
    Stop();
}

bool TFlashHost::LoadMovie(bool loop, bool flashVars) {
    const TString path = FindMoviePath(movieName_);
    if (path.IsEmpty()) {
        return false;
    }
    // Set ahead of PutMovie, so that the variables are there when the movie loads; without a
    // string table they are empty and the movie still loads.
    if (flashVars) {
        const TStringTable* table = StringTable();
        const TString vars = table ? BuildFlashVars(*table) : TString();
        if (!control_->PutFlashVars(vars.CStr())) {
            return false;
        }
    }
    return control_->PutLoop(loop) && control_->PutMovie(path.CStr());
}

bool TFlashHost::Start(bool loop, bool flashVars, bool interactive) {
    const TFlashHostServices& services = Services();
    if (!IsFlashInstalled()) {
        return false;
    }
    if (interactive && services.releaseMouseCapture) {
        services.releaseMouseCapture();
    }
    if (TSettings::Get("dxbroken", "").ToInt() != 0) {
        return false;
    }
    if (services.isCursorVisible) {
        // Read before the cursor is hidden below; afterwards it would be saved as hidden, and Stop
        // would leave it so.
        savedCursor_ = services.isCursorVisible();
    }
    ShowCursor(false);
    area_ = services.gameArea ? services.gameArea() : port::flash::MovieArea();

    // The setting can raise the minimum but not lower it: with variables, 5 leaves 6 and 8 gives
    // 8.
    int minimum = flashVars ? kMinimumVersionWithVars : kMinimumVersion;
    const TString configured = TSettings::Get("flashmajorversion", "");
    if (configured.IsNotEmpty() && configured.ToInt() > minimum) {
        minimum = configured.ToInt();
    }

    control_ = Factory() ? Factory()(area_, interactive)
                         : port::flash::CreateFlashControl(area_, interactive);
    int version = 0;
    // The major version sits in bits 16 to 23, so 0x00090000 counts as 9. The order of the tests
    // keeps a missing or too old control from being asked to load.
    bool ok = control_ != nullptr && control_->GetVersion(&version) &&
              ((version >> 16) & 0xFF) >= minimum && LoadMovie(loop, flashVars);
    interactive_ = false;
    if (ok) {
        SetDialogBoxMode(true);
        if (interactive) {
            interactive_ = true;
            if (services.ignoreMouseButtons) {
                services.ignoreMouseButtons(true);
            }
        }
    } else {
        // Dialog box mode and the mouse buttons are still untouched here, so only the control and
        // the cursor are put back.
        control_.reset();
        ShowCursor(savedCursor_);
    }
    // Asked again because the setting may have changed while the control was starting; by now
    // everything is set up, so it takes the full Stop.
    if (ok && TSettings::Get("dxbroken", "").ToInt() != 0) {
        Stop();
        ok = false;
    }
    return ok;
}

bool TFlashHost::IsPlaying() {
    bool playing = false;
    return control_ && control_->GetPlaying(&playing) && playing;
}

void TFlashHost::SetVariable(const TString& name, const TString& value) {
    if (control_) {
        control_->SetVariable(name.CStr(), value.CStr());
    }
}

TString TFlashHost::GetVariable(const TString& name, const TString& defaultValue) {
    std::string value;
    // The text "undefined" counts as no value, even where the movie set it itself.
    if (!control_ || !control_->GetVariable(name.CStr(), &value) || value == kUndefined) {
        return defaultValue;
    }
    return TString(value.c_str(), int(value.size()));
}

void TFlashHost::Stop() {
    const TFlashHostServices& services = Services();
    // A second Stop, or one after a failed Start, changes nothing, so the destructor can call it
    // in either case.
    if (!control_) {
        return;
    }
    SetDialogBoxMode(false);
    // Destroyed before the repaint, so that the game draws once the control is gone.
    control_.reset();
    if (services.repaintGame) {
        services.repaintGame();
    }
    if (interactive_ && services.ignoreMouseButtons) {
        services.ignoreMouseButtons(false);
    }
    interactive_ = false;
    ShowCursor(savedCursor_);
}

}  // namespace KS50
