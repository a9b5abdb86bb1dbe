#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/device_host.h"

namespace {

using KS50::TLoopMessage;

// Plays a script of messages and writes down what the loop did: "M" a dispatched message,
// "T" a dispatched timer, "F" a frame, "p" a drain of the event queue.
class ScriptedDriver final : public KS50::TLoopDriver {
public:
    explicit ScriptedDriver(const std::string& script) {
        for (char c : script) {
            TLoopMessage m;
            m.kind = c == 'T'   ? TLoopMessage::kTimer
                     : c == 'Q' ? TLoopMessage::kQuit
                                : TLoopMessage::kOther;
            // '.' stands for a moment with no message waiting.
            messages.push_back(c == '.' ? nullptr : new TLoopMessage(m));
        }
    }
    ~ScriptedDriver() override {
        for (TLoopMessage* m : messages)
            delete m;
    }
    bool TakeMessage(TLoopMessage* message) override {
        if (messages.empty())
            return false;
        TLoopMessage* next = messages.front();
        messages.pop_front();
        if (!next)
            return false;
        *message = *next;
        delete next;
        return true;
    }
    void DispatchMessage(const TLoopMessage& message) override {
        log += message.kind == TLoopMessage::kTimer ? "T" : "M";
    }
    void RenderFrame() override { log += "F"; }
    void PumpEventsNow() override { log += "p"; }

    std::deque<TLoopMessage*> messages;
    std::string log;
};

std::string Frames(const std::string& log) {
    std::string out;
    for (char c : log)
        if (c != 'p')
            out += c;
    return out;
}

TEST(MainLoop, FramesComeWhenNoMessageWaitsOrAfterTwoTimers) {
    const std::pair<const char*, const char*> cases[] = {
        // Ordinary messages are dispatched one per pass, without frames between them.
        {"MMMQ", "MMM"},
        {"M.MQ", "MFM"},
        {"..Q", "FF"},
        // Two timers in a row make a frame although more messages wait.
        {"TTMQ", "TTFM"},
        {"TTTTQ", "TTFTTF"},
        // A timer does not end the pass; the ordinary message after it does.
        {"TMQ", "TM"},
        {"T.Q", "TF"},
    };
    for (const auto& [script, expected] : cases) {
        ScriptedDriver driver(script);
        KS50::RunMessageLoop(driver);
        EXPECT_EQ(Frames(driver.log), expected) << script;
    }
}

TEST(MainLoop, EventQueueIsDrainedBeforeEveryMessageTaken) {
    ScriptedDriver driver("TTM.Q");
    KS50::RunMessageLoop(driver);
    EXPECT_EQ(driver.log, "pTpTFpMpFp");
}

}  // namespace
