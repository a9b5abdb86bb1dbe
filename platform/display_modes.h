// The screen's modes as the game sees them, and the test whether a window fits the desktop.
#pragma once

#include <functional>
#include <memory>
#include <set>

namespace KS50 {

struct TDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// An ordered set of display modes. The order is width x height x bits per pixel; two modes with
// the same product count as one entry, and the first one added is kept.
class TDisplayModeList {
public:
    TDisplayModeList() = default;
    ~TDisplayModeList() { Clear(); }
    TDisplayModeList(const TDisplayModeList&) = delete;
    TDisplayModeList& operator=(const TDisplayModeList&) = delete;

    // Takes the record; one equal by the ordering to a kept record is deleted instead.
    void Add(TDisplayMode* mode);
    // The record after the one equal to `mode`; the first for null; null at the end or when
    // `mode` is not in the set.
    const TDisplayMode* Next(const TDisplayMode* mode) const;
    void Clear();
    size_t Size() const { return modes_.size(); }

private:
    struct ByProduct {
        bool operator()(const std::unique_ptr<TDisplayMode>& a,
                        const std::unique_ptr<TDisplayMode>& b) const;
    };
    std::set<std::unique_ptr<TDisplayMode>, ByProduct> modes_;
};

// The product the list orders by, in 64 bits so that large modes cannot overflow it.
long long DisplayModeOrder(const TDisplayMode& mode);

// Makes or changes the device with the multisample count asked for (2, 4 or 6; anything else
// is none), retrying with 2 fewer samples until the device has the count it was asked for or
// none was asked. `change` makes the device and answers the count it got (-1 on failure).
// Returns the last count asked for.
int ChangeDeviceWithMultisample(int multisample, const std::function<int(int samples)>& change);

// Whether a window of this client size fits on the primary desktop with its frame and title.
bool CanFitWindow(int width, int height);
// The rule behind it, on a given desktop and frame allowance (both axes strictly greater).
bool CanFitWindowOn(int desktopWidth, int desktopHeight, int frameWidth, int frameHeight, int width,
                    int height);

}  // namespace KS50
