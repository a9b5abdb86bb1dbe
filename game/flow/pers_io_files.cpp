/*
 * Deletes or renames the stored files of one user. Those files share a prefix made of "user:", the
 * mangled name and an underscore; for_each_user_file collects the indexed files with that prefix
 * and hands each to a task. delete_work removes the file, while rename_work copies it under the
 * new prefix, reads the copy back and only then deletes the old one.
 */
#include "game/flow/pers_io_files.h"

#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "pers";
constexpr const char* kUserFolder = "user:";

bool read_whole(const TString& name, std::string& content) {
    KS50::TFile file;
    if (!file.Open(name, KS50::kFileRead)) {
        return false;
    }
    const int size = file.GetSize();
    content.assign(size_t(size > 0 ? size : 0), '\0');
    // An empty file counts as read, with empty content; a read that returns fewer bytes than the
    // size fails.
    return size <= 0 || file.Read(&content[0], size) == size;
}

// Written beside and renamed into place: a copy cut short by a kill would stand at the new
// name, in the way of every later move of the file.
bool write_whole(const TString& name, const std::string& content) {
    return KS50::FileRewrite(name, content.data(), int(content.size()));
}

TString user_prefix(const TString& mangled) {
    TString prefix = TString(kUserFolder) + mangled + "_";
    prefix.MakeLower();
    return prefix;
}

bool starts_with(const TString& text, const TString& prefix) {
    const int length = prefix.ByteLength();
    // The length is checked first, since the string built from text takes that many bytes from it.
    return text.ByteLength() >= length &&
           std::string(text.CStr(), size_t(length)) == std::string(prefix.CStr(), size_t(length));
}

}  // namespace

void delete_work::run(const TString& file_name) {
    KS50::FileDelete(file_name);
}

void rename_work::run(const TString& file_name) {
    old_name.MakeLower();
    new_name.MakeLower();
    const TString old_prefix = user_prefix(old_name);
    const TString new_prefix = user_prefix(new_name);
    // Moving a file onto itself would write it and then delete it.
    if (old_prefix == new_prefix || !starts_with(file_name, old_prefix)) {
        return;
    }
    // Only the prefix is exchanged: user:bob_game becomes user:ann_game when bob is renamed to
    // ann.
    const TString target = new_prefix + (file_name.CStr() + old_prefix.ByteLength());
    if (KS50::FileExists(target)) {
        // It belongs to whoever had the name before: it is never written over.
        game_log(kChannel, "%s already exists: %s left where it is", target.CStr(),
                 file_name.CStr());
        return;
    }
    std::string content;
    if (!read_whole(file_name, content)) {
        game_log(kChannel, "Cannot read %s: left where it is", file_name.CStr());
        return;
    }
    std::string check;
    if (!write_whole(target, content) || !read_whole(target, check) || check != content) {
        game_log(kChannel, "Cannot write %s: %s left where it is", target.CStr(), file_name.CStr());
        return;
    }
    // The old file stays untouched up to here, so a failed copy leaves the user's data under the
    // old name.
    KS50::FileDelete(file_name);
}

// Distinct names give distinct results without relying on case: Bob becomes b-ob and bob stays
// bob. An underscore becomes %5f, so the prefix of bob, which ends in a plain underscore, does not
// match the files of bob_x.
TString mangle_user_name(const TString& name) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const char* bytes = name.CStr();
    for (int i = 0, n = name.ByteLength(); i < n; ++i) {
        // Unsigned, because where char is signed a byte of 128 or more would be negative and index
        // kHex out of range.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
            out += '-';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return TString(out.data(), int(out.size()));
}

void for_each_user_file(const TString& name_or_prefix, pers_files_task& task) {
    TString prefix = name_or_prefix;
    // A mangled name holds no colon, which is written as %3a, so text containing "user:" can be
    // taken as a complete prefix and used as it is.
    if (prefix.Find(kUserFolder) < 0) {
        prefix = user_prefix(prefix);
    }
    // The names are gathered first: the task changes the index the walk goes through.
    std::vector<TString> files;
    TString current;
    while (KS50::FindNextIndexedFile(kUserFolder, current, false)) {
        if (starts_with(current, prefix)) {
            files.push_back(current);
        }
    }
    for (const TString& file : files) {
        task.run(file);
    }
}

void delete_user_files(const TString& name) {
    delete_work work;
    for_each_user_file(mangle_user_name(name), work);
}

void rename_user_files(const TString& old_name, const TString& new_name) {
    rename_work work(mangle_user_name(old_name), mangle_user_name(new_name));
    for_each_user_file(mangle_user_name(old_name), work);
}
