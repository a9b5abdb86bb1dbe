/*
 * Lists the entries of a folder one at a time, always holding the next entry ready. Reset opens
 * the folder and loads the first entry; Next skips what the caller does not want, hands out the
 * held entry and loads the one after it.
 */
#include "core/files/directory_iterator.h"

#include <string>

#include "port/shell/directory_listing.h"

namespace KS50 {

struct TDirectoryIterator::TSearch {
    port::shell::DirectoryListing listing;
    bool hasEntry = false;
    std::string name;
    bool isFolder = false;

    // Loads the following entry; at the end the listing is closed.
    void Advance() {
        hasEntry = listing.Read(name, isFolder);
        if (!hasEntry) {
            listing.Close();
        }
    }

    bool IsDotEntry() const { return name == "." || name == ".."; }
};

TDirectoryIterator::TDirectoryIterator(const TString& folder) : search_(new TSearch) {
    Reset(folder);
}

TDirectoryIterator::~TDirectoryIterator() = default;

void TDirectoryIterator::Reset(const TString& folder) {
    search_->listing.Close();
    search_->hasEntry = false;
    if (folder.IsEmpty()) {
        return;
    }
    std::string path = folder.CStr();
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (search_->listing.Open(path)) {
        search_->Advance();
    }
}

bool TDirectoryIterator::Next(TString& name, bool* isFolder) {
    TSearch& search = *search_;
    // A null isFolder asks for files only, so folders are skipped along with the dot entries.
    while (search.hasEntry && (search.IsDotEntry() || (isFolder == nullptr && search.isFolder))) {
        search.Advance();
    }
    if (!search.hasEntry) {
        return false;
    }
    name = TString(search.name.c_str(), static_cast<int>(search.name.size()));
    if (isFolder != nullptr) {
        *isFolder = search.isFolder;
    }
    // This overwrites the held name and folder mark, so both must have been handed out before.
    search.Advance();
    return true;
}

}  // namespace KS50
