// What the metrics handler keeps of a run: the latest value of every game-state name, one
// stopwatch per name, the output folder and files, and the play time of earlier runs; and the
// blocks of columns that become comma-separated lines of the metrics file.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

class TMetricsSession;

// One column of a block.
class TGameStateValue {
public:
    explicit TGameStateValue(const TString& argument) : argument_(argument) {}
    virtual ~TGameStateValue() = default;
    virtual TString GetValue(const TMetricsSession& session) const = 0;

protected:
    TString argument_;
};

// "add-state": the latest value of a game-state name; empty when never seen.
class TStatusValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetValue(const TMetricsSession& session) const override;
};

// "add-timer": a stopwatch in whole seconds; "0" when there is none.
class TElapsedTimeValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetValue(const TMetricsSession& session) const override;
};

// "add-value": the text itself.
class TConstValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetValue(const TMetricsSession& session) const override;
};

class TStatusBlock {
public:
    TStatusBlock() = default;
    explicit TStatusBlock(const TString& name) : name_(name) {}
    virtual ~TStatusBlock() = default;

    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    void Add(std::shared_ptr<TGameStateValue> value) { columns_.push_back(std::move(value)); }
    std::vector<TString> Evaluate(const TMetricsSession& session) const;

private:
    TString name_;
    std::vector<std::shared_ptr<TGameStateValue>> columns_;
};

class TMetricsSession {
public:
    TMetricsSession();
    // Writes the machine specs lines.
    ~TMetricsSession();
    TMetricsSession(const TMetricsSession&) = delete;
    TMetricsSession& operator=(const TMetricsSession&) = delete;

    // Total play time in milliseconds: this run's plus the earlier runs'.
    int GetElapsed() const;
    int GetSavedTime() const { return savedTime_; }
    // A stopwatch's reading in milliseconds (running ones count up to now); false when there
    // is none of that name.
    bool ReadStopwatch(const TString& name, int* milliseconds) const;
    // The latest value of a name; empty when never seen.
    TString GetStatus(const TString& name) const;
    void SetStatus(const TString& name, const TString& value) { values_[name] = value; }

    // The output folder, accepted only when it is the user data folder: scripts can set this
    // value, and the metrics must never be written anywhere else. False when refused.
    bool SetFolder(const TString& folder);
    // A plain file name inside the folder ("/" put in front when missing); false when refused.
    bool SetOutputFile(const TString& name);
    void LoadTime();
    void SaveTime() const;
    void UpdateTimer(const TString& name, const TString& value);
    TString FilterElapsed(const TString& name, const TString& value) const;

    const TString& GetOutputPath() const { return outputPath_; }
    // One line: prefix, the stamp, then each field, quoted as CSV fields are; appended to the
    // output file, or lost when it cannot be opened.
    void AppendCsvLine(const TString& prefix, const std::vector<TString>& fields) const;
    void WriteSpecs();

private:
    struct TStopwatch {
        int accumulated = 0;
        int startedAt = 0;
        bool running = false;
    };

    std::map<TString, TString> values_;
    std::map<TString, TStopwatch> stopwatches_;
    int startTime_;
    int savedTime_ = 0;
    TString folder_;
    TString fileName_ = "/metrics.txt";
    TString outputPath_;
    TString timePath_;
};

// "dd.mm.yyyy,hh:mm:ss,seconds" with the local date and time and the total play time.
TString FormatMetricsTimestamp(int elapsedMilliseconds);
// A field as CSV writes it: inner double quotes doubled, the whole enclosed in double quotes
// unless it starts with a digit and holds no comma.
TString FormatCsvField(const TString& text);

}  // namespace KS50
