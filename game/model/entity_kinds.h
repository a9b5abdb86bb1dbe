// Kind factories: maps from a kind name, as layout tables and scene scripts write it, to the
// function that makes a new entity of that kind. Tables of {name, create} pairs end with a
// pair whose name is null; registering a table fills a map, a later pair replacing an earlier
// one of the same name.
#pragma once

#include <map>
#include <memory>
#include <string>

class ent_2d;

using entity_create_fn = std::unique_ptr<ent_2d> (*)();

struct entity_kind_entry {
    const char* name;
    entity_create_fn create;
};

using entity_kind_map = std::map<std::string, entity_create_fn>;

// The kinds every entity layout knows.
extern const entity_kind_entry kEntityKinds[];

void register_kind_table(entity_kind_map& kinds, const entity_kind_entry* table);
void register_entity_kinds(entity_kind_map& kinds, const entity_kind_entry* table);
// A new entity of the named kind; null (with a log line) for a name no table registered.
std::unique_ptr<ent_2d> create_entity_by_kind(const entity_kind_map& kinds,
                                              const std::string& kind);
