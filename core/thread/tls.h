#pragma once

#include <memory>

namespace KS50 {

struct TLhTLSData;

// One thread-local storage slot: every thread sees its own value, null until it sets one.
class TLhTLS {
public:
    TLhTLS();
    virtual ~TLhTLS();

    TLhTLS(const TLhTLS&) = delete;
    TLhTLS& operator=(const TLhTLS&) = delete;

    void SetValue(void* value);
    void* GetValue() const;

private:
    std::unique_ptr<TLhTLSData> data_;
};

}  // namespace KS50
