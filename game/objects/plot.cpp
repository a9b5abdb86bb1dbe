/*
 * Runs a branching conversation that a Lua script describes. Loading turns the script's node table
 * into nodes with their answers and places the conversation at the head node, without running that
 * node's action. From there advance follows a node without answers and choose follows a picked
 * answer; both run the post action first and then go_to, which runs the new node's action, and
 * both return false when there is no next node to follow. The node list owns the nodes, while the
 * name index, current and previous only point into it. Spent nodes and answers can be written to a
 * Lua table and applied again after a load.
 */
#include "game/objects/plot.h"

#include <lua.hpp>

#include <utility>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/model/datatype.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "plot";

// The entries of a table whose keys are names and whose values are tables; others are
// skipped with a log line.
std::vector<std::pair<TString, std::unique_ptr<KS50::TLuaTable>>> named_tables(
    const KS50::TLuaTable& table) {
    std::vector<std::pair<TString, std::unique_ptr<KS50::TLuaTable>>> entries;
    for (auto& [name, value] : lua_table_entries(table)) {
        if (!name->IsString() || !value->IsTable()) {
            game_log(kChannel, "skipping an entry that is no named table");
            continue;
        }
        entries.emplace_back(name->ToString(), std::make_unique<KS50::TLuaTable>(*value));
    }
    return entries;
}

// Null is accepted, so a node may lack either of its hooks.
void call(KS50::TLuaFunction* function) {
    if (function != nullptr) {
        function->Call(0);
    }
}

}  // namespace

// Gathers the pairs up front, in the order Next yields them, so callers loop over a finished list
// rather than an open iteration.
std::vector<lua_table_entry> lua_table_entries(const KS50::TLuaTable& table) {
    std::vector<lua_table_entry> entries;
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = table.Next(&key)) {
        // Next takes its key handle back at the following step: the entry keeps a copy.
        entries.emplace_back(std::make_unique<KS50::TLuaTable>(*key), std::move(value));
    }
    return entries;
}

plot_node::plot_node() = default;
plot_node::~plot_node() = default;

void plot_node::add_answer(const TString& key, const TString& string, bool enabled,
                           bool always_enabled, const TString& next_node) {
    plot_answer answer;
    answer.key = key;
    answer.string = string;
    answer.enabled = enabled;
    answer.always_enabled = always_enabled;
    answer.next_node = next_node;
    answers.push_back(std::move(answer));
}

plot::plot() = default;
plot::~plot() = default;

// The plain pointers and the index go before the nodes they point to, so none of them is left
// dangling.
void plot::clear() {
    current = nullptr;
    previous = nullptr;
    by_name.clear();
    nodes.clear();
    head = TString();
}

// The old conversation is dropped first, so a failed load leaves an empty one. True means only
// that the file ran: without a node table, or with an unknown head, current is null.
bool plot::load(KS50::TScript& script, const TString& file_name) {
    clear();
    lua_State* state = script.GetState();
    // Both globals are reset because the script state outlives a conversation: a file that sets
    // only one of them would otherwise pick up the other from the file before it.
    for (const char* global : {kNodesGlobal, kHeadGlobal}) {
        lua_pushnil(state);
        KS50::SetGlobalRaw(state, global);
    }
    if (file_name.IsEmpty() || !script.DoFile(file_name)) {
        game_log(kChannel, "conversation %s did not run", file_name.CStr());
        return false;
    }
    if (std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable(kNodesGlobal)) {
        for (auto& [node_name, node] : named_tables(*table)) {
            plot_node* added =
                add_node(node_name, node->GetBool("enabled", false),
                         KS50::ScriptInt(node->GetNumber("speaker", 0), 0, "speaker"),
                         node->GetString("string", ""), node->GetFunction("action"),
                         node->GetFunction("post_action"), node->GetString("next_node", ""),
                         node->GetBool("only_once", false));
            std::unique_ptr<KS50::TLuaTable> answers = node->GetTable("answers");
            if (!answers) {
                continue;
            }
            // Answers are numbered in the order the table yields them, and that number is the
            // index choose takes.
            for (auto& [key, answer] : named_tables(*answers)) {
                const bool always = answer->GetBool("always_enabled", false);
                added->add_answer(key, answer->GetString("string", ""),
                                  always || answer->GetBool("enabled", false), always,
                                  answer->GetString("next_node", ""));
            }
        }
    }
    head = script.GetGlobalString(kHeadGlobal);
    current = find(head);
    return true;
}

plot_node* plot::add_node(const TString& name, bool enabled, int speaker, const TString& string,
                          std::unique_ptr<KS50::TLuaFunction> action,
                          std::unique_ptr<KS50::TLuaFunction> post_action, const TString& next_node,
                          bool only_once) {
    auto node = std::make_unique<plot_node>();
    node->plot = this;
    node->name = name;
    node->enabled = enabled;
    node->speaker = speaker;
    node->string = string;
    node->action = std::move(action);
    node->post_action = std::move(post_action);
    node->next_node = next_node;
    node->only_once = only_once;
    plot_node* added = node.get();
    nodes.push_back(std::move(node));
    // A repeated name makes the index point to the later node; the earlier one stays in the list
    // but can no longer be found by name.
    by_name[name] = added;
    return added;
}

plot_node* plot::find(const TString& name) const {
    auto found = by_name.find(name);
    return found != by_name.end() ? found->second : nullptr;
}

// Moves the position only: no action runs, previous stays and an only_once node is not spent. An
// unknown name changes nothing.
void plot::set_current(const TString& name) {
    if (plot_node* node = find(name)) {
        current = node;
    }
}

void plot::set_previous(const TString& name) {
    if (plot_node* node = find(name)) {
        previous = node;
    }
}

// An unknown target returns before anything changes, so the node being left is not spent either.
// The target's enabled flag is not checked here.
void plot::go_to(const TString& name) {
    plot_node* target = find(name);
    if (target == nullptr) {
        return;
    }
    previous = current;
    // An only_once node is spent on leaving it, not on entering.
    if (current != nullptr && current->only_once) {
        current->enabled = false;
    }
    // Current moves before the action runs, so a script that asks for the current node gets the
    // new one.
    current = target;
    run_action();
}

// The post action runs before current is examined, so if it moves the conversation from A to B,
// the answers and next_node of B decide what follows. True means the conversation goes on, also
// when it waits for an answer.
bool plot::advance() {
    run_post_action();
    if (current == nullptr || current->has_answers()) {
        return true;
    }
    if (current->next_node.IsEmpty()) {
        return false;
    }
    go_to(current->next_node);
    return true;
}

// A bad index or a disabled answer is ignored and returns true, as the conversation is still open.
bool plot::choose(int index) {
    if (current == nullptr || index < 0 || index >= answer_count() ||
        !current->answers[index].enabled) {
        return true;
    }
    plot_answer& answer = current->answers[index];
    // Spending comes before the post action, so the script already sees the answer as used. A
    // normal answer works once; an always enabled one can be picked again.
    if (!answer.always_enabled) {
        answer.enabled = false;
    }
    // The post action may move the conversation; the answer's target is read before it runs.
    const TString next = answer.next_node;
    run_post_action();
    if (next.IsEmpty()) {
        return false;
    }
    go_to(next);
    return true;
}

void plot::run_action() {
    if (current != nullptr) {
        call(current->action.get());
    }
}

void plot::run_post_action() {
    if (current != nullptr) {
        call(current->post_action.get());
    }
}

// Writes one entry per node that has something disabled, under the node's name. An empty marker
// stands for the node itself, any other is an answer's key. With only answer "x" spent the entry
// is the string "x"; with the node disabled too it is a list of the empty marker and "x".
void plot::spent_write(KS50::TLuaTable& progress) const {
    std::vector<TString> markers;
    for (const auto& node : nodes) {
        markers.clear();
        if (!node->enabled) {
            markers.emplace_back();
        }
        for (const plot_answer& answer : node->answers) {
            if (!answer.enabled) {
                markers.push_back(answer.key);
            }
        }
        if (markers.size() == 1) {
            progress.SetString(node->name, markers.front());
        } else if (markers.size() > 1) {
            lua_State* state = progress.GetState();
            lua_newtable(state);
            KS50::TLuaTable list(state);
            for (size_t i = 0; i < markers.size(); ++i) {
                // Lua lists count from 1, so markers[0] goes to position 1.
                list.SetStringAt(static_cast<double>(i + 1), markers[i]);
            }
            progress.SetTable(node->name, &list);
        }
    }
}

// Only switches things off, so it belongs after a load, which sets the flags from the file. Names
// that match no node are skipped.
void plot::spent_restore(const KS50::TLuaTable& progress) {
    std::vector<TString> markers;
    for (auto& [key, value] : lua_table_entries(progress)) {
        plot_node* node = key->IsString() ? find(key->ToString()) : nullptr;
        if (node == nullptr) {
            continue;
        }
        markers.clear();
        if (value->IsString()) {
            markers.push_back(value->ToString());
        } else if (value->IsTable()) {
            // A list never holds more markers than the node has answers, plus its own: the
            // count bounds the read of a table whose entries never run out.
            const KS50::TLuaTable list(*value);
            lua_State* state = list.GetState();
            // A node with 2 answers has at most 3 entries read.
            for (size_t i = 1; i <= node->answers.size() + 1 && list.PushFieldAt(i); ++i) {
                // Entries of another type are skipped, but each one is still popped to keep the
                // Lua stack level.
                if (lua_type(state, -1) == LUA_TSTRING) {
                    markers.push_back(KS50::lua_get_tstring(state, -1));
                }
                lua_pop(state, 1);
            }
        }
        for (const TString& marker : markers) {
            if (marker.IsEmpty()) {
                node->enabled = false;
                continue;
            }
            for (plot_answer& answer : node->answers) {
                if (answer.key == marker) {
                    answer.enabled = false;
                }
            }
        }
    }
}

TString plot::current_name() const {
    return current != nullptr ? current->name : TString();
}

TString plot::previous_name() const {
    return previous != nullptr ? previous->name : TString();
}

TString plot::current_string() const {
    return current != nullptr ? current->string : TString();
}

TString plot::previous_string() const {
    return previous != nullptr ? previous->string : TString();
}

// 0 is also what a node gets when its script names no speaker.
int plot::current_speaker() const {
    return current != nullptr ? current->speaker : 0;
}

int plot::answer_count() const {
    return current != nullptr ? static_cast<int>(current->answers.size()) : 0;
}

// The range check covers a missing current node as well, since answer_count is then 0. The pointer
// lasts no longer than the loaded conversation.
const plot_answer* plot::answer_at(int index) const {
    if (index < 0 || index >= answer_count()) {
        return nullptr;
    }
    return &current->answers[index];
}

TString plot::answer_string(int index) const {
    const plot_answer* answer = answer_at(index);
    return answer != nullptr ? answer->string : TString();
}

// False for an index out of range, matching choose, which ignores such an index.
bool plot::answer_enabled(int index) const {
    const plot_answer* answer = answer_at(index);
    return answer != nullptr && answer->enabled;
}
