// Logs a Lua table, entry by entry in Lua's order, on the channel "table_dump": nested tables
// open with "key = {" and close with "}", each level indented by one more tab; strings and
// numbers are quoted.
#pragma once

namespace KS50 {
class TLuaTable;
}

// Deeper tables are not walked: a script's table this deep is a mistake, and the log would
// drown in it.
inline constexpr int kTableDumpMaxDepth = 64;

// A table that is already open on the walk's path is logged as "<cycle>" instead of being
// walked again; at kTableDumpMaxDepth a nested table is logged as "<too deep>".
void table_dump(const KS50::TLuaTable& table, int depth);
