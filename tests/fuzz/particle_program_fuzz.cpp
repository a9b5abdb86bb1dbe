// Particle effect programs: the bytes choose expression trees over the whole node vocabulary
// (constants, members, every node with any argument count), which are compiled into the
// creation and animation programs and run over particles. Effects are Lua, but the Lua is
// ours here: only the compiler and the nodes see hostile shapes, so a step never loops.
#include <cstdint>
#include <string>
#include <vector>

#include "core/particles/particle_system.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

const char* const kNodes[] = {
    "add",       "sub",         "mul",      "div",        "unm",          "lt",     "le",
    "index",     "vindex",      "newindex", "assign",     "fTimeScale",   "fAge",   "fPick",
    "fSelect",   "fFade",       "fHsl",     "fOpenCycle", "fClosedCycle", "fAlpha", "fDistance",
    "f2dRadius", "f2dRotation", "fVec",     "fRange",     "fExpire",      "fLess",  "fLessEqual"};
const char* const kLeaves[] = {
    "pPosition", "pUp", "pScale",     "pColor",        "pFrame",
    "pOut",      "0/0", "1/0",        "-1/0",          "-1",
    "0",         "255", "Vec2(1, 2)", "Vec3(1, 2, 3)", "Color(1, 0.5, 0, 1)"};

class TBuilder {
public:
    TBuilder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string Expression(int depth) {
        const uint8_t b = Next();
        if (depth > 6 || b % 3 == 0) {
            if (b % 7 == 0) {
                return std::to_string(int(Next()) - 128);
            }
            return kLeaves[Next() % (sizeof(kLeaves) / sizeof(kLeaves[0]))];
        }
        std::string text = "CreateValue('";
        text += kNodes[Next() % (sizeof(kNodes) / sizeof(kNodes[0]))];
        text += "', {";
        const int count = Next() % 6;
        for (int i = 0; i < count; ++i) {
            text += (i ? ", " : "") + Expression(depth + 1);
        }
        return text + "})";
    }
    bool More() const { return at_ < size_; }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBuilder builder(data, size);
    std::string script = "pOut = Allocate(4)\nSetNumParticles(4)\n";
    for (int statement = 0; statement < 4 && builder.More(); ++statement) {
        script += statement % 2 ? "Anim(" : "pOut:Init(";
        script += builder.Expression(0) + ")\n";
    }
    script += "CreateParticles(4)\n";
    TLuaParticleSystem system;
    system.LoadScript(script.c_str());
    system.Update(16);
    system.Update(0);
    return 0;
}
