/*
 * Turns the keys, characters, clicks and messages that reach a modal window into button presses,
 * focus moves, window pops and opened links. Hot keys are written and looked up through the same
 * normalising function, so spellings that differ in case or modifier order meet in one map entry.
 * Focus that lands on the window is passed to its focus child. The mouse and covering windows are
 * kept as plain pointers and are not owned here.
 */
#include "core/window/modal_window.h"

#include <algorithm>
#include <string>

#include "core/debug/log.h"
#include "core/input/key_names.h"
#include "core/text/format.h"
#include "core/thread/task_list.h"
#include "core/window/button.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "core/window/window_spider.h"

namespace KS50 {

namespace {

constexpr const char* kHotKeyMarker = "@";
constexpr TCodePoint kEnterChar = 13;
constexpr TCodePoint kEscapeChar = 27;

// A text shorter than the prefix compares unequal, so it gives false without a length check.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

void* TModalWindow::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

TModalWindow::TModalWindow()
    : mouseWindows_(std::make_unique<TWindowList>()),
      taskList_(std::make_unique<TTaskList>()),
      clock_(TClock::Create()) {
    AddFixedFlags(kWindowModal);
}

TModalWindow::~TModalWindow() {
    // The manager may already be gone. The posted message names the window by its id text and
    // carries no pointer to it.
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->PostMessage(
            std::make_unique<TMessage>(TMessage::kModalClosed, GetIdString(), nullptr));
        manager->OnModalDestroying(this);
    }
    // Reset by hand, the tasks go before clock_; the implicit member order would release the clock
    // first. unique_ptr clears itself before deleting, so a task that calls AddTask or ClearTasks
    // while dying meets the null checks there.
    taskList_.reset();
    mouseWindows_.reset();
}

bool TModalWindow::OnNewParent() {
    clock_->Start();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    if (message->GetKind() == TMessage::kCloseWindow) {
        // A close message without a name is left unhandled. With a name it counts as handled even
        // when there is no manager to pop the window.
        if (message->GetName().IsEmpty()) {
            return false;
        }
        if (TWindowManager* manager = TWindowManager::Get()) {
            manager->PopModalWindow(message->GetName());
        }
        return true;
    }
    const std::string name = message->GetName().CStr();
    if (!StartsWith(name, kLinkPrefix)) {
        return false;
    }
    // "http=abc" opens "abc"; a bare "http=" is consumed but opens nothing.
    const std::string link = name.substr(std::char_traits<char>::length(kLinkPrefix));
    TPlatformServices* platform = TPlatformServices::Get();
    if (!link.empty() && platform != nullptr) {
        platform->OpenUrl(TString(link.c_str()));
    }
    return true;
}

bool TModalWindow::OnMouseDown(const TPoint& /*point*/) {
    TWindowManager* manager = TWindowManager::Get();
    // The click is consumed only when it really moves the focus; otherwise false leaves it
    // unhandled.
    if (focusChild_ != nullptr && manager != nullptr && focusChild_ != manager->GetFocus()) {
        manager->SetFocus(focusChild_);
        return true;
    }
    return false;
}

bool TModalWindow::OnChar(const TString& text) {
    // Empty text becomes 0, which matches neither key below.
    const TCodePoint typed = text.IsEmpty() ? 0 : text.CharAt(0);
    if (typed != kEnterChar && typed != kEscapeChar) {
        return false;
    }
    FindDefault buttons;
    ForEachChild(buttons, false);
    TButton* button = typed == kEnterChar ? buttons.defaultButton : buttons.cancelButton;
    // A missing button, or one whose RunCommand returns false, falls through to the default
    // action, sent to the focused window or else to this one. Enter and Escape therefore count as
    // handled either way.
    if (button != nullptr && button->RunCommand()) {
        return true;
    }
    TWindowManager* manager = TWindowManager::Get();
    TWindow* focus = manager != nullptr ? manager->GetFocus() : nullptr;
    SendMessage(focus != nullptr ? focus : this,
                std::make_unique<TMessage>(TMessage::kDefaultAction, TString(), nullptr));
    return true;
}

bool TModalWindow::OnKeyDown(int keyCode, int modifiers) {
    TString pressed;
    if ((modifiers & 1) != 0) {
        pressed += "shift-";
    }
    if ((modifiers & 2) != 0) {
        pressed += "ctrl-";
    }
    if ((modifiers & 4) != 0) {
        pressed += "alt-";
    }
    const TString keyName = GetKeyName(keyCode);
    // The exact combination wins over the "@" binding, which ignores modifiers. F1 with modifiers
    // 3 looks up "shift-ctrl-f1" first, then "@f1".
    auto found = hotKeys_.find(NormalizeHotKey(pressed + keyName));
    if (found == hotKeys_.end()) {
        // Stored keys are normalised, so the fallback must be too, or "@Escape" never matches.
        found = hotKeys_.find(NormalizeHotKey(TString(kHotKeyMarker) + keyName));
    }
    if (found == hotKeys_.end()) {
        return false;
    }
    // PressHotKey takes the name by reference, so the copy keeps it valid if the press changes
    // hotKeys_.
    const TString buttonName = found->second;
    PressHotKey(buttonName);
    SwallowNextChar();
    return true;
}

void TModalWindow::OnSetFocus(TWindow* /*previous*/) {
    if (focusChild_ != nullptr) {
        if (TWindowManager* manager = TWindowManager::Get()) {
            manager->SetFocus(focusChild_);
        }
    }
}

// "Ctrl-Shift-a" and "shift-control-A" both become "shift-ctrl-A", so the later binding replaces
// the earlier one.
void TModalWindow::SetHotKey(const TString& key, const TString& buttonName) {
    const TString normalised = NormalizeHotKey(key);
    if (buttonName.IsEmpty()) {
        hotKeys_.erase(normalised);
    } else {
        hotKeys_[normalised] = buttonName;
    }
}

TString TModalWindow::NormalizeHotKey(const TString& text) {
    std::string lower = text.CStr();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    std::string prefix;
    std::string key;
    // A lone "@" is not a prefix but the key itself, hence the size test.
    if (lower.size() > 1 && StartsWith(lower, kHotKeyMarker)) {
        prefix = kHotKeyMarker;
        key = lower.substr(1);
    } else {
        if (lower.find("shift-") != std::string::npos) {
            prefix += "shift-";
        }
        if (lower.find("ctrl-") != std::string::npos ||
            lower.find("control-") != std::string::npos) {
            prefix += "ctrl-";
        }
        if (lower.find("alt-") != std::string::npos) {
            prefix += "alt-";
        }
        key = lower;
        // Modifiers may come in any order, so passes repeat until one strips nothing. The size
        // test keeps at least one character as the key: "ctrl--" leaves "-".
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (const char* word : {"shift-", "ctrl-", "control-", "alt-"}) {
                if (key.size() > std::char_traits<char>::length(word) && StartsWith(key, word)) {
                    key.erase(0, std::char_traits<char>::length(word));
                    stripped = true;
                }
            }
        }
    }
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
        key[0] = static_cast<char>(key[0] - 'a' + 'A');
    }
    return TString((prefix + key).c_str());
}

void TModalWindow::PressHotKey(const TString& buttonName) {
    TWindow* window = FindNamed(buttonName);
    // The kind check must come before the cast, since the name may belong to a window that is no
    // button.
    if (window != nullptr && window->IsKindOf(TButton::ClassId())) {
        static_cast<TButton*>(window)->Press();
        return;
    }
    Log(Format("ERROR: Hot key button not found. Button:'%s'", buttonName));
}

TString TModalWindow::GetIdString() const {
    // Short serials are padded with spaces to eight characters: 255 gives six spaces and "ff".
    return Format("%8x", GetSerial());
}

void TModalWindow::SetFocusChild(TWindow* child) {
    focusChild_ = child;
    TWindowManager* manager = TWindowManager::Get();
    if (manager != nullptr && manager->GetFocus() == this) {
        manager->SetFocus(child);
    }
}

void TModalWindow::AddMouseWindow(TWindow* window) {
    // Refusing duplicates lets RemoveMouseWindow erase a single entry.
    if (!HasMouseWindow(window)) {
        mouseWindows_->PushBack(window);
    }
}

void TModalWindow::RemoveMouseWindow(TWindow* window) {
    auto found = std::find(mouseWindows_->begin(), mouseWindows_->end(), window);
    if (found != mouseWindows_->end()) {
        mouseWindows_->Erase(found);
        mouseListChanged_ = true;
    }
}

bool TModalWindow::HasMouseWindow(TWindow* window) const {
    return std::find(mouseWindows_->begin(), mouseWindows_->end(), window) != mouseWindows_->end();
}

void TModalWindow::SetCoverChild(TWindow* window, bool covers) {
    if (covers) {
        // A set counts a window once however often it reports, and the opaque flag stays until the
        // last covering window is erased.
        coveringWindows_.insert(window);
    } else {
        coveringWindows_.erase(window);
    }
    const std::uint32_t flags = GetFlags();
    const std::uint32_t wanted =
        coveringWindows_.empty() ? flags & ~kWindowOpaque : flags | kWindowOpaque;
    if (wanted != flags) {
        SetFlags(wanted);
    }
}

// Without a task list the task is destroyed on return, as the parameter owns it.
void TModalWindow::AddTask(std::unique_ptr<TTask> task) {
    if (taskList_ != nullptr) {
        taskList_->Add(std::move(task));
    }
}

void TModalWindow::RunTasks(int phase) {
    if (taskList_ != nullptr) {
        taskList_->Run(phase);
    }
}

void TModalWindow::ClearTasks() {
    if (taskList_ != nullptr) {
        taskList_->Clear();
    }
}

}  // namespace KS50
