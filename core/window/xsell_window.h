// TXSellWindow: the cross-sell page. Its description names its children by convention (texts
// "descrip1".."descrip8", buttons "xsellbutton1".."xsellbutton8", optional texts "centertext1"
// and "centertext2", optional images "sitelogo", "larkhollowlogo" and "gamesite"); the page's
// script calls `SetupXSell()` once they exist, which fills them from an XML document
// ("xsell/xsell.xml" unless the description's "config" says otherwise), and the buttons call
// `LaunchGameLink(n)` to open a game's web page (1 to 7) or the site's (0).
#pragma once

#include <array>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"
#include "core/window/window.h"

struct lua_State;

namespace KS50 {

class TXSellWindow : public TWindow, public TLuaBindable {
public:
    static constexpr int kGameLinkCount = 7;
    // The page has this many description texts and buttons.
    static constexpr int kGameSlotCount = 8;

    static void* Create();
    static TWindowClassId ClassId() { return &TXSellWindow::Create; }

    // Binds "SetupXSell" and "LaunchGameLink" in the window script to this window, so they
    // always name the newest page.
    TXSellWindow();
    // Clears the two globals while they still name this window.
    ~TXSellWindow() override;

    const char* GetClassName() const override { return "TXSellWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // Reads "config" (the document's name) and "autoexpand".
    void Init(TWindowStyle& style) override;

    // Fills the page from the document, hides the slots it does not use, and moves the buttons
    // and logos so that the positions the description gave become their centres.
    void SetupXSell();
    // Opens link n (0 the site, 1..7 a game) in the browser; http and https links only.
    void LaunchGameLink(int number);

    const TString& GetGameLink(int number) const { return gameLinks_[number - 1]; }
    const TString& GetSiteLink() const { return siteLink_; }
    const TString& GetConfigFile() const { return configFile_; }
    bool GetAutoExpand() const { return autoExpand_; }

private:
    // Binds the page's two script functions, in a protected call (the window's light userdata
    // at 1).
    static int BindToLua(lua_State* state);
    // Takes them off the globals where they are still this page's, likewise.
    static int UnbindGlobals(lua_State* state);
    static int SetupXSellFromLua(lua_State* state);
    static int LaunchGameLinkFromLua(lua_State* state);
    bool SetChildText(const TString& name, const TString& text);
    void HideChild(const TString& name);
    void CentreOnPosition(TWindow* window) const;

    std::array<TString, kGameLinkCount> gameLinks_;
    TString siteLink_;
    TString configFile_;
    bool autoExpand_ = false;
};

}  // namespace KS50
