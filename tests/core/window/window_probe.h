// Windows that record what reaches them, for tests of the window tree and input routing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "tests/core/window/fake_platform_services.h"

namespace KS50::test {

using TCallLog = std::vector<std::string>;

// Records "name:hook x,y" for every input hook; answers as told.
template <typename Base>
class TProbe : public Base {
public:
    TProbe(TCallLog* log, const char* name, const TRect& rect, bool handles = false)
        : handles(handles), log_(log) {
        this->SetName(name);
        this->SetPosition(rect.left, rect.top);
        this->SetSize(rect.Width(), rect.Height());
    }

    bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p); }
    bool OnMouseMove(const TPoint& p) override { return Note("move", p); }
    bool OnMouseButton(const TPoint& p, int) override { return Note("button", p); }
    bool OnMouseLeave() override {
        log_->push_back(std::string(this->GetName().CStr()) + ":leave");
        if (untrackOnLeave) {
            this->TrackMouse(false);
        }
        return false;
    }
    bool OnKeyDown(int key, int modifiers) override {
        log_->push_back(std::string(this->GetName().CStr()) + ":key " + std::to_string(key));
        return handles || Base::OnKeyDown(key, modifiers);
    }
    bool OnChar(const TString& text) override {
        log_->push_back(std::string(this->GetName().CStr()) + ":char " + text.CStr());
        return handles ? true : Base::OnChar(text);
    }
    bool OnMessage(TMessage* message) override {
        log_->push_back(std::string(this->GetName().CStr()) + ":message " +
                        std::to_string(message->GetKind()) + " " + message->GetName().CStr());
        return handlesMessages || Base::OnMessage(message);
    }
    void Draw() override { log_->push_back(std::string(this->GetName().CStr()) + ":draw"); }
    void OnModalPopped() override {
        log_->push_back(std::string(this->GetName().CStr()) + ":popped");
    }
    void OnFlagsChanged() override { ++flagChanges; }

    bool handles;
    bool handlesMessages = false;
    bool untrackOnLeave = true;
    int flagChanges = 0;

private:
    bool Note(const char* hook, const TPoint& p) {
        log_->push_back(std::string(this->GetName().CStr()) + ":" + hook + " " +
                        std::to_string(p.x) + "," + std::to_string(p.y));
        return handles;
    }

    TCallLog* log_;
};

using TProbeWindow = TProbe<TWindow>;
using TProbeModal = TProbe<TModalWindow>;

// Notes the kind and name of every message that has no target window, and lets it go on.
class TMessageRecorder : public TWindowMessageListener {
public:
    explicit TMessageRecorder(std::vector<std::string>* names) : names_(names) {}
    bool OnMessage(TMessage* message) override {
        names_->push_back(std::to_string(message->GetKind()) + " " + message->GetName().CStr());
        return false;
    }

private:
    std::vector<std::string>* names_;
};

inline TEvent Input(int kind, int x, int y, int detail = 0) {
    TEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.detail = detail;
    return event;
}

// A window manager over a root probe of 800 x 600, torn down with the test; the kind and name
// of every targetless message are noted.
class TProbeTree : public ::testing::Test {
protected:
    TProbeTree() {
        root = new TProbeModal(&log, "root", TRect(0, 0, 800, 600));
        manager.SetRootWindow(root);
        manager.AddMessageListener(std::make_unique<TMessageRecorder>(&messages));
    }
    ~TProbeTree() override { manager.Shutdown(); }

    // A child adopted by `parent` (adoption puts it at the front: the top of the z-order).
    TProbeWindow* Child(TWindow* parent, const char* name, const TRect& rect,
                        bool handles = false) {
        auto* child = new TProbeWindow(&log, name, rect, handles);
        parent->AdoptChild(child, false);
        return child;
    }

    FakePlatformServices platform;
    TWindowManager manager;
    TCallLog log;
    std::vector<std::string> messages;
    TProbeModal* root;
};

}  // namespace KS50::test
