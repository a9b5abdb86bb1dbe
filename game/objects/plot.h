// A conversation as a graph: lines ("nodes") spoken by one of two interlocutors, each leading
// to the next line or offering the player answers that lead on. The graph comes from a
// conversation file, a Lua script that sets the globals `plot` (node name -> node table) and
// `plot_head` (the first node). The graph only knows where the conversation stands and runs
// the nodes' Lua hooks; showing it and keeping its progress is the speaker object's job.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/text/string.h"

namespace KS50 {
class TLuaFunction;
class TLuaObjectWrapper;
class TLuaTable;
class TScript;
}  // namespace KS50

class plot;

// The keys and values of a table, in the order of the table walk. The walk ends before any
// entry is read: reading may run a metamethod, and a table changed while `next` walks it may
// make the walk raise outside any protected call.
using lua_table_entry =
    std::pair<std::unique_ptr<KS50::TLuaObjectWrapper>, std::unique_ptr<KS50::TLuaObjectWrapper>>;
std::vector<lua_table_entry> lua_table_entries(const KS50::TLuaTable& table);

// One choice of the player, copied into its node.
struct plot_answer {
    KS50::TString key;
    // String-table id of the answer's text.
    KS50::TString string;
    bool enabled = false;
    // Enabled at load and never spent by a choice.
    bool always_enabled = false;
    // Empty: choosing the answer ends the conversation.
    KS50::TString next_node;
};

class plot_node {
public:
    plot_node();
    ~plot_node();
    plot_node(const plot_node&) = delete;
    plot_node& operator=(const plot_node&) = delete;

    void add_answer(const KS50::TString& key, const KS50::TString& string, bool enabled,
                    bool always_enabled, const KS50::TString& next_node);
    bool has_answers() const { return !answers.empty(); }

    ::plot* plot = nullptr;
    KS50::TString name;
    // Saved with the game; navigation never reads it.
    bool enabled = false;
    // 1 is interlocutor 1; every other value interlocutor 2.
    int speaker = 0;
    KS50::TString string;
    std::unique_ptr<KS50::TLuaFunction> action;
    std::unique_ptr<KS50::TLuaFunction> post_action;
    // Followed when the node has no answers; empty ends the conversation.
    KS50::TString next_node;
    bool only_once = false;
    // In the order the file's table walk gave them.
    std::vector<plot_answer> answers;
};

class plot {
public:
    // The globals a conversation file sets.
    static constexpr const char* kNodesGlobal = "plot";
    static constexpr const char* kHeadGlobal = "plot_head";

    plot();
    ~plot();
    plot(const plot&) = delete;
    plot& operator=(const plot&) = delete;

    // Drops what the plot held, runs the file and builds the graph from its globals; false,
    // with the plot left empty, when the file does not run. Both globals are cleared first,
    // so a file that sets none never inherits those of the file run before it.
    bool load(KS50::TScript& script, const KS50::TString& file_name);
    // Empties the graph.
    void clear();

    plot_node* add_node(const KS50::TString& name, bool enabled, int speaker,
                        const KS50::TString& string, std::unique_ptr<KS50::TLuaFunction> action,
                        std::unique_ptr<KS50::TLuaFunction> post_action,
                        const KS50::TString& next_node, bool only_once);
    plot_node* find(const KS50::TString& name) const;

    // A name that names no node changes nothing in any of these three.
    void set_current(const KS50::TString& name);
    void set_previous(const KS50::TString& name);
    // The current node becomes the previous one (spending it when it is only_once), the
    // named node the current one, and its action runs.
    void go_to(const KS50::TString& name);

    // The player goes on from a line without answers: the line's post_action runs; false when
    // the conversation ends here. True without a current node, on a node with answers (which
    // stays current) and when the next node does not exist (the conversation stays put).
    bool advance();
    // The player picks answer `index`. A choice that cannot be made (no current node, no such
    // answer, a spent answer) changes nothing and returns true. Otherwise the answer is spent
    // unless always_enabled, the post_action runs, and false tells that the conversation ends.
    bool choose(int index);

    void run_action();
    void run_post_action();

    // What is spent (disabled nodes and answers), written into a table as the level table keeps
    // it: node name -> "" for the node itself, or the key of its one spent answer, or a list
    // of such markers when one node has several.
    void spent_write(KS50::TLuaTable& progress) const;
    // Spends again what such a table names, in either form; entries that name no node or hold
    // anything but texts are passed over.
    void spent_restore(const KS50::TLuaTable& progress);

    // Every accessor answers its empty value without a current (or previous) node.
    KS50::TString current_name() const;
    KS50::TString previous_name() const;
    KS50::TString current_string() const;
    KS50::TString previous_string() const;
    int current_speaker() const;
    int answer_count() const;
    KS50::TString answer_string(int index) const;
    bool answer_enabled(int index) const;

    KS50::TString head;
    plot_node* current = nullptr;
    plot_node* previous = nullptr;
    // In load order.
    std::vector<std::unique_ptr<plot_node>> nodes;
    std::map<KS50::TString, plot_node*> by_name;

private:
    const plot_answer* answer_at(int index) const;
};
