// Puts a hand-stepped application timer in place for the lifetime of a test.
#pragma once

#include "core/time/app_time.h"

namespace KS50 {

class TFakeAppTime {
public:
    explicit TFakeAppTime(int start = 0) : previous_(SetAppTimeSource(&Now)) { now_ = start; }
    ~TFakeAppTime() { SetAppTimeSource(previous_); }

    TFakeAppTime(const TFakeAppTime&) = delete;
    TFakeAppTime& operator=(const TFakeAppTime&) = delete;

    void Set(int milliseconds) { now_ = milliseconds; }
    void Advance(int milliseconds) { now_ = TimeAdd(now_, milliseconds); }
    int Get() const { return now_; }

private:
    static int Now() { return now_; }
    static inline int now_ = 0;
    TAppTimeSource previous_;
};

}  // namespace KS50
