// The local part of the high scores: adding a score or a medal, and the enciphered store
// "user:hiscore.dat" that keeps them between runs.
#pragma once

#include "core/text/string.h"
#include "services/hiscores/score_records.h"

namespace KS50 {

class TCipher;

extern const char kLocalStoreFile[];

// Adds a score of player to the table of mode (made when missing), keeping the rows best
// first and at most kMaxLocalRows. With keepBest a player's better or equal row stays and the
// new score is dropped; a worse one is replaced and its guid kept. A row of the table with that
// guid (not empty) already is that score: nothing changes. Ranks are numbered again. True when a
// row was added or replaced.
bool InsertLocalScore(THiscoreLocalData& data, const TString& player, const TString& mode,
                      const TString& version, int score, bool keepBest, const TString& gameData,
                      const TString& guid);
// Appends the medal to player's list unless it is there; true when it was added.
bool AddLocalMedal(THiscoreLocalData& data, const TString& player, const TString& mode,
                   const TString& medalName, bool perMode, const TString& gameData);
// Rank 1 for the first row; a row with the score of the row before it shares its rank,
// others get their 1-based position.
void RenumberRanks(TScoreTable& table);

// Fills data from the store; a missing, short or damaged store leaves it empty (damage is
// logged). False when nothing was read.
bool LoadLocalStore(THiscoreLocalData& data, TCipher& cipher);
// Writes the whole store; false when the file cannot be written (the data stays in memory),
// with the system's reason in `reason` when one is asked for.
bool SaveLocalStore(const THiscoreLocalData& data, TCipher& cipher, TString* reason = nullptr);

// A new score identifier: 32 lower-case hexadecimal digits.
TString NewScoreGuid();

}  // namespace KS50
