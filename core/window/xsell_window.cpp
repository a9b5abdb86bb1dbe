#include "core/window/xsell_window.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <strings.h>

#include "core/debug/log.h"
#include "core/script/lua_bind.h"
#include "core/script/script_limits.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"
#include "core/window/platform_services.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr const char* kDefaultConfig = "xsell/xsell.xml";
constexpr const char* kSetupGlobal = "SetupXSell";
constexpr const char* kLaunchGlobal = "LaunchGameLink";
// Link colours are six hex digits; anything else gets the page's blue.
constexpr const char* kDefaultLinkColour = "003cff";
constexpr int kLinkColourLength = 6;
// Re-centred after the buttons, when the page has them.
const char* const kLogos[] = {"sitelogo", "larkhollowlogo", "gamesite"};

// Attributes missing from the document read as the empty text.
TString AttributeOf(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value != nullptr ? TString(value) : TString();
}

bool StartsWithNoCase(const TString& text, const char* prefix) {
    return strncasecmp(text.CStr(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

lua_State* ScriptState() {
    TWindowManager* manager = TWindowManager::Get();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    return script != nullptr ? script->RunningState() : nullptr;
}

}  // namespace

void* TXSellWindow::Create() {
    return new TXSellWindow();
}

TXSellWindow::TXSellWindow() : configFile_(kDefaultConfig) {
    lua_State* state = ScriptState();
    if (state == nullptr) {
        return;
    }
    // Protected: the page is half made, by native code holding texts, and a refusal of memory
    // would raise past them. Refused, the page has no script functions.
    TScriptLimits::MarkScriptCall();
    if (lua_cpcall(state, &TXSellWindow::BindToLua, this) != 0) {
        Log(Format("Cross-sell page: its script functions could not be made: %s",
                   lua_isstring(state, -1) ? lua_tostring(state, -1) : "an error"));
        lua_pop(state, 1);
    }
}

int TXSellWindow::BindToLua(lua_State* state) {
    auto* self = static_cast<TXSellWindow*>(lua_touserdata(state, 1));
    // Raw: a script's guard on its globals must not raise while the page is half made.
    lua_pushstring(state, kSetupGlobal);
    PushBoundFunction(state, self, &TXSellWindow::SetupXSellFromLua);
    lua_rawset(state, LUA_GLOBALSINDEX);
    lua_pushstring(state, kLaunchGlobal);
    PushBoundFunction(state, self, &TXSellWindow::LaunchGameLinkFromLua);
    lua_rawset(state, LUA_GLOBALSINDEX);
    return 0;
}

TXSellWindow::~TXSellWindow() {
    // Copies a script kept of the two functions raise from here on.
    UnbindFromLua();
    lua_State* state = ScriptState();
    if (state == nullptr) {
        return;
    }
    // Protected, as the names' strings may have to be made again. Refused, the globals stay,
    // and raise when called like any copy.
    TScriptLimits::MarkScriptCall();
    if (lua_cpcall(state, &TXSellWindow::UnbindGlobals, this) != 0) {
        lua_pop(state, 1);
    }
}

int TXSellWindow::UnbindGlobals(lua_State* state) {
    const auto* self = static_cast<const TXSellWindow*>(lua_touserdata(state, 1));
    // A newer page has bound them to itself meanwhile: those stay.
    for (const char* name : {kSetupGlobal, kLaunchGlobal}) {
        lua_pushstring(state, name);
        lua_rawget(state, LUA_GLOBALSINDEX);
        const bool ours = lua_bind::IsBoundTo(state, -1, self);
        lua_pop(state, 1);
        if (ours) {
            lua_pushstring(state, name);
            lua_pushnil(state);
            lua_rawset(state, LUA_GLOBALSINDEX);
        }
    }
    return 0;
}

int TXSellWindow::SetupXSellFromLua(lua_State* state) {
    lua_bind::BoundObject<TXSellWindow>(state)->SetupXSell();
    return 0;
}

int TXSellWindow::LaunchGameLinkFromLua(lua_State* state) {
    lua_bind::BoundObject<TXSellWindow>(state)->LaunchGameLink(lua_get_int(state, 1));
    return 0;
}

void TXSellWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    configFile_ = style.GetString("config", kDefaultConfig);
    autoExpand_ = style.GetBool("autoexpand", false);
}

bool TXSellWindow::SetChildText(const TString& name, const TString& text) {
    TText* label = CastToText(FindChild(name, -1));
    if (label == nullptr) {
        return false;
    }
    label->SetText(text);
    return true;
}

void TXSellWindow::HideChild(const TString& name) {
    if (TWindow* window = FindChild(name, -1)) {
        window->SetFlags(window->GetFlags() & ~kWindowVisible);
    }
}

void TXSellWindow::SetupXSell() {
    TiXmlDocument document;
    const TiXmlElement* root =
        LoadXmlDocument(document, configFile_) ? document.FirstChildElement("xsell") : nullptr;
    int count = 0;
    if (root != nullptr) {
        for (const TiXmlElement* game = root->FirstChildElement("gameinfo"); game != nullptr;
             game = game->NextSiblingElement("gameinfo")) {
            ++count;
            TString text = AttributeOf(*game, "description");
            const TString linkText = AttributeOf(*game, "linktext");
            TString colour = AttributeOf(*game, "color");
            if (colour.Length() != kLinkColourLength) {
                colour = kDefaultLinkColour;
            }
            if (!linkText.IsEmpty()) {
                // The link's id names the game's button, so clicking the link presses it.
                text += Format(" <u><font color=\"%s\"><a id='xsellbutton%d'>%s</a></font></u>",
                               colour, count, linkText);
            }
            SetChildText(Format("descrip%d", count), text);
            // The page has buttons for seven games; later ones show their text only.
            if (count <= kGameLinkCount) {
                gameLinks_[count - 1] = AttributeOf(*game, "link");
            }
        }
        if (const TiXmlElement* site = root->FirstChildElement("sitelink")) {
            siteLink_ = AttributeOf(*site, "link");
        } else {
            HideChild("gamesite");
        }
        if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
            SetChildText("centertext1", AttributeOf(*centre, "text1"));
            SetChildText("centertext2", AttributeOf(*centre, "text2"));
        }
    }
    for (int slot = count + 1; slot <= kGameSlotCount; ++slot) {
        HideChild(Format("descrip%d", slot));
        HideChild(Format("xsellbutton%d", slot));
    }
    for (int button = 1; button <= kGameLinkCount; ++button) {
        CentreOnPosition(FindChild(Format("xsellbutton%d", button), -1));
    }
    for (const char* logo : kLogos) {
        CentreOnPosition(FindChild(logo, -1));
    }
}

// The description placed the window's top-left corner where its centre belongs.
void TXSellWindow::CentreOnPosition(TWindow* window) const {
    if (window == nullptr) {
        return;
    }
    TRect rect = window->GetScreenRect();
    if (autoExpand_ && window->GetParent() != nullptr) {
        TPoint topLeft{rect.left, rect.top};
        TPoint bottomRight{rect.right, rect.bottom};
        window->GetParent()->ScreenToClient(topLeft);
        window->GetParent()->ScreenToClient(bottomRight);
        rect = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    window->SetPosition(rect.left - rect.Width() / 2, rect.top - rect.Height() / 2);
}

void TXSellWindow::LaunchGameLink(int number) {
    if (number < 0 || number > kGameLinkCount) {
        return;
    }
    const TString& link = number == 0 ? siteLink_ : gameLinks_[number - 1];
    if (link.IsEmpty()) {
        return;
    }
    // The document may come from anywhere the assets do: only web pages are opened.
    if (!StartsWithNoCase(link, "http://") && !StartsWithNoCase(link, "https://")) {
        Log(Format("TXSellWindow: link %d is no web page: %s", number, link));
        return;
    }
    if (TPlatformServices* platform = TPlatformServices::Get()) {
        platform->OpenUrl(link);
    }
}

}  // namespace KS50
