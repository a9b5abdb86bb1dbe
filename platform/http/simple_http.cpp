/*
 * Builds one HTTP request from text pieces and hands it to a THttpTransfer that runs on its own
 * thread. SetRequest resets the address, form and parameter state, AddParameter extends the
 * address or the form, and Start copies the result into a new transfer. The getters then read that
 * shared record, and without one they report a failed transfer.
 */
#include "platform/http/simple_http.h"

#include <string>

#include "core/text/format.h"
#include "platform/http/http_transfer.h"

namespace KS50 {

TSimpleHttp::TSimpleHttp() = default;

TSimpleHttp::~TSimpleHttp() {
    ReleaseTransfer();
}

// The flag is set before the reference is dropped: the worker polls it as its sign to cancel, and
// its own reference keeps the record alive until it ends.
void TSimpleHttp::ReleaseTransfer() {
    if (transfer_) {
        transfer_->Release();
        transfer_.reset();
    }
}

void TSimpleHttp::SetRequest(const TString& url, bool post, const TString& destinationFile) {
    url_ = url;
    post_ = post;
    destination_ = destinationFile;
    form_ = TString();
    firstParameter_ = true;
    ReleaseTransfer();
}

void TSimpleHttp::AddParameter(const TString& name, const TString& value) {
    // Parameters a=1 and b=2 make the form "a=1&b=2" for a POST, or add "?a=1&b=2" to the address
    // for a GET. Only the value is encoded.
    TString& target = post_ ? form_ : url_;
    if (post_) {
        if (!firstParameter_) {
            target += "&";
        }
    } else {
        target += firstParameter_ ? "?" : "&";
    }
    target += name;
    target += "=";
    target += UrlEncode(value);
    firstParameter_ = false;
}

void TSimpleHttp::AddIntParameter(const TString& name, int value) {
    AddParameter(name, Format("%d", value));
}

void TSimpleHttp::Start(int flags) {
    ReleaseTransfer();
    auto transfer = std::make_shared<THttpTransfer>(
        std::string(url_.CStr()), std::string(destination_.CStr()),
        std::string(form_.CStr(), std::size_t(form_.ByteLength())), post_, flags, timeouts_);
    // After a failed launch transfer_ stays empty, which GetStatus reports as kHttpFailed.
    if (THttpTransfer::Launch(transfer)) {
        transfer_ = std::move(transfer);
    }
}

int TSimpleHttp::GetStatus() const {
    return transfer_ ? transfer_->GetStatus() : kHttpFailed;
}

const char* TSimpleHttp::GetContents() const {
    return transfer_ ? transfer_->GetContents() : nullptr;
}

long TSimpleHttp::GetResponseCode() const {
    return transfer_ && transfer_->GetStatus() != kHttpRunning ? transfer_->GetResponseCode() : 0;
}

TString UrlEncode(const TString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const char* bytes = text.CStr();
    const int length = text.ByteLength();
    std::string out;
    out.reserve(std::size_t(length) * 3);
    for (int i = 0; i < length; ++i) {
        // Unsigned, so that byte 0xC3 gives the table indexes 12 and 3, hence "%C3", and never a
        // negative index.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return TString(out.c_str(), int(out.size()));
}

}  // namespace KS50
