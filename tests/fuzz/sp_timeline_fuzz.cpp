// Presentation timeline descriptions: the bytes choose tracks with show windows and key frames
// over the channel names with hostile values (huge, negative and non-finite numbers, texts
// where numbers belong, tables, functions, metatables that raise), keys out of order and at
// equal times; the timeline is loaded, played with hostile frame times, looping and not, and
// drawn. The Lua is built here from a closed vocabulary, so nothing loops. Pictures are never
// named: a picture file that is missing ends the run by design, and texts are left out since
// their drawing needs a device.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/entity.h"
#include "game/model/sp_timeline.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kKeys[] = {"t", "x", "y", "sx", "sy", "r", "rn", "a", "blend", "q"};
const char* const kValues[] = {
    "0",
    "-1",
    "0.5",
    "3",
    "2147483647",
    "1e300",
    "-1e300",
    "0/0",
    "1/0",
    "-1/0",
    "'12'",
    "'abc'",
    "true",
    "{}",
    "function() end",
    "setmetatable({}, { __index = function() error('raised') end })",
};
const float kFrameTimes[] = {0.016f, 0, -1, 0.3f, 1e30f, NAN, INFINITY, 5.2f};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

class TBuilder {
public:
    TBuilder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Value() { return kValues[Next() % Count(kValues)]; }
    std::string Pairs(int count, bool keyed) {
        std::string text = "{ ";
        for (int i = 0; i < count; ++i) {
            if (Next() % 8 == 0) {
                text += Value() + ", ";
                continue;
            }
            text += "{ ";
            const int fields = Next() % 5;
            for (int f = 0; f < fields; ++f) {
                text += keyed ? std::string(kKeys[Next() % Count(kKeys)]) + " = " + Value() + ", "
                              : Value() + ", ";
            }
            text += "}, ";
        }
        return text + "}";
    }
    std::string Track() {
        std::string text = "{ ";
        if (Next() % 4 != 0) {
            text += "show = " + (Next() % 8 == 0 ? Value() : Pairs(Next() % 3, false)) + ", ";
        }
        if (Next() % 4 != 0) {
            text += "params = " + (Next() % 8 == 0 ? Value() : Pairs(Next() % 6, true)) + ", ";
        }
        return text + "}";
    }
    std::string Description() {
        switch (Next() % 8) {
            case 0:
                return "d = " + Value();
            case 1:
                return "d = setmetatable({}, { __index = function() error('raised') end })";
            default: {
                std::string text = "d = { ";
                const int tracks = Next() % 5;
                for (int i = 0; i < tracks; ++i) {
                    text += (Next() % 10 == 0 ? Value() : Track()) + ", ";
                }
                return text + "}";
            }
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBuilder builder(data, size);
    KS50::TScript script;
    script.DoLuaString(builder.Description().c_str());
    std::unique_ptr<KS50::TLuaTable> description = script.GetGlobalTable("d");
    if (!description) {
        return 0;
    }
    sp_timeline timeline;
    timeline.load(*description);
    for (const std::unique_ptr<sp_track>& track : timeline.tracks) {
        if (!track->entity) {
            track->entity = std::make_unique<ent_2d>();
        }
    }
    for (int frame = 0; frame < 12; ++frame) {
        const uint8_t step = builder.Next();
        timeline.looping = (step & 0x80) != 0;
        timeline.advance(kFrameTimes[step % Count(kFrameTimes)]);
        timeline.draw();
        if (step % 16 == 15) {
            timeline.rewind();
        }
    }
    return 0;
}
