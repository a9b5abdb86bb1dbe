// One folder's entries by name, files only or files and folders, never "." or "..".
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {

class TDirectoryIterator {
public:
    explicit TDirectoryIterator(const TString& folder);
    ~TDirectoryIterator();
    TDirectoryIterator(const TDirectoryIterator&) = delete;
    TDirectoryIterator& operator=(const TDirectoryIterator&) = delete;

    // Starts over on another folder, written with or without a final separator. The empty text,
    // or a folder that cannot be listed, gives an empty listing.
    void Reset(const TString& folder);

    // The next entry's name (no folder part). With `isFolder` null only files are listed;
    // otherwise folders too, with `isFolder` telling which. False when the listing is over.
    bool Next(TString& name, bool* isFolder = nullptr);

private:
    struct TSearch;
    // Always holds the entry the next call returns, so the end is known one call early and the
    // folder is let go as soon as its last entry has been read.
    std::unique_ptr<TSearch> search_;
};

}  // namespace KS50
