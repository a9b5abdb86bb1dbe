// The records of the high-score client: local and received score tables, medals, remembered
// accounts and the service's categories.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

struct TScoreRow {
    std::int32_t rank = 0;  // 1-based; equal scores share a rank
    std::int32_t score = 0;
    TString name;
    TString gameData;
    TString version;
    bool anonymous = false;  // local rows: always true
    bool submitted = false;  // local rows: accepted by the service
    TString guid;            // 32 lower-case hexadecimal digits
};

struct TScoreTable {
    TString name;                 // the game mode, for local tables
    std::vector<TScoreRow> rows;  // best first
};

struct TMedalRecord {
    TString medalName;
    TString per;  // "game" or "type"
    TString mode;
    TString gameData;
    bool submitted = false;
};

using TMedalList = std::vector<TMedalRecord>;

struct TScoreAccount {
    TString player;
    TString name;
    TString pass;
};

struct TScoreCategory {
    TString id;
    TString name;
};

// What the installation keeps between runs, enciphered in "user:hiscore.dat".
struct THiscoreLocalData {
    std::map<TString, TScoreTable> tables;      // by game mode
    std::map<TString, TMedalList> medals;       // by profile name
    std::map<TString, TScoreAccount> accounts;  // by profile name
};

// A local table holds at most this many rows.
constexpr int kMaxLocalRows = 500;

}  // namespace KS50
