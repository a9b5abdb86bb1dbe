// The cross-sell page's XML document: the bytes are the document a page with every child it
// knows is filled from; then each link number is launched. No platform object is installed,
// so nothing is opened.
#include <cstdint>
#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/window/xsell_window.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

// Every window of the page takes texts, so the link markup is always built.
bool TakeText(TWindow* /*window*/, const TString& /*text*/) {
    return true;
}

std::string PageDescription() {
    std::string text = "XSellWindow{ name = 'page', w = 900, h = 600, config = 'fuzz.xml', ";
    for (int n = 1; n <= 8; ++n) {
        text += "Window{ name = 'descrip" + std::to_string(n) + "' }, ";
        text += "Window{ name = 'xsellbutton" + std::to_string(n) +
                "', x = " + std::to_string(100 * n) + ", y = 50, w = 40, h = 20 }, ";
    }
    return text +
           "Window{ name = 'centertext1' }, Window{ name = 'centertext2' }, "
           "Window{ name = 'sitelogo', x = 400, y = 500, w = 60, h = 30 }, "
           "Window{ name = 'larkhollowlogo', x = 300, y = 500, w = 61, h = 31 }, "
           "Window{ name = 'gamesite', x = 500, y = 500, w = 60, h = 30 } }()";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string description = PageDescription();
    TXSellWindow::SetTextWriter(&TakeText);
    RegisterMemoryFile("fuzz.xml", data, size);
    {
        test::TScriptedScreen dialogs;
        TWindowScript* script = dialogs.script;
        script->DoLuaString(description.c_str());
        script->DoLuaString("SetupXSell(); for n = -1, 9 do LaunchGameLink(n) end; SetupXSell()");
    }
    RegisterMemoryFile("fuzz.xml", nullptr, 0);
    return 0;
}
