// A texture of a fixed size that draws nothing and holds no pixels: enough for the code that
// only asks a texture its size and placement.
#pragma once

#include <cstdint>
#include <memory>

#include "core/render/texture.h"
#include "core/text/string.h"

namespace KS50 {
namespace testing_render {

class TSizedTexture : public TTexture {
public:
    TSizedTexture(int width, int height) : width_(width), height_(height) {}
    void Draw(const TDrawParams&) override {}
    void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    bool Lock(std::uint32_t**, int*, int) override { return false; }
    void Unlock() override {}
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    TString GetName() override { return "sized"; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool HasAlpha() override { return false; }
    void Clear() override {}
    bool Save(const TString&, float) override { return false; }
    bool GetSourceRect(TTexCoordWindow*, bool*) override { return false; }

private:
    int width_;
    int height_;
};

}  // namespace testing_render
}  // namespace KS50
