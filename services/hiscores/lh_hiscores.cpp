/*
 * Carries out one high-score request at a time, through a loaded servlet stub or its own HTTP
 * object, and keeps the player's local scores, medals and accounts beside it. Everything works on
 * one shared TLhHiscoresData, in which the player and game mode set through SetRequestField select
 * the local table, medal list and account. A caller sets those fields, starts a request and calls
 * Poll until it no longer reports running; the request kind recorded at the start tells Poll which
 * reader gets the reply. Readers fill the server table or categories, or mark local rows and
 * medals as submitted. Local changes are made in memory first and then written by SaveLocalStore.
 */
#include "services/hiscores/lh_hiscores.h"

#include <cstdio>
#include <vector>

#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/settings/settings.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"
#include "platform/http/simple_http.h"
#include "services/hiscores/hiscore_documents.h"
#include "services/hiscores/local_store.h"
#include "services/hiscores/score_records.h"
#include "services/hiscores/servlet_stub.h"

namespace KS50 {

namespace {

// No real service is known to this build: a reserved name that never resolves.
const char kDefaultServerUrl[] = "http://hiscores.ks50.invalid/go/hiscore";
// Optional text file, looked up relative to the working directory; its first line replaces the
// default address.
const char kServerFile[] = "hiscoreserver.txt";
const char kSettingsFile[] = "settings.xml";
const char kProtocolVersion[] = "1.0";
const char kConnectError[] = "Unable to connect to server. Please try again later.";
// The read buffer has one byte more for the terminator, so an address is cut after 511 bytes.
constexpr int kServerLineBytes = 511;

// Recorded when a request starts, because the reply is read in a later call and Poll must know
// which reader fits it.
enum TRequestKind { kSubmission = 0, kScoreRequest = 1, kCategoryRequest = 2 };

// Settings named by a word and a running number from 1, up to the first missing or empty.
std::vector<TString> NumberedSettings(const char* word) {
    // With numbers 1, 2 and 4 set, the result has two entries: the gap at 3 ends the search.
    std::vector<TString> values;
    for (int i = 1;; ++i) {
        const TString value = TSettings::Get(Format("%s%d", word, i), "");
        if (value.IsEmpty()) {
            return values;
        }
        values.push_back(value);
    }
}

// The pointers borrow the strings' own memory, so the vector passed in must outlive the result and
// stay unchanged while it is used.
std::vector<const char*> Pointers(const std::vector<TString>& texts) {
    std::vector<const char*> pointers;
    for (const TString& text : texts) {
        pointers.push_back(text.CStr());
    }
    return pointers;
}

// The service deciphers the printed document's own bytes; a zero byte enciphered after them
// would reach its parser as part of the document. (The local store is different: it keeps
// the zero in its file.)
TString EncipherRequestDocument(TCipher& cipher, const TString& document) {
    // The first call gets no buffer and serves only to learn the length; the second writes into a
    // buffer of that size.
    const int needed = cipher.Encrypt(document.CStr(), document.ByteLength(), nullptr, 0, true);
    // The extra zero byte is not offered to the cipher, so the text is still terminated when it is
    // turned into a TString.
    std::vector<char> text(size_t(needed) + 1, '\0');
    cipher.Encrypt(document.CStr(), document.ByteLength(), text.data(), needed, true);
    return TString(text.data());
}

// Cuts line ends, blanks and tabs from the end only; leading ones stay. The six bytes of "abc", a
// blank, CR and LF become three, and a line of blanks alone becomes empty.
TString TrimLine(const char* line) {
    TString text(line);
    int end = text.ByteLength();
    const char* bytes = text.CStr();
    while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r' || bytes[end - 1] == ' ' ||
                       bytes[end - 1] == '\t')) {
        --end;
    }
    return TString(bytes, end);
}

// Null when the text had no root element or one of another name. The element belongs to the
// document, which must live as long as the pointer is used.
const TiXmlElement* ReplyRoot(const TiXmlDocument& document) {
    const TiXmlElement* root = document.RootElement();
    return root && TString(root->Value()) == "hiscore" ? root : nullptr;
}

}  // namespace

// The state behind TLhHiscores. In the local data, tables are keyed by game mode, medals and
// accounts by player, so changing either field switches what the lookups below find without moving
// any data.
struct TLhHiscoresData {
    TString gameHandle;
    TString encryptionKey;
    TString language = "en";
    TString version;
    TString player;
    TString gameMode;
    int requestKind = kSubmission;
    TSimpleHttp http;
    std::vector<TScoreCategory> categories;
    TString serverUrl = kDefaultServerUrl;
    // Text for the user from the latest reply; ReportFailure prefers it to the default error.
    TString message;
    // Kept as raw text, since the readers parse it anew after the status check and PollSubmission
    // searches it for an error name.
    TString reply;
    // Account name of the last submission, sent along with score requests. It is empty after an
    // anonymous score submission and after the player is set.
    TString username;
    TScoreTable serverTable;
    // Index into serverTable.rows, or -1 for none; it must be reset whenever that table is
    // replaced.
    int ownRow = -1;
    THiscoreLocalData local;
    // What the last submission sent, by key: the rows and medals are found again when the
    // reply arrives, whatever changed in the maps meanwhile.
    TString submittedTable;
    // True while a submission with medals awaits its answer; PollSubmission then marks the list
    // named by submittedMedalsOf and clears this.
    bool submittingMedals = false;
    TString submittedMedalsOf;
    // Set when the settings file names a language, which then wins over SetRequestField.
    bool languageFixed = false;
    TString defaultError;
    std::unique_ptr<TCipher> cipher;
    bool keepLocalStore = false;
    TString storeError;
    // When null, requests go out over http instead; each request method and Poll choose by this
    // one pointer.
    std::unique_ptr<TServletStub> stub;
    std::int32_t stubServer = 0;

    // Uses find, not the index operator, so that asking about a mode without scores does not
    // create an empty table that would later be saved. Null means there is no table yet.
    TScoreTable* LocalTable() {
        auto found = local.tables.find(gameMode);
        return found == local.tables.end() ? nullptr : &found->second;
    }
    const TScoreTable* LocalTable() const {
        auto found = local.tables.find(gameMode);
        return found == local.tables.end() ? nullptr : &found->second;
    }
    const TMedalList* PlayerMedals() const {
        auto found = local.medals.find(player);
        return found == local.medals.end() ? nullptr : &found->second;
    }
};

// The order matters: the key must be read before the cipher is made from it, and the cipher must
// exist before the local store can be loaded. A missing key is logged, but construction goes on.
TLhHiscores::TLhHiscores(bool keepLocalStore) : data_(std::make_unique<TLhHiscoresData>()) {
    TLhHiscoresData& d = *data_;
    d.encryptionKey = TSettings::Get("encryptionkey", "");
    if (d.encryptionKey.IsEmpty()) {
        Log("ERROR: No encryption key set before TLhHiscores construction!");
    }
    d.keepLocalStore = keepLocalStore;
    d.cipher = std::make_unique<TCipher>(d.encryptionKey);
    d.gameHandle = TSettings::Get("lhgamehandle", "");
    if (d.gameHandle.IsEmpty()) {
        d.gameHandle = TSettings::Get("gamename", "");
    }
    d.gameHandle = ToValidUtf8(d.gameHandle);
    d.version = ToValidUtf8(TSettings::Get("version", ""));
    if (keepLocalStore) {
        // A start killed while it rewrote the table left its new copy beside it.
        RemoveLeftoversBeside(kLocalStoreFile);
    }
    // The store is read even when keepLocalStore is false; that flag only holds back the cleanup
    // above and later writes.
    LoadLocalStore(d.local, *d.cipher);

    d.stub = TServletStub::Load(GetServletStubPath());
    if (d.stub) {
        d.stubServer = d.stub->createLocalServer();
        // Asks for the setting again instead of using d.gameHandle, which may hold the gamename
        // fallback. Only an explicit handle leads to setServerInfo; otherwise the stub is told to
        // load its definition file.
        const TString handle = TSettings::Get("lhgamehandle", "");
        if (handle.IsNotEmpty()) {
            const std::vector<TString> modes = NumberedSettings("lhgamemodename");
            const std::vector<TString> medals = NumberedSettings("lhgamemedalname");
            if (!modes.empty() && d.stub->setServerInfo) {
                // These arrays point into modes and medals, which stay in scope until the call
                // below has returned.
                std::vector<const char*> modeNames = Pointers(modes);
                std::vector<const char*> medalNames = Pointers(medals);
                d.stub->setServerInfo(d.stubServer, handle.CStr(), d.encryptionKey.CStr(),
                                      modeNames.data(), int(modeNames.size()),
                                      medalNames.empty() ? nullptr : medalNames.data(),
                                      int(medalNames.size()));
            }
        } else if (d.stub->loadServerDefFile) {
            d.stub->loadServerDefFile(d.stubServer);
        }
    }

    TiXmlDocument settings;
    if (LoadXmlDocument(settings, kSettingsFile)) {
        const TiXmlElement* root = settings.FirstChildElement("settings");
        const TiXmlElement* language = root ? root->FirstChildElement("hiscorelanguage") : nullptr;
        // An element that is present but empty still fixes the language, as empty text. GetText
        // gives null in that case, hence the test before it is assigned.
        if (language) {
            d.language = language->GetText() ? language->GetText() : "";
            d.languageFixed = true;
        }
        const TiXmlElement* error = root ? root->FirstChildElement("hiscoredefaulterror") : nullptr;
        if (error && error->GetText()) {
            d.defaultError = error->GetText();
        }
    }

    // Without the file, or with an empty one, the default address stays. Only the first line is
    // read.
    if (FILE* file = std::fopen(kServerFile, "r")) {
        char line[kServerLineBytes + 1] = {0};
        if (std::fgets(line, sizeof line, file) != nullptr) {
            // A line break in the address would end the request line early.
            d.serverUrl = TrimLine(line);
        }
        std::fclose(file);
    }
}

// The stub's server is released in the body, before data_ is destroyed and the stub with it.
TLhHiscores::~TLhHiscores() {
    if (data_->stub && data_->stubServer != 0) {
        data_->stub->freeLocalServer(data_->stubServer);
    }
}

TString TLhHiscores::GetServerUrl() const {
    return data_->serverUrl;
}

bool TLhHiscores::UsesServletStub() const {
    return data_->stub != nullptr;
}

// Clears the old error first, so GetStoreError speaks of the latest save only. When no store is
// kept this reports success without writing, and callers need not tell the two cases apart.
bool TLhHiscores::SaveLocalStore() {
    TLhHiscoresData& d = *data_;
    d.storeError = TString();
    return !d.keepLocalStore || KS50::SaveLocalStore(d.local, *d.cipher, &d.storeError);
}

TString TLhHiscores::GetStoreError() const {
    return data_->storeError;
}

void TLhHiscores::SetRequestField(int kind, const TString& value) {
    TLhHiscoresData& d = *data_;
    switch (kind) {
        case kHiscoreFieldLanguage:
            if (!d.languageFixed) {
                d.language = value;
            }
            break;
        case kHiscoreFieldPlayer:
            // Keys of the store and values of its documents: valid UTF-8 from here on.
            d.player = ToValidUtf8(value);
            // The account name belonged to the previous player; left in place, it would go out
            // with the next score request and steer FindPlayerScore to the wrong rows.
            d.username = TString();
            break;
        case kHiscoreFieldGameMode:
            d.gameMode = ToValidUtf8(value);
            break;
        default:
            break;
    }
}

void TLhHiscores::StartRequest() {
    data_->http.Start(kHttpNoCacheWrite);
}

// Common start of every request: the address, then the language and protocol version, before the
// caller adds its own parameters. It runs with a stub too, but then StartRequest is not called and
// nothing goes out over HTTP.
void TLhHiscores::BeginServerRequest() {
    TLhHiscoresData& d = *data_;
    d.http.SetRequest(d.serverUrl, true, "");
    d.http.AddParameter("lang", d.language);
    d.http.AddParameter("ver", kProtocolVersion);
}

void TLhHiscores::RequestCategoryInformation() {
    TLhHiscoresData& d = *data_;
    BeginServerRequest();
    d.http.AddParameter("action", "tables");
    d.http.AddParameter("game", d.gameHandle);
    if (d.stub) {
        d.stub->requestCategoryInformation(d.stubServer, d.gameHandle.CStr());
    } else {
        StartRequest();
    }
    d.requestKind = kCategoryRequest;
}

int TLhHiscores::GetTableCount() const {
    return int(data_->categories.size());
}

// On false the name is left untouched, whether the index is out of range or the pointer is null.
bool TLhHiscores::GetTableName(int index, TString* name) const {
    if (name == nullptr || index < 0 || index >= GetTableCount()) {
        return false;
    }
    *name = data_->categories[std::size_t(index)].name;
    return true;
}

// The index refers to the categories of the last category reply. With three of them 0 to 2 are
// valid; -1 or 3 is no error but asks without a table, which the stub sees as a null pointer.
void TLhHiscores::RequestScores(int categoryIndex) {
    TLhHiscoresData& d = *data_;
    const bool hasCategory = categoryIndex >= 0 && categoryIndex < GetTableCount();
    const TString category = hasCategory ? d.categories[std::size_t(categoryIndex)].id : "";
    BeginServerRequest();
    d.http.AddParameter("action", "get");
    d.http.AddParameter("game", d.gameHandle);
    d.http.AddParameter("type", d.gameMode);
    if (hasCategory) {
        d.http.AddParameter("table", category);
    }
    d.http.AddIntParameter("numScores", kMaxLocalRows);
    if (d.username.IsNotEmpty()) {
        d.http.AddParameter("username", d.username);
    }
    if (d.stub) {
        d.stub->requestScores(d.stubServer, d.gameHandle.CStr(), d.gameMode.CStr(),
                              hasCategory ? category.CStr() : nullptr,
                              d.username.IsNotEmpty() ? d.username.CStr() : nullptr);
    } else {
        StartRequest();
    }
    d.requestKind = kScoreRequest;
}

// False means that nothing was sent, so there is no new reply to poll for. The score flag takes
// precedence, and SubmitScore may call back here with the medal flag alone; that second call
// cannot reach SubmitScore again, which ends the recursion.
bool TLhHiscores::Submit(const TString& name, const TString& password, bool remember, int flags) {
    if (!name.IsAscii()) {
        Log(Format("ERROR -------- ERROR -------- Invalid User name %s", name));
        return false;
    }
    if (flags & kHiscoreSubmitScore) {
        return SubmitScore(name.CStr(), password.CStr(), remember,
                           (flags & kHiscoreSubmitMedals) != 0);
    }
    const TMedalList* medals = data_->PlayerMedals();
    if (!(flags & kHiscoreSubmitMedals) || medals == nullptr || medals->empty()) {
        return false;
    }
    // The type is included here because the medal document has no mode of its own; a score
    // document has one, so SubmitScore leaves the type out.
    const TString text = BuildMedalRequestText(*medals, true);
    data_->submittingMedals = true;
    data_->submittedMedalsOf = data_->player;
    return SubmitMedals(text.CStr(), name.CStr(), password.CStr(), remember);
}

bool TLhHiscores::SubmitScore(const char* name, const char* password, bool remember,
                              bool withMedals) {
    TLhHiscoresData& d = *data_;
    // Reset first, so that medals of an earlier submission whose answer was never read are not
    // marked by the answer to this one.
    d.submittingMedals = false;
    d.submittedTable = d.gameMode;
    const TScoreTable* table = d.LocalTable();
    const TScoreRow* row = nullptr;
    if (table) {
        // Takes the first row under the player's name, submitted before or not. FindPlayerScore
        // counts on rows in falling score order, which makes this the player's best.
        for (const TScoreRow& candidate : table->rows) {
            if (candidate.name == d.player) {
                row = &candidate;
                break;
            }
        }
    }
    const TMedalList* medals = d.PlayerMedals();
    const bool hasMedals = medals != nullptr && !medals->empty();
    // Without a score in this mode, the medals can still go out alone if they were asked for.
    if (row == nullptr) {
        if (!withMedals || !hasMedals) {
            return false;
        }
        return Submit(name, password, remember, kHiscoreSubmitMedals);
    }
    const TString accountName(name);
    const TString accountPass(password);
    BeginServerRequest();
    d.http.AddParameter("game", d.gameHandle);
    d.http.AddParameter("action", "submit");
    // The password alone decides this. Without one the submission is anonymous: the name still
    // goes into the document, but no account name is kept for later requests and no medals are
    // attached.
    const bool account = accountPass.IsNotEmpty();
    d.username = account ? accountName : TString();

    TString medalText;
    if (account && withMedals && hasMedals) {
        medalText = BuildMedalRequestText(*medals, false);
        d.submittingMedals = true;
        d.submittedMedalsOf = d.player;
    }
    const TString document = BuildScoreDocument(*row, accountName, account ? accountPass : "",
                                                d.gameMode, d.gameHandle, medalText);
    // The HTTP form carries the whole document as one enciphered parameter; the stub below gets
    // the plain values and the key instead.
    d.http.AddParameter("score", EncipherRequestDocument(*d.cipher, document));
    if (d.stub) {
        // Only an account submission carries medals; an anonymous one sends none.
        const TString stubMedals = withMedals && d.submittingMedals ? medalText : TString();
        d.stub->submitScore(d.stubServer, d.gameHandle.CStr(), d.gameMode.CStr(), name, password,
                            row->guid.CStr(), row->version.CStr(), row->gameData.CStr(), row->score,
                            d.encryptionKey.CStr(), stubMedals.CStr());
    } else {
        StartRequest();
    }
    d.requestKind = kSubmission;
    RememberAccount(accountName, accountPass, remember);
    return true;
}

// Leaves submittingMedals and submittedMedalsOf alone; the caller must set both beforehand, or the
// answer will mark no medals.
bool TLhHiscores::SubmitMedals(const char* medalText, const char* name, const char* password,
                               bool remember) {
    TLhHiscoresData& d = *data_;
    const TString accountName(name);
    if (!accountName.IsAscii()) {
        Log(Format("ERROR -------- ERROR -------- Invalid User name %s", accountName));
        return false;
    }
    BeginServerRequest();
    d.http.AddParameter("game", d.gameHandle);
    d.http.AddParameter("action", "medals");
    const TString document = BuildMedalDocument(accountName, password, d.gameHandle, medalText);
    d.username = accountName;
    d.http.AddParameter("medals", EncipherRequestDocument(*d.cipher, document));
    if (d.stub) {
        d.stub->submitMedals(d.stubServer, d.gameHandle.CStr(), d.gameMode.CStr(), name, password,
                             medalText, d.encryptionKey.CStr());
    } else {
        StartRequest();
    }
    d.requestKind = kSubmission;
    RememberAccount(accountName, password, remember);
    return true;
}

// Keeps one account per player, under the current player. Passing false also forgets an account
// remembered earlier. The change stays in memory until the next SaveLocalStore, and PollSubmission
// takes the account out again if the service refuses it.
void TLhHiscores::RememberAccount(const TString& name, const TString& password, bool remember) {
    TLhHiscoresData& d = *data_;
    if (remember) {
        d.local.accounts[d.player] =
            TScoreAccount{d.player, ToValidUtf8(name), ToValidUtf8(password)};
    } else {
        d.local.accounts.erase(d.player);
    }
}

void TLhHiscores::ReportFailure(TString* errorText) const {
    if (errorText == nullptr) {
        return;
    }
    if (data_->message.IsNotEmpty()) {
        *errorText = data_->message;
    } else if (data_->defaultError.IsNotEmpty()) {
        *errorText = data_->defaultError;
    } else {
        *errorText = kConnectError;
    }
}

// Must succeed before a reader uses the reply: the readers parse the same text again and use
// ReplyRoot without a null test, which holds only because this method found the root.
bool TLhHiscores::CheckReplyStatus() {
    TLhHiscoresData& d = *data_;
    d.message = TString();
    TiXmlDocument document;
    ParseHiscoreXml(document, d.reply);
    const TiXmlElement* root = ReplyRoot(document);
    if (root == nullptr) {
        Log("HiScore XML parsing error!\n");
        return false;
    }
    // A message element means failure even when it is empty; ReportFailure then falls back to the
    // default text.
    if (const TiXmlElement* message = root->FirstChildElement("message")) {
        d.message = message->GetText() ? message->GetText() : "";
        Log(Format("HiScore User Message: %s\n", d.message));
        return false;
    }
    if (const TiXmlElement* error = root->FirstChildElement("protocolError")) {
        const TString text = error->GetText() ? error->GetText() : "";
        Log(Format("HiScore Protocol Error: %s\n", text));
        // Protocol errors are meant for the log; the user sees one only when hiscoreverbose is
        // "1".
        if (TSettings::Get("hiscoreverbose", "") == "1" && text.IsNotEmpty()) {
            d.message = text;
        }
        return false;
    }
    return true;
}

bool TLhHiscores::ReadScoreReply() {
    TLhHiscoresData& d = *data_;
    // Emptied before the check, so a failed reply leaves no rows or own-row index from an earlier
    // request.
    d.serverTable = TScoreTable();
    d.ownRow = -1;
    if (!CheckReplyStatus()) {
        return false;
    }
    TiXmlDocument document;
    ParseHiscoreXml(document, d.reply);
    const TiXmlElement* scores = ReplyRoot(document)->FirstChildElement("scores");
    if (!ParseServerScores(scores, d.serverTable)) {
        return false;
    }
    d.ownRow = FindAccountRow(scores);
    return true;
}

bool TLhHiscores::ReadCategoryReply() {
    TLhHiscoresData& d = *data_;
    // After a failed reply the list stays empty, so RequestScores can no longer name a table, and
    // Poll uses the emptiness to explain a failed score request.
    d.categories.clear();
    if (!CheckReplyStatus()) {
        return false;
    }
    TiXmlDocument document;
    ParseHiscoreXml(document, d.reply);
    const TiXmlElement* tables = ReplyRoot(document)->FirstChildElement("tables");
    if (tables == nullptr) {
        return false;
    }
    ParseCategories(tables, d.categories);
    return true;
}

int TLhHiscores::PollSubmission(TString* errorText, bool* qualified) {
    TLhHiscoresData& d = *data_;
    if (!CheckReplyStatus()) {
        ReportFailure(errorText);
        // Searches the raw reply, since the message shown to the user need not contain the error's
        // name. Forgetting the account stops GetUserCredentials from offering the refused password
        // again.
        if (d.reply.Find("hiscore.error.invalidUsernameOrPassword") >= 0) {
            d.local.accounts.erase(d.player);
        }
        return kHiscoreFailed;
    }
    TiXmlDocument document;
    ParseHiscoreXml(document, d.reply);
    const TiXmlElement* root = ReplyRoot(document);
    // Each write carries the whole table: only the last one's answer says whether the marks
    // reached the disk.
    bool stored = true;
    // A medals element marks the answer to a medal submission; without it the answer concerns a
    // score. In that case a score element under the root means the score qualified, and its
    // absence means it did not.
    if (root->FirstChildElement("medals") == nullptr) {
        auto table = d.local.tables.find(d.submittedTable);
        if (table != d.local.tables.end()) {
            MarkRowsSubmitted(table->second, d.player);
        }
        stored = SaveLocalStore();
        if (qualified) {
            *qualified = root->FirstChildElement("score") != nullptr;
        }
    } else if (qualified) {
        *qualified = false;
    }
    // Applies both to medals sent alone and to those attached to a score. Clearing the flag keeps
    // a later answer from marking medals added since.
    if (d.submittingMedals) {
        auto medals = d.local.medals.find(d.submittedMedalsOf);
        if (medals != d.local.medals.end()) {
            MarkMedalsSubmitted(medals->second);
        }
        d.submittingMedals = false;
        stored = SaveLocalStore();
    }
    // The service has already accepted the submission, so a failed write is reported through
    // OnLocalStoreRefused and the result is still done.
    if (!stored) {
        OnLocalStoreRefused();
    }
    return kHiscoreDone;
}

int TLhHiscores::Poll(TString* errorText, bool* qualified) {
    TLhHiscoresData& d = *data_;
    // Zero means still running and 1 means a reply has arrived; other values count as a failed
    // transfer.
    const int status = d.stub ? d.stub->getStatus(d.stubServer) : d.http.GetStatus();
    if (status == 0) {
        return kHiscoreRunning;
    }
    // d.message is passed over here because it still belongs to an earlier reply.
    if (status != 1) {
        if (errorText) {
            *errorText = d.defaultError.IsNotEmpty() ? d.defaultError : TString(kConnectError);
        }
        return kHiscoreFailed;
    }
    const char* contents = d.stub ? d.stub->getContents(d.stubServer) : d.http.GetContents();
    // Missing contents become empty text, which has no root element and so fails in
    // CheckReplyStatus.
    d.reply = contents ? TString(contents) : TString();
    switch (d.requestKind) {
        case kScoreRequest:
            if (ReadScoreReply()) {
                return kHiscoreDone;
            }
            // These texts replace whatever the reply said. The mode is tested first, because it is
            // the more exact reason when the categories are empty as well. If neither applies, the
            // message from the reply stands.
            if (d.reply.Find("Missing required parameter: type") >= 0) {
                d.message = "Score request failed because game mode is not valid";
            } else if (d.categories.empty()) {
                d.message =
                    "Score request failed because no category information has been "
                    "received yet";
            }
            ReportFailure(errorText);
            return kHiscoreFailed;
        case kCategoryRequest:
            if (ReadCategoryReply()) {
                return kHiscoreDone;
            }
            ReportFailure(errorText);
            return kHiscoreFailed;
        default:
            return PollSubmission(errorText, qualified);
    }
}

int TLhHiscores::GetScoreCount(bool local) const {
    if (!local) {
        return int(data_->serverTable.rows.size());
    }
    const TScoreTable* table = data_->LocalTable();
    return table ? int(table->rows.size()) : 0;
}

bool TLhHiscores::GetScoreEntry(bool local, int index, int* rank, TString* name, bool* anonymous,
                                int* score, TString* gameData) const {
    // Only the local table can be null, when the mode has no scores yet; the server table exists
    // from the start, if empty. Outputs the caller passes as null are skipped.
    const TScoreTable* table = local ? data_->LocalTable() : &data_->serverTable;
    if (table == nullptr || index < 0 || index >= int(table->rows.size())) {
        return false;
    }
    const TScoreRow& row = table->rows[std::size_t(index)];
    if (rank)
        *rank = row.rank;
    if (name)
        *name = row.name;
    if (anonymous)
        *anonymous = row.anonymous;
    if (score)
        *score = row.score;
    if (gameData)
        *gameData = row.gameData;
    return true;
}

// Source 0 finds the player's first local row not yet submitted, 2 the first local row of either
// kind, and 1 the player's row in the server table. Other values find nothing.
bool TLhHiscores::FindPlayerScore(int source, int* score, int* rank, TString* gameData) const {
    const TLhHiscoresData& d = *data_;
    const TScoreTable* local = d.LocalTable();
    const TScoreRow* found = nullptr;
    if (source == 0 || source == 2) {
        for (std::size_t i = 0; local && i < local->rows.size() && !found; ++i) {
            const TScoreRow& row = local->rows[i];
            if (row.name == d.player && (source == 2 || !row.submitted)) {
                found = &row;
            }
        }
    } else if (source == 1) {
        // The row the service itself flagged is the surest match; searching by name is the
        // fallback.
        if (d.ownRow >= 0 && d.ownRow < int(d.serverTable.rows.size())) {
            found = &d.serverTable.rows[std::size_t(d.ownRow)];
        } else {
            // The server lists account names, which may differ from the local player name: a
            // remembered account is tried first, then the last submission's name, then the player.
            auto account = d.local.accounts.find(d.player);
            const TString name = account != d.local.accounts.end() ? account->second.name
                                 : d.username.IsNotEmpty()         ? d.username
                                                                   : d.player;
            for (const TScoreRow& server : d.serverTable.rows) {
                if (found || server.name != name || !local) {
                    continue;
                }
                // The name alone is not enough, so a local row with the same guid must confirm it.
                // For a server score of 500 and local scores 900, 500 and 300, the guids of the
                // first two are compared and the loop stops at 300; this relies on falling order.
                for (const TScoreRow& mine : local->rows) {
                    if (mine.score < server.score) {
                        break;
                    }
                    if (mine.name == d.player && mine.guid == server.guid) {
                        found = &server;
                        break;
                    }
                }
            }
        }
    }
    if (found == nullptr) {
        return false;
    }
    if (score)
        *score = found->score;
    if (rank)
        *rank = found->rank;
    if (gameData)
        *gameData = found->gameData;
    return true;
}

bool TLhHiscores::GetUserCredentials(TString* name, TString* password) const {
    auto account = data_->local.accounts.find(data_->player);
    if (account == data_->local.accounts.end()) {
        return false;
    }
    if (name)
        *name = account->second.name;
    if (password)
        *password = account->second.pass;
    return true;
}

// The result tells whether the store was written, not whether the score earned a place in the
// table.
bool TLhHiscores::AddLocalScore(int score, bool keepBest, const TString& gameData) {
    TLhHiscoresData& d = *data_;
    InsertLocalScore(d.local, d.player, d.gameMode, d.version, score, keepBest, gameData,
                     NewScoreGuid());
    return SaveLocalStore();
}

bool TLhHiscores::AddLocalScoreOnce(int score, const TString& guid, const TString& medalName) {
    TLhHiscoresData& d = *data_;
    bool added =
        InsertLocalScore(d.local, d.player, d.gameMode, d.version, score, false, TString(), guid);
    if (medalName.IsNotEmpty()) {
        // The medal call stands first in the condition on purpose: with `added` in front, a score
        // just inserted would short-circuit it and the medal would be lost.
        added = KS50::AddLocalMedal(d.local, d.player, d.gameMode, medalName, false, TString()) ||
                added;
    }
    // With nothing added there is nothing to write, which counts as success; false therefore means
    // that a change was made but not stored.
    return !added || SaveLocalStore();
}

bool TLhHiscores::AddLocalMedal(const TString& medalName, bool perMode, const TString& gameData) {
    TLhHiscoresData& d = *data_;
    // As above, a medal that changed nothing skips the write and returns true.
    return !KS50::AddLocalMedal(d.local, d.player, d.gameMode, medalName, perMode, gameData) ||
           SaveLocalStore();
}

int TLhHiscores::GetUserMedalCount() const {
    const TMedalList* medals = data_->PlayerMedals();
    return medals ? int(medals->size()) : 0;
}

int TLhHiscores::CountUnsubmittedMedals() const {
    const TMedalList* medals = data_->PlayerMedals();
    int count = 0;
    // The null test sits in the loop condition, so a player without medals gets 0; three medals
    // with one submitted give 2.
    for (std::size_t i = 0; medals && i < medals->size(); ++i) {
        count += (*medals)[i].submitted ? 0 : 1;
    }
    return count;
}

}  // namespace KS50
