// The XML exchanged with the high-score service and kept in the local store: building the
// request documents, reading the replies, and the store's text and file form.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/string.h"
#include "services/hiscores/score_records.h"

class TiXmlDocument;
class TiXmlElement;

namespace KS50 {

class TCipher;

// Text of an XML document: the declaration every document here starts with.
extern const char kXmlDeclaration[];

// Values placed inside double-quoted XML attributes, escaped; control characters become
// character references.
TString EscapeXmlAttribute(const TString& value);

// Valid UTF-8 for any bytes. Every byte that begins no well-formed sequence (cut short,
// overlong, a surrogate, past U+10FFFF) stands for the Latin-1 character of its value, as
// older texts were written; valid text comes back unchanged. The XML parser steps over a
// malformed sequence by its first byte's length, past a closing quote and into the next
// record, so every value bound for a document or the store passes through here.
TString ToValidUtf8(const TString& text);
// Parses a document of the service or the store after ToValidUtf8.
bool ParseHiscoreXml(TiXmlDocument& document, const TString& text);

// The `medal` elements of a list, one empty element per record; the type attribute (the mode)
// only when withType is set and the medal counts per game mode.
TString BuildMedalRequestText(const TMedalList& list, bool withType);

// The score submission document for one local row. name and password are left out when
// empty; medalText (elements as BuildMedalRequestText makes them) becomes children of `score`.
TString BuildScoreDocument(const TScoreRow& row, const TString& name, const TString& password,
                           const TString& mode, const TString& game, const TString& medalText);
// The medal submission document.
TString BuildMedalDocument(const TString& name, const TString& password, const TString& game,
                           const TString& medalText);

// Reads the `score` rows of a `scores` reply element into table (replacing its rows).
bool ParseServerScores(const TiXmlElement* scores, TScoreTable& table);
// Index of the first `score` row whose `account` is "true"; -1 when none.
int FindAccountRow(const TiXmlElement* scores);
// Reads the `table` entries of a `tables` reply element.
void ParseCategories(const TiXmlElement* tables, std::vector<TScoreCategory>& categories);

void MarkRowsSubmitted(TScoreTable& table, const TString& name);
void MarkMedalsSubmitted(TMedalList& list);

// The local store's plain text and its reading back.
TString BuildLocalStoreText(const THiscoreLocalData& data);
void ParseLocalStoreText(const TString& text, THiscoreLocalData& data);

// The store file: the text with its NUL enciphered, then one enciphered block holding the
// checksum of the stored body. Decoding fails (false) on a short file or a checksum mismatch.
std::vector<std::uint8_t> EncodeLocalStore(const TString& text, TCipher& cipher);
bool DecodeLocalStore(const std::vector<std::uint8_t>& file, TCipher& cipher, TString& text);
// Bytes folded by exclusive or into four, read little-endian.
std::uint32_t StoreChecksum(const std::uint8_t* bytes, std::size_t count);

// A score kept elsewhere (a player's store) until the table holds it: its guid, the score, and
// whether a medal came with it.
struct TKeptScore {
    TString guid;
    int score = 0;
    bool medal = false;
};

// "GUID SCORE MEDAL", MEDAL 1 or 0.
TString FormatKeptScore(const TKeptScore& kept);
// The record back; false, and `kept` unchanged, for any other text (a guid of 32 lower-case
// hexadecimal digits, a decimal int, 0 or 1, one space between).
bool ParseKeptScore(const TString& text, TKeptScore& kept);

}  // namespace KS50
