// Where the persistence manager keeps the stored texts of a save set. The one back-end,
// `pers_io_prefs`, keeps each text as a raw value of the current player in the preferences
// database, beside the list of the keys it wrote and a flag telling whether the set holds
// anything.
//
// A save is one commit: while a save runs its texts wait in memory (reads see them), and when
// it ends they reach the database together with the key list and both flags in one
// transaction. A program killed at any moment therefore leaves the previous save or the new
// one, never a mix; a refused save is taken back whole. A text written outside a save (a
// level's table as the level is left) is committed at once; when the disk refuses it the text
// waits, read as written, and rides the next commit, whatever it stores.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/string.h"

class pers_manager;

class pers_io {
public:
    virtual ~pers_io() = default;
    // The save set's name ("game", "vars").
    virtual void set_user(const KS50::TString& set_name) = 0;
    virtual bool has_saved_data() = 0;
    virtual void write(const KS50::TString& key, const void* bytes, int length) = 0;
    // Empty when nothing is stored under the key.
    virtual KS50::TString read(const KS50::TString& key) = 0;
    // A load that restores saved progress starts.
    virtual void begin_load(pers_manager* /*manager*/) {}
    // A save starts: its writes are held until end_save.
    virtual void begin_save(pers_manager* /*manager*/) {}
    // The save ends: its writes and the flag `saved_game_key` = 1 become stored together.
    // False when the storage refused them: then none of them is kept.
    virtual bool end_save(const KS50::TString& /*saved_game_key*/) { return true; }
    // Why the last save was refused, in the storage's words (empty when it gave none).
    virtual KS50::TString last_error() const { return KS50::TString(); }
    // Forgets every stored text of the set, in a commit of its own. Refused, it is told (its Try
    // again stores the clearing), the set reads as empty all the same, and its clearing joins
    // the next commit, whatever it stores: a game given up never comes back with a later save.
    virtual void clear() {}
    // The clearing alone, into the database's open transaction, for the commit of a caller that
    // stores more with it (the end of the story).
    virtual void put_clear() {}
    // Whether the last write outside a save was refused by the disk: its text is held, read
    // back as written, and rides the next commit (the next write's, a save's, any other).
    virtual bool write_refused() const { return false; }
    // Stores the held texts now; false when the disk refuses them again.
    virtual bool store_held() { return true; }
    // The refused save's writes wait again for the next commit (the player played on): a
    // clearing that waited is among them, ahead of the save's own texts, and is not made again
    // over them.
    virtual void refused_save_kept() {}

    // False: a save's end leaves its writes in the database's open transaction, for the
    // commit of a save under way elsewhere to store them.
    bool commit_on_end = true;
};

class pers_io_prefs : public pers_io {
public:
    static constexpr const char* kSavedKeysKey = "pers_io_data_saved";
    static constexpr const char* kSavedDataKey = "saved_data";

    pers_io_prefs() = default;
    pers_io_prefs(const pers_io_prefs&) = delete;
    pers_io_prefs& operator=(const pers_io_prefs&) = delete;

    void set_user(const KS50::TString& set_name) override;
    bool has_saved_data() override;
    void write(const KS50::TString& key, const void* bytes, int length) override;
    KS50::TString read(const KS50::TString& key) override;
    void begin_save(pers_manager* manager) override;
    bool end_save(const KS50::TString& saved_game_key) override;
    KS50::TString last_error() const override { return last_error_; }
    void clear() override;
    void put_clear() override;
    bool write_refused() const override { return write_refused_; }
    bool store_held() override;
    void refused_save_kept() override;

    bool saving() const { return saving_; }

private:
    bool store_held_texts(bool again);
    std::vector<KS50::TString> saved_keys() const;
    void add_names(const std::vector<KS50::TString>& keys);
    // Every listed value and the list itself emptied, into the open transaction.
    void clear_blobs();
    void mark_saved_data();
    // The texts, their listing and the flag, into the database's open transaction.
    void put_texts(const std::map<KS50::TString, std::string>& texts,
                   const std::vector<KS50::TString>& order);
    // Commits; refused, keeps the storage's reason and lets the writes wait, read as written,
    // for the next commit (a refused save's manager takes its own back). Once stored, nothing
    // is held any more.
    bool commit_or_keep(const char* what, bool again = false);
    // A clearing refused: the set reads as empty until a commit stores it, and it is told.
    void clear_refused();
    // A notice's Try again of the clearing.
    void store_clearing();

    KS50::TString key_prefix_;
    bool has_saved_data_ = false;
    bool saving_ = false;
    // The running save's texts by key, and their keys in the order of first writes.
    std::map<KS50::TString, std::string> staged_;
    std::vector<KS50::TString> staged_order_;
    // Texts written outside a save that the disk refused, in the order of first writes.
    std::map<KS50::TString, std::string> held_;
    std::vector<KS50::TString> held_order_;
    bool write_refused_ = false;
    // A clearing the disk refused: the stored texts are of a game given up, and the next commit
    // of the set clears them before its own texts.
    bool clear_waiting_ = false;
    KS50::TString last_error_;
    // What a told refusal's Try again finds this back-end by: gone with it.
    std::shared_ptr<pers_io_prefs*> self_ = std::make_shared<pers_io_prefs*>(this);
};
