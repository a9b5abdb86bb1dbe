#include "core/settings/settings.h"

#include <tinyxml.h>

#include <atomic>

#include "core/crypto/cipher.h"
#include "core/settings/xml_document.h"
#include "core/thread/thread_number.h"

namespace KS50 {

namespace {

const char kSettingsFile[] = "::assets/settings.xml";

const char kEncryptionKey[] = "encryptionkey";
const char kCheatCode[] = "cheatcode";
const char kComputerId[] = "computerid";
const char kCheatMode[] = "cheatmode";

TSettings::TChangeListener g_changeListener = nullptr;
TSettings::TPathStep g_pathStep = nullptr;
// Read by any thread that keeps a parsed value (a script state's time limit).
std::atomic<unsigned> g_version{0};

bool AffectsCheatMode(const TString& key) {
    return key == kEncryptionKey || key == kCheatCode || key == kComputerId;
}

}  // namespace

std::map<TString, TString>& TSettings::Store() {
    static std::map<TString, TString> store;
    return store;
}

TString TSettings::Get(const TString& key, const TString& defaultValue) {
    const auto& store = Store();
    auto found = store.find(key);
    return found == store.end() ? defaultValue : found->second;
}

unsigned TSettings::Version() {
    return g_version.load(std::memory_order_relaxed);
}

void TSettings::Set(const TString& key, const TString& value) {
    Store()[key] = value;
    g_version.fetch_add(1, std::memory_order_relaxed);
    if (AffectsCheatMode(key))
        UpdateCheatMode();
    if (g_changeListener)
        g_changeListener(key, value);
}

void TSettings::Clear() {
    Store().clear();
    g_version.fetch_add(1, std::memory_order_relaxed);
}

void TSettings::SetChangeListener(TChangeListener listener) {
    g_changeListener = listener;
}

void TSettings::SetPathStep(TPathStep step) {
    g_pathStep = step;
}

void UpdateCheatMode() {
    TString code = TSettings::Get(kCheatCode, TString());
    TString key = TSettings::Get(kEncryptionKey, TString());
    TString machine = TSettings::Get(kComputerId, TString());
    bool on = false;
    // A code that fails to decipher comes back empty; without a machine id to match it would
    // then switch developer mode on for anyone.
    if (code.IsNotEmpty() && key.IsNotEmpty() && machine.IsNotEmpty()) {
        TCipher cipher(key);
        on = cipher.DecryptString(code) == machine;
    }
    // Written past Set on purpose: the platform record is not told of the developer switch.
    TSettings::Store()[kCheatMode] = on ? "1" : "0";
    g_version.fetch_add(1, std::memory_order_relaxed);
}

namespace {

void ApplySettingsDocument(const TiXmlDocument& document) {
    UpdateCheatMode();
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    for (const TiXmlElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        // Only a leading text node counts: an element that opens with a nested element or a
        // comment stores the empty value.
        const TiXmlNode* first = element->FirstChild();
        const TiXmlText* text = first ? first->ToText() : nullptr;
        TSettings::Set(element->Value(), text ? TString(text->Value()) : TString());
    }
}

}  // namespace

bool LoadSettingsText(const TString& xml) {
    TiXmlDocument document;
    if (!ParseString(document, xml))
        return false;
    ApplySettingsDocument(document);
    return true;
}

bool LoadSettingsFile() {
    AssignThreadNumber();
    if (g_pathStep)
        g_pathStep();
    TiXmlDocument document;
    if (!LoadXmlDocument(document, kSettingsFile))
        return false;
    ApplySettingsDocument(document);
    return true;
}

}  // namespace KS50
