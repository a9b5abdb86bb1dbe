#include "services/hiscores/hiscore_documents.h"

#include <cstring>

#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/debug/log.h"
#include "core/settings/xml_document.h"

namespace KS50 {

const char kXmlDeclaration[] = "<?xml version=\"1.0\"?>\n";

namespace {

constexpr std::size_t kTrailerSize = 8;  // one cipher block

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

TString Attr(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? TString(value) : TString();
}

int IntAttr(const TiXmlElement* element, const char* name) {
    return Attr(element, name).ToInt();
}

void SetIfNotEmpty(TiXmlElement& element, const char* name, const TString& value) {
    if (value.IsNotEmpty()) {
        element.SetAttribute(name, value.CStr());
    }
}

TString Print(TiXmlElement* element) {
    TiXmlDocument document;
    document.LinkEndChild(element);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return TString(printer.CStr());
}

// Appends the top-level nodes of a text of elements to parent.
void AppendNodesOf(const TString& text, TiXmlElement& parent) {
    if (text.IsEmpty()) {
        return;
    }
    TiXmlDocument fragment;
    ParseString(fragment, text);
    for (const TiXmlNode* node = fragment.FirstChild(); node; node = node->NextSibling()) {
        parent.InsertEndChild(*node);
    }
}

}  // namespace

TString EscapeXmlAttribute(const TString& value) {
    TString out;
    const char* p = value.CStr();
    const char* run = p;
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

TString BuildMedalRequestText(const TMedalList& list, bool withType) {
    TString text;
    for (const TMedalRecord& medal : list) {
        // Names come from game data and profiles: escaped, so no value can add elements or
        // attributes to the request.
        text += "<medal name=\"" + EscapeXmlAttribute(medal.medalName) + "\" per=\"" +
                EscapeXmlAttribute(medal.per) + "\"";
        if (withType && medal.per == "type") {
            text += " type=\"" + EscapeXmlAttribute(medal.mode) + "\"";
        }
        text += "/>";
    }
    return text;
}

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

void ParseLocalStoreText(const TString& text, THiscoreLocalData& data) {
    TiXmlDocument document;
    ParseString(document, text);
    for (const TiXmlElement* user = document.FirstChildElement("user"); user;
         user = user->NextSiblingElement("user")) {
        TScoreAccount account{Attr(user, "player"), Attr(user, "name"), Attr(user, "pass")};
        data.accounts[account.player] = account;
    }
    for (const TiXmlElement* score = document.FirstChildElement("score"); score;
         score = score->NextSiblingElement("score")) {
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

std::uint32_t StoreChecksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        sum[i % 4] ^= bytes[i];
    }
    return ReadLittleEndian32(sum);
}

std::vector<std::uint8_t> EncodeLocalStore(const TString& text, TCipher& cipher) {
    std::vector<std::uint8_t> file = cipher.EncryptBinary(text.CStr(), text.ByteLength() + 1);
    const std::uint32_t sum = StoreChecksum(file.data(), file.size());
    const std::uint8_t sumBytes[4] = {std::uint8_t(sum), std::uint8_t(sum >> 8),
                                      std::uint8_t(sum >> 16), std::uint8_t(sum >> 24)};
    const std::vector<std::uint8_t> trailer = cipher.EncryptBinary(sumBytes, 4);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

bool DecodeLocalStore(const std::vector<std::uint8_t>& file, TCipher& cipher, TString& text) {
    text = TString();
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
        text = TString(bytes, int(strnlen(bytes, body.size())));
    }
    return true;
}

}  // namespace KS50
