// The player's own files in "user:" (plain copies of saved texts and the like), named with the
// prefix "user:" + the encoded player name + "_". Deleting or renaming a player walks them.
#pragma once

#include "core/text/string.h"

// A job done on each of a player's files.
class pers_files_task {
public:
    virtual ~pers_files_task() = default;
    virtual void run(const KS50::TString& file_name) = 0;
};

// Deletes the file.
class delete_work : public pers_files_task {
public:
    void run(const KS50::TString& file_name) override;
};

// Moves the file of the old player name to the new one. The content is read whole, written
// under the new name (beside it first, then renamed into place) and read back; only then is the old
// file deleted. A file that cannot be read, a file already at the new name (another player's) or a
// copy that does not read back equal leaves the old file where it was; so does a new name that
// names the same files.
class rename_work : public pers_files_task {
public:
    rename_work(const KS50::TString& old_name, const KS50::TString& new_name)
        : old_name(old_name), new_name(new_name) {}
    void run(const KS50::TString& file_name) override;

    KS50::TString old_name;  // encoded
    KS50::TString new_name;  // encoded
};

// A player name as it may appear in a file name: a to z and 0 to 9 stay, a capital becomes
// its small letter followed by "-" ("Bob" gives "b-ob"), every other byte "%" and two small
// hex digits. So no name reaches outside "user:", none holds "_" (the prefix's end), and two
// names never meet in one file name.
KS50::TString mangle_user_name(const KS50::TString& name);

// Runs the task on every file directly in "user:" whose name starts with the prefix: the given
// text itself when it holds "user:", else "user:" + the text + "_", in small letters.
void for_each_user_file(const KS50::TString& name_or_prefix, pers_files_task& task);

// Every file of the player (name as the player typed it).
void delete_user_files(const KS50::TString& name);
void rename_user_files(const KS50::TString& old_name, const KS50::TString& new_name);
