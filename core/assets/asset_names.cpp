/*
 * Takes request names apart and puts them together again as plain text. The editing functions
 * parse the options into a set, change it and append the joined set to the stripped name, so
 * options come out in set order, whatever order they came in.
 */
#include "core/assets/asset_names.h"

#include <cstring>

namespace KS50 {

namespace {

const char* FindOptionStart(const char* text) {
    return std::strchr(text, '?');
}

}  // namespace

TString StripAssetOptions(const TString& name) {
    const char* text = name.CStr();
    const char* question = FindOptionStart(text);
    if (question == nullptr) {
        return name;
    }
    return TString(text, static_cast<int>(question - text));
}

void ParseAssetOptions(const TString& name, TAssetOptionSet& options) {
    const char* question = FindOptionStart(name.CStr());
    if (question == nullptr) {
        return;
    }
    const char* piece = question + 1;
    while (*piece != 0) {
        const char* end = piece;
        while (*end != 0 && *end != ',' && *end != '?') {
            ++end;
        }
        options.insert(TString(piece, static_cast<int>(end - piece)));
        // Stepping past the terminator would read beyond the text.
        if (*end == 0) {
            break;
        }
        piece = end + 1;
    }
}

TString JoinAssetOptions(const TAssetOptionSet& options) {
    TString joined;
    for (const TString& option : options) {
        // An empty first option still leaves "?" here, so the next one gets ",": the options ""
        // and "x" give "?,x".
        joined += joined.IsEmpty() ? "?" : ",";
        joined += option;
    }
    return joined;
}

TString MergeAssetOptions(const TString& name, const TString& extraOptions) {
    TAssetOptionSet options;
    ParseAssetOptions(name, options);
    // Parsing skips everything before the first "?", so a bare list would add nothing without this
    // prefix.
    ParseAssetOptions(TString("?") + extraOptions, options);
    return StripAssetOptions(name) + JoinAssetOptions(options);
}

TString RemoveAssetOptions(const TString& name, const TString& extraOptions) {
    TAssetOptionSet options;
    ParseAssetOptions(name, options);
    TAssetOptionSet removed;
    ParseAssetOptions(TString("?") + extraOptions, removed);
    // Options the name lacks are ignored; taking "x" from "a?x" leaves "a", without the "?".
    for (const TString& option : removed) {
        options.erase(option);
    }
    return StripAssetOptions(name) + JoinAssetOptions(options);
}

bool HasAssetOption(const TString& name, const TString& option) {
    TAssetOptionSet options;
    ParseAssetOptions(name, options);
    return options.count(option) != 0;
}

}  // namespace KS50
