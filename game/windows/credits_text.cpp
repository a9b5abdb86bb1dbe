/*
 * Turns a bracketed text file into font-tag markup, line by line. The reader collects pieces until
 * a newline completes a line, passes it through the markup step and appends the result. The header
 * colour arrives as ready text, in the form credits_colour_text makes.
 */
#include "game/windows/credits_text.h"

#include <cctype>

#include "core/files/file.h"
#include "core/files/file_data.h"
#include "core/text/format.h"

using KS50::TString;

namespace {

// The file layer's line buffer.
constexpr int kLineBuffer = 1024;

int channel(float value) {
    return int(KS50::ColorChannelByte(value));
}

}  // namespace

TString credits_colour_text(const KS50::TColor& colour) {
    // Opaque red (1, 0, 0, 1) gives "ff0000ff".
    return KS50::Format("%02x%02x%02x%02x", channel(colour.r), channel(colour.g), channel(colour.b),
                        channel(colour.a));
}

TString credits_line_markup(const TString& line, const TString& header) {
    std::string in = line.CStr();
    // The cast matters where char is signed: a byte above 127 would reach isspace as a negative
    // number, which it does not accept.
    while (!in.empty() && std::isspace(static_cast<unsigned char>(in.back()))) {
        in.pop_back();
    }
    const size_t first = in.find_first_not_of(" \t");
    // After the loop above, npos can only mean an empty line, which comes out as a bare newline.
    in.erase(0, first == std::string::npos ? in.size() : first);
    const std::string open = std::string("<font color='") + header.CStr() + "'>";
    std::string out;
    out.reserve(in.size() + 32);
    // Each bracket is replaced on its own with no pairing, so the tags balance only if the line's
    // brackets do.
    for (char c : in) {
        if (c == '[') {
            out += open;
        } else if (c == ']') {
            out += "</font>";
        } else {
            out += c;
        }
    }
    out += '\n';
    return TString(out.c_str());
}

bool credits_file_read(const TString& name, const TString& header, std::string& text) {
    KS50::TFile* file = KS50::FileOpen(name, KS50::kFileRead);
    if (file == nullptr) {
        return false;
    }
    char buffer[kLineBuffer];
    std::string line;
    while (KS50::FileGets(file, buffer, kLineBuffer) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            text += credits_line_markup(TString(line.c_str()), header).CStr();
            line.clear();
        }
    }
    // A last line that ends with the file instead of a newline is still held here.
    if (!line.empty()) {
        text += credits_line_markup(TString(line.c_str()), header).CStr();
    }
    KS50::FileClose(file);
    return true;
}
