// TLhHiscores: the high-score client. It keeps the installation's local tables, medals and
// remembered accounts, and talks to the online service: categories, scores of a category,
// submissions of a score (with or without medals) or of medals alone. Each online operation
// starts one request and returns; the caller polls with Poll until it returns 0 or 2.
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {

struct TLhHiscoresData;

enum THiscoreRequestField {
    kHiscoreFieldLanguage = 0,
    kHiscoreFieldPlayer = 1,
    kHiscoreFieldGameMode = 2,
};

enum THiscoreSubmitFlags {
    kHiscoreSubmitScore = 1,
    kHiscoreSubmitMedals = 2,
};

enum THiscorePollResult {
    kHiscoreDone = 0,
    kHiscoreRunning = 1,
    kHiscoreFailed = 2,
};

class TLhHiscores {
public:
    explicit TLhHiscores(bool keepLocalStore);
    ~TLhHiscores();
    TLhHiscores(const TLhHiscores&) = delete;
    TLhHiscores& operator=(const TLhHiscores&) = delete;

    void SetRequestField(int kind, const TString& value);

    void RequestCategoryInformation();
    int GetTableCount() const;
    bool GetTableName(int index, TString* name) const;
    void RequestScores(int categoryIndex);

    bool Submit(const TString& name, const TString& password, bool remember, int flags);
    bool SubmitScore(const char* name, const char* password, bool remember, bool withMedals);
    bool SubmitMedals(const char* medalText, const char* name, const char* password, bool remember);
    int Poll(TString* errorText, bool* qualified);

    int GetScoreCount(bool local) const;
    bool GetScoreEntry(bool local, int index, int* rank, TString* name, bool* anonymous, int* score,
                       TString* gameData) const;
    bool FindPlayerScore(int source, int* score, int* rank, TString* gameData) const;
    bool GetUserCredentials(TString* name, TString* password) const;

    // Each adds to the local table and writes the table whole. False when the disk refused the
    // write: the entry stays in the table held in memory, and the next write carries it.
    bool AddLocalScore(int score, bool keepBest, const TString& gameData);
    bool AddLocalMedal(const TString& medalName, bool perMode, const TString& gameData);
    // The score kept under `guid` and, when one is named, the medal (per game), in one write of
    // the table, made only when either is new to it: a row with that guid is that score
    // already. False when the disk refused the write; what is new stays in the table held in
    // memory, as with AddLocalScore.
    bool AddLocalScoreOnce(int score, const TString& guid, const TString& medalName);
    // Writes the local table whole (when the client keeps one); false when the disk refused it.
    bool SaveLocalStore();
    // Why the last write of the local table was refused, as the system gave it; empty once a
    // write went through.
    TString GetStoreError() const;
    int GetUserMedalCount() const;
    int CountUnsubmittedMedals() const;

    // The address HTTP requests go to.
    TString GetServerUrl() const;
    // Whether the servlet stub answers instead of HTTP.
    bool UsesServletStub() const;

protected:
    // An accepted submission marked what it sent, and the write of those marks was refused:
    // they live in memory only, so unless a later write carries them the same rows and medals
    // go again at the next start. Once per poll that ends the submission; the base tells no one.
    virtual void OnLocalStoreRefused() {}

private:
    void ReportFailure(TString* errorText) const;
    bool CheckReplyStatus();
    bool ReadScoreReply();
    bool ReadCategoryReply();
    int PollSubmission(TString* errorText, bool* qualified);
    void RememberAccount(const TString& name, const TString& password, bool remember);
    // A form for the server holding what every request carries: the language and the
    // protocol version.
    void BeginServerRequest();
    void StartRequest();

    std::unique_ptr<TLhHiscoresData> data_;
};

}  // namespace KS50
