/*
 * Converts hiscore data between the program's structures and three kinds of text: XML requests and
 * answers, the encrypted local store, and a one-line kept score. Outgoing elements are built as
 * trees and written by the printer here, which escapes their attribute and text values; incoming
 * text is repaired to well-formed UTF-8 before parsing and again as attributes are read. The local
 * store is written by BuildLocalStoreText then EncodeLocalStore, and read by DecodeLocalStore then
 * ParseLocalStoreText, so a change to an attribute name or to the byte layout must be made on both
 * sides.
 */
#include "services/hiscores/hiscore_documents.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/debug/log.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"

namespace KS50 {

// Put in front by the builders themselves, since PrintNode writes only elements and text and would
// leave a declaration node out.
const char kXmlDeclaration[] = "<?xml version=\"1.0\"?>\n";

namespace {

constexpr std::size_t kTrailerSize = 8;  // one cipher block

// The length of the well-formed UTF-8 sequence at p (no overlong form, no surrogate, nothing
// past U+10FFFF); 0 when there is none.
int WellFormedUtf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    // Only the second byte's range depends on the lead byte. After E0 it starts at A0, as anything
    // lower would be an overlong form; after ED it ends at 9F, which keeps surrogates out; after
    // F4 it ends at 8F, the limit of U+10FFFF.
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (end - p < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Character references in a document can still spell malformed text (a surrogate, say).
TString Attr(const TiXmlElement* element, const char* name) {
    // A missing attribute and an empty one both come back as empty text, so callers cannot tell
    // them apart.
    const char* value = element->Attribute(name);
    return value ? ToValidUtf8(value) : TString();
}

int IntAttr(const TiXmlElement* element, const char* name) {
    return Attr(element, name).ToInt();
}

void SetIfNotEmpty(TiXmlElement& element, const char* name, const TString& value) {
    if (value.IsNotEmpty()) {
        element.SetAttribute(name, value.CStr());
    }
}

// Escaped text of a value: as the XML library's printer writes it, except that every "&" is
// escaped (that printer passes "&#x...;" through as it stands, so such a value read back is
// another text, and its raw quotes can end the attribute early).
TString EscapeXmlText(const TString& value) {
    return EscapeXmlAttribute(ToValidUtf8(value));
}

void Indent(int depth, TString& out) {
    for (int i = 0; i < depth; ++i) {
        out += "    ";
    }
}

// Elements and their text in the layout of the XML library's printer (four spaces a level, a
// line each, empty elements closed with " />"); other kinds of node are left out.
void PrintNode(const TiXmlNode& node, int depth, TString& out) {
    if (const TiXmlText* text = node.ToText()) {
        Indent(depth, out);
        out += EscapeXmlText(text->Value()) + "\n";
        return;
    }
    const TiXmlElement* element = node.ToElement();
    if (element == nullptr) {
        return;
    }
    Indent(depth, out);
    out += "<";
    out += element->Value();
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        // EscapeXmlText turns both kinds of quote into entities, so either delimiter would hold;
        // the choice only follows the library printer's layout.
        const char* quote = std::strchr(attribute->Value(), '"') ? "'" : "\"";
        out += TString(" ") + attribute->Name() + "=" + quote + EscapeXmlText(attribute->Value()) +
               quote;
    }
    const TiXmlNode* first = element->FirstChild();
    if (first == nullptr) {
        out += " />\n";
        return;
    }
    const TiXmlText* onlyText = first->ToText();
    // A single plain text child stays on the element's own line, so no indentation or line end is
    // added to its text. CDATA or several children take the other branch, one line each.
    if (onlyText != nullptr && first == element->LastChild() && !onlyText->CDATA()) {
        out += ">" + EscapeXmlText(onlyText->Value());
    } else {
        out += ">\n";
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            PrintNode(*child, depth + 1, out);
        }
        Indent(depth, out);
    }
    out += TString("</") + element->Value() + ">\n";
}

// Takes ownership of the element: linking it makes the document its owner, and the document
// deletes it on return. Callers pass an element made with new and must not touch it afterwards.
TString Print(TiXmlElement* element) {
    TiXmlDocument document;
    document.LinkEndChild(element);
    TString out;
    PrintNode(*element, 0, out);
    return out;
}

// Appends the top-level nodes of a text of elements to parent.
void AppendNodesOf(const TString& text, TiXmlElement& parent) {
    if (text.IsEmpty()) {
        return;
    }
    TiXmlDocument fragment;
    // Parsing turns the entities in the text back into characters, and PrintNode escapes them once
    // more, so "&amp;" in the medal text ends up as "&amp;" in the document and not as
    // "&amp;amp;".
    ParseHiscoreXml(fragment, text);
    for (const TiXmlNode* node = fragment.FirstChild(); node; node = node->NextSibling()) {
        // InsertEndChild adds a copy, so the nodes stay valid in parent after the fragment is
        // destroyed.
        parent.InsertEndChild(*node);
    }
}

}  // namespace

// Keeps well-formed sequences as they are and reads each other byte as a Latin-1 character,
// written as two bytes. A lone E9 becomes C3 A9: C0 | (E9 >> 6) is C3, and 80 | (E9 & 3F) is A9.
// The result is well-formed, so a second pass changes nothing.
TString ToValidUtf8(const TString& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
    const auto* end = p + text.ByteLength();
    TString out;
    const unsigned char* run = p;
    while (p < end) {
        const int length = WellFormedUtf8Length(p, end);
        if (length > 0) {
            p += length;
            continue;
        }
        // Copies the good bytes since the last repair in one piece; run then moves past the
        // repaired byte.
        out.AppendBytes(reinterpret_cast<const char*>(run), int(p - run));
        const char latin1[2] = {char(0xC0 | (*p >> 6)), char(0x80 | (*p & 0x3F))};
        out.AppendBytes(latin1, 2);
        run = ++p;
    }
    // run leaves the start only when a byte was repaired, so here the text was well-formed
    // throughout and out is still empty.
    if (run == reinterpret_cast<const unsigned char*>(text.CStr())) {
        return text;
    }
    out.AppendBytes(reinterpret_cast<const char*>(run), int(end - run));
    return out;
}

// The repair has to come before the parser sees the text. It cannot cover character references,
// which the parser expands later; Attr repairs those.
bool ParseHiscoreXml(TiXmlDocument& document, const TString& text) {
    return ParseString(document, ToValidUtf8(text));
}

// Copies unescaped stretches whole and puts entities between them: for a<b, "a" is copied, "&lt;"
// is added, and the final append brings "b". The walk ends at the first zero byte.
TString EscapeXmlAttribute(const TString& value) {
    TString out;
    const char* p = value.CStr();
    const char* run = p;
    char reference[8];
    for (; *p; ++p) {
        const char* entity = nullptr;
        switch (*p) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&apos;";
                break;
            default:
                // Line ends and other control characters as references: the parser turns
                // raw ones into others (a carriage return into a line feed).
                if (static_cast<unsigned char>(*p) < 0x20) {
                    // A carriage return, 13, gives "&#x0D;": six characters and the terminator,
                    // which fit the buffer. The unsigned comparison above keeps bytes from 0x80
                    // up, parts of UTF-8 sequences, from counting as negative and landing here.
                    std::snprintf(reference, sizeof reference, "&#x%02X;",
                                  unsigned(static_cast<unsigned char>(*p)));
                    entity = reference;
                }
                break;
        }
        if (entity) {
            out.AppendBytes(run, int(p - run));
            out += entity;
            run = p + 1;
        }
    }
    out.AppendBytes(run, int(p - run));
    return out;
}

// Returns a row of sibling elements without a root, which is the form AppendNodesOf takes; an
// empty list gives empty text.
TString BuildMedalRequestText(const TMedalList& list, bool withType) {
    TString text;
    for (const TMedalRecord& medal : list) {
        // Names come from game data and profiles: escaped, so no value can add elements or
        // attributes to the request.
        text += "<medal name=\"" + EscapeXmlText(medal.medalName) + "\" per=\"" +
                EscapeXmlText(medal.per) + "\"";
        // The mode is sent only for a medal kept per "type", and only when the caller asks for it.
        if (withType && medal.per == "type") {
            text += " type=\"" + EscapeXmlText(medal.mode) + "\"";
        }
        text += "/>";
    }
    return text;
}

// The guid, type and score attributes are written even when empty or zero, the others only when
// they have text. The medals become child elements of the score.
TString BuildScoreDocument(const TScoreRow& row, const TString& name, const TString& password,
                           const TString& mode, const TString& game, const TString& medalText) {
    auto* score = new TiXmlElement("score");
    score->SetAttribute("guid", row.guid.CStr());
    SetIfNotEmpty(*score, "name", name);
    SetIfNotEmpty(*score, "password", password);
    score->SetAttribute("type", mode.CStr());
    SetIfNotEmpty(*score, "game", game);
    score->SetAttribute("score", row.score);
    SetIfNotEmpty(*score, "data", row.gameData);
    SetIfNotEmpty(*score, "ver", row.version);
    AppendNodesOf(medalText, *score);
    return kXmlDeclaration + Print(score);
}

// Unlike the score document, this one writes the name and password even when they are empty.
TString BuildMedalDocument(const TString& name, const TString& password, const TString& game,
                           const TString& medalText) {
    auto* medals = new TiXmlElement("medals");
    medals->SetAttribute("name", name.CStr());
    medals->SetAttribute("password", password.CStr());
    SetIfNotEmpty(*medals, "game", game);
    AppendNodesOf(medalText, *medals);
    return kXmlDeclaration + Print(medals);
}

bool ParseServerScores(const TiXmlElement* scores, TScoreTable& table) {
    // Cleared before the null test, so a failed parse leaves no old rows behind; the table's name
    // is not touched. An element without scores is a success with no rows.
    table.rows.clear();
    if (scores == nullptr) {
        Log("HiScores parsed incorrectly\n");
        return false;
    }
    // Only `score` elements are counted and only they are read: anything else between them
    // is passed over.
    for (const TiXmlElement* row = scores->FirstChildElement("score"); row;
         row = row->NextSiblingElement("score")) {
        TScoreRow entry;
        entry.rank = IntAttr(row, "rank");
        entry.score = IntAttr(row, "score");
        entry.name = Attr(row, "name");
        entry.gameData = Attr(row, "data");
        entry.version = Attr(row, "ver");
        entry.guid = Attr(row, "guid");
        entry.anonymous = Attr(row, "anonymous") == "true";
        table.rows.push_back(entry);
    }
    return true;
}

// Counts only score elements, as ParseServerScores does, so for the same element the result is
// also the index into the rows it filled; -1 means no row is marked, or scores is null.
int FindAccountRow(const TiXmlElement* scores) {
    int index = 0;
    for (const TiXmlElement* row = scores ? scores->FirstChildElement("score") : nullptr; row;
         row = row->NextSiblingElement("score"), ++index) {
        if (Attr(row, "account") == "true") {
            return index;
        }
    }
    return -1;
}

void ParseCategories(const TiXmlElement* tables, std::vector<TScoreCategory>& categories) {
    categories.clear();
    for (const TiXmlElement* table = tables ? tables->FirstChildElement("table") : nullptr; table;
         table = table->NextSiblingElement("table")) {
        categories.push_back({Attr(table, "table"), Attr(table, "name")});
    }
}

void MarkRowsSubmitted(TScoreTable& table, const TString& name) {
    // Without this test an empty name would match every row that has no name and mark it as
    // submitted.
    if (name.IsEmpty()) {
        return;
    }
    for (TScoreRow& row : table.rows) {
        if (row.name == name) {
            row.submitted = true;
        }
    }
}

void MarkMedalsSubmitted(TMedalList& list) {
    for (TMedalRecord& medal : list) {
        medal.submitted = true;
    }
}

// Writes users, score tables and medal lists as top-level elements one after another, with no
// common root; ParseLocalStoreText looks for them directly under the document.
TString BuildLocalStoreText(const THiscoreLocalData& data) {
    TString text = kXmlDeclaration;
    for (const auto& entry : data.accounts) {
        auto* user = new TiXmlElement("user");
        user->SetAttribute("player", entry.second.player.CStr());
        user->SetAttribute("name", entry.second.name.CStr());
        user->SetAttribute("pass", entry.second.pass.CStr());
        text += Print(user);
    }
    for (const auto& entry : data.tables) {
        auto* score = new TiXmlElement("score");
        score->SetAttribute("name", entry.first.CStr());
        for (const TScoreRow& row : entry.second.rows) {
            TiXmlElement element("row");
            element.SetAttribute("rank", row.rank);
            element.SetAttribute("score", row.score);
            element.SetAttribute("submit", row.submitted ? 1 : 0);
            SetIfNotEmpty(element, "guid", row.guid);
            SetIfNotEmpty(element, "name", row.name);
            SetIfNotEmpty(element, "gameData", row.gameData);
            SetIfNotEmpty(element, "version", row.version);
            // The element on the stack is copied into the tree, so it may go out of scope at the
            // end of each pass.
            score->InsertEndChild(element);
        }
        text += Print(score);
    }
    for (const auto& entry : data.medals) {
        auto* medals = new TiXmlElement("medals");
        medals->SetAttribute("user", entry.first.CStr());
        for (const TMedalRecord& medal : entry.second) {
            TiXmlElement element("medal");
            element.SetAttribute("medalname", medal.medalName.CStr());
            element.SetAttribute("type", medal.per.CStr());
            element.SetAttribute("mode", medal.mode.CStr());
            element.SetAttribute("gameData", medal.gameData.CStr());
            element.SetAttribute("submit", medal.submitted ? 1 : 0);
            medals->InsertEndChild(element);
        }
        text += Print(medals);
    }
    return text;
}

// Adds to data without clearing it first: an account, table or medal list in the text replaces the
// one under the same key, and other entries stay. If a key occurs twice in the text, the later
// element wins.
void ParseLocalStoreText(const TString& text, THiscoreLocalData& data) {
    TiXmlDocument document;
    ParseHiscoreXml(document, text);
    for (const TiXmlElement* user = document.FirstChildElement("user"); user;
         user = user->NextSiblingElement("user")) {
        TScoreAccount account{Attr(user, "player"), Attr(user, "name"), Attr(user, "pass")};
        data.accounts[account.player] = account;
    }
    for (const TiXmlElement* score = document.FirstChildElement("score"); score;
         score = score->NextSiblingElement("score")) {
        // A table without rows is passed over, so it cannot replace a table already in data under
        // that name.
        if (score->FirstChildElement("row") == nullptr) {
            continue;
        }
        TScoreTable table;
        table.name = Attr(score, "name");
        for (const TiXmlElement* row = score->FirstChildElement("row"); row;
             row = row->NextSiblingElement("row")) {
            TScoreRow entry;
            entry.rank = IntAttr(row, "rank");
            entry.score = IntAttr(row, "score");
            entry.submitted = IntAttr(row, "submit") >= 1;
            entry.guid = Attr(row, "guid");
            entry.name = Attr(row, "name");
            entry.gameData = Attr(row, "gameData");
            entry.version = Attr(row, "version");
            // The store has no attribute for this flag, so rows read back from it are always
            // anonymous, whatever they were when written.
            entry.anonymous = true;
            table.rows.push_back(entry);
        }
        data.tables[table.name] = table;
    }
    for (const TiXmlElement* medals = document.FirstChildElement("medals"); medals;
         medals = medals->NextSiblingElement("medals")) {
        const TString user = Attr(medals, "user");
        if (user.IsEmpty()) {
            continue;
        }
        TMedalList& list = data.medals[user];
        // The list may hold medals from before or from an earlier element of the same user;
        // clearing it makes this element replace them instead of adding to them.
        list.clear();
        for (const TiXmlElement* medal = medals->FirstChildElement("medal"); medal;
             medal = medal->NextSiblingElement("medal")) {
            TMedalRecord record;
            record.medalName = Attr(medal, "medalname");
            record.per = Attr(medal, "type");
            record.mode = Attr(medal, "mode");
            record.gameData = Attr(medal, "gameData");
            record.submitted = IntAttr(medal, "submit") > 0;
            list.push_back(record);
        }
    }
}

// XORs the bytes into four lanes by position modulo 4. Bytes 1 2 3 4 5 give lanes 4 2 3 4, as 1 ^
// 5 is 4, and so 0x04030204. No bytes give 0.
std::uint32_t StoreChecksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        sum[i % 4] ^= bytes[i];
    }
    return ReadLittleEndian32(sum);
}

std::vector<std::uint8_t> EncodeLocalStore(const TString& text, TCipher& cipher) {
    // The terminating zero is encrypted with the text, so that DecodeLocalStore can find where the
    // text ends within the decrypted bytes.
    std::vector<std::uint8_t> file = cipher.EncryptBinary(text.CStr(), text.ByteLength() + 1);
    // Taken over the encrypted bytes, so the reader can compare it before decrypting the body.
    const std::uint32_t sum = StoreChecksum(file.data(), file.size());
    // Lowest byte first, to match ReadLittleEndian32 whatever the machine's own byte order.
    const std::uint8_t sumBytes[4] = {std::uint8_t(sum), std::uint8_t(sum >> 8),
                                      std::uint8_t(sum >> 16), std::uint8_t(sum >> 24)};
    const std::vector<std::uint8_t> trailer = cipher.EncryptBinary(sumBytes, 4);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

bool DecodeLocalStore(const std::vector<std::uint8_t>& file, TCipher& cipher, TString& text) {
    text = TString();
    // A file no longer than the trailer has no body; returning here also keeps the subtraction
    // below from wrapping around. The text has been emptied already, so a failure never leaves old
    // content in it.
    if (file.size() <= kTrailerSize) {
        return false;
    }
    const std::size_t bodySize = file.size() - kTrailerSize;
    const std::vector<std::uint8_t> trailer =
        cipher.DecryptBinary(file.data() + bodySize, int(kTrailerSize));
    const std::uint32_t sum = StoreChecksum(file.data(), bodySize);
    if (trailer.size() < 4 || ReadLittleEndian32(trailer.data()) != sum) {
        return false;
    }
    const std::vector<std::uint8_t> body = cipher.DecryptBinary(file.data(), int(bodySize));
    if (!body.empty()) {
        const auto* bytes = reinterpret_cast<const char*>(body.data());
        // Stops at the stored zero byte and so drops whatever follows it; the body's size bounds
        // the search if there is no zero.
        text = TString(bytes, int(strnlen(bytes, body.size())));
    }
    return true;
}

TString FormatKeptScore(const TKeptScore& kept) {
    return Format("%s %d %d", kept.guid, kept.score, kept.medal ? 1 : 0);
}

// Accepts just the layout FormatKeptScore writes: a guid of 32 lowercase hex digits, a number, and
// 0 or 1, with single spaces between. On failure kept is left as it was.
bool ParseKeptScore(const TString& text, TKeptScore& kept) {
    const std::string line(text.CStr(), std::size_t(text.ByteLength()));
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    // With score 1500 the line has 39 characters and its spaces are at 32 and 37: 37 is past 33,
    // so the number is not empty, and 37 + 2 is 39, so exactly one character follows. A line with
    // a single space fails the second test.
    if (first != 32 || last <= first + 1 || last + 2 != line.size()) {
        return false;
    }
    const std::string guid = line.substr(0, first);
    const std::string number = line.substr(first + 1, last - first - 1);
    const char medal = line[last + 1];
    // Reading number[0] relies on the test above, which ensured at least one character. A lone "-"
    // is caught below, where the size equals digits.
    const std::size_t digits = number[0] == '-' ? 1 : 0;
    if (guid.find_first_not_of("0123456789abcdef") != std::string::npos ||
        (medal != '0' && medal != '1') || number.size() == digits || number.size() > digits + 10 ||
        number.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    // At most ten digits get this far, so stoll can neither throw nor overflow. Ten digits can
    // still exceed an int: 2147483648 is refused by the range test that follows.
    const long long score = std::stoll(number);
    if (score < INT32_MIN || score > INT32_MAX) {
        return false;
    }
    kept.guid = TString(guid.c_str());
    kept.score = int(score);
    kept.medal = medal == '1';
    return true;
}

}  // namespace KS50
