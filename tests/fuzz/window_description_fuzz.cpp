// Window descriptions: the bytes choose description tables over the attribute vocabulary with
// hostile values (huge, negative and non-finite numbers, numeric and other texts, tables,
// functions, metatables that raise, style chains that come back on themselves, descriptions
// that are no tables, unknown types) and run them in a window script over a screen, so the
// style reader, the layout and creation from descriptions see every shape. The Lua is built
// here from a closed vocabulary, so nothing loops.
#include <cstdint>
#include <memory>
#include <string>

#include "tests/core/window/scripted_screen.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

const char* const kKeys[] = {"x",     "y",      "w",    "h",      "name",       "typename", "fit",
                             "align", "parent", "font", "config", "autoexpand", "color"};
const char* const kValues[] = {
    "0",
    "-1",
    "7",
    "40000",
    "80000",
    "80123",
    "119999",
    "120000",
    "160000",
    "160100",
    "-160000",
    "2147483647",
    "-2147483648",
    "2147483648",
    "1e300",
    "-1e300",
    "0/0",
    "1/0",
    "-1/0",
    "'12'",
    "' 0x10 '",
    "'abc'",
    "''",
    "true",
    "false",
    "{}",
    "{1, 2, 3, 4}",
    "{'a', {}, 1}",
    "function() end",
    "setmetatable({}, { __index = function() error('raised') end })",
    "setmetatable({}, { __index = { x = 5, w = 160000, name = 'inherited' } })",
    "(function() local t = { h = 3 } t.parent = t return t end)()",
    "{ parent = { parent = { w = 50, fit = 1 } } }",
};
const char* const kTypes[] = {"Window", "Button", "XSellWindow", "Nope"};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

class TBuilder {
public:
    TBuilder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string Value() { return kValues[Next() % Count(kValues)]; }

    // A table of attributes and, below the depth limit, child descriptions.
    std::string Description(int depth) {
        std::string text = "{ ";
        const int attributes = Next() % 6;
        for (int i = 0; i < attributes; ++i) {
            text += std::string(kKeys[Next() % Count(kKeys)]) + " = " + Value() + ", ";
        }
        const int children = depth < 3 ? Next() % 4 : 0;
        for (int i = 0; i < children; ++i) {
            text += Child(depth + 1) + ", ";
        }
        if (Next() % 8 == 0) {
            text += Value() + ", ";  // an entry that is no child creator
        }
        return text + "}";
    }
    std::string Child(int depth) {
        const uint8_t b = Next();
        if (b % 16 == 0) {
            return std::string(kTypes[Next() % Count(kTypes)]) + "(" + Value() + ")";
        }
        if (b % 16 == 1) {
            return "Group" + Description(depth);
        }
        return std::string(kTypes[b % Count(kTypes)]) + Description(depth);
    }
    std::string Statement() {
        switch (Next() % 6) {
            case 0:
                return "SetDefaultStyle(" + Description(2) + ")";
            case 1:
                return "gCurrentDefaultStyle = " + Value();
            case 2:
                return "DoWindow(" + Value() + ")";
            case 3:
                return "PopWindow(); SetupXSell(); LaunchGameLink(" + std::to_string(Next() % 10) +
                       ")";
            default:
                return Child(0) + "()";
        }
    }
    bool More() const { return at_ < size_; }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBuilder builder(data, size);
    test::TScriptedScreen dialogs;
    TWindowScript* script = dialogs.script;
    for (int statement = 0; statement < 8 && builder.More(); ++statement) {
        script->DoLuaString(builder.Statement().c_str());
    }
    dialogs.manager.Update();
    return 0;
}
