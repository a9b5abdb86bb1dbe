#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

// Every text the player sees, keyed by label, so that the game is translated by replacing data
// files. Rows come from spreadsheet XML files ("strings.xml" and further "string*.xml" files),
// optionally compressed behind a "ZXML" header. Used from the main thread only.
class TStringTable {
public:
    using TEntryList = std::vector<std::pair<TString, TString>>;

    // Empties the table, then adds the rows of one file.
    bool LoadFile(const TString& name);
    // Adds the rows of one file (a virtual name); later rows replace earlier ones of the same
    // label. False when the file cannot be opened or its compressed form is refused.
    bool ParseFile(const TString& name);
    // Adds the rows of a file image already in memory; `source` names it in log lines.
    bool ParseMemory(const char* data, size_t length, const TString& source);

    // The start-up load: "strings.xml" from the file index, then every "string*.xml" directly in
    // the user folder, then in the common folder, so the latter win. Returns whether
    // "strings.xml" was read.
    bool LoadStartupFiles();

    // The text of a label with its escapes substituted; "#####" (and a log line) when the label,
    // an argument or a nested label is missing.
    TString Lookup(const TString& label, int count, const TString* arguments) const;
    TString GetString(const TString& label, const TString& a1 = TString(),
                      const TString& a2 = TString(), const TString& a3 = TString(),
                      const TString& a4 = TString(), const TString& a5 = TString()) const;

    // Whether the label has a row; asks without the missing-label log line, for callers that
    // probe how far a numbered run of labels goes.
    bool Contains(const TString& label) const { return m_strings.count(label) != 0; }

    // Appends the (label, stored text) pairs meant for Flash movies.
    void GetFlashStrings(TEntryList& list) const;

    void Clear() { m_strings.clear(); }
    size_t Size() const { return m_strings.size(); }

    // The string-test answer is read once per process; tests that change `stringtest` call this
    // so that the next lookup reads it again.
    static void ForgetStringTestMode();

private:
    bool Expand(const TString& label, const TString& text, int count, const TString* arguments,
                TString& result) const;
    bool AppendEscape(const char* name, size_t length, int count, const TString* arguments,
                      TString& result) const;
    bool AppendArgument(const TString& argument, TString& result) const;
    bool AppendLabelText(const TString& label, TString& result) const;
    void ParseRows(const char* text, size_t length);

    std::map<TString, TString> m_strings;
};

}  // namespace KS50
