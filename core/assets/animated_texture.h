// TAnimatedTexture: a texture made of frames, rectangles of one sheet image described by an
// animation description (".xml", or the older ".anm" while the setting `animreadoldscript` is
// on). Each frame becomes a texture of its own, named after the animated texture with the frame
// index in brackets ("walk[3]"): a proxy over the sheet, or the proxy a texture atlas registered
// under that name. It draws its current frame, and keeps the description's key-framed
// animations by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/math/vector.h"

#include "core/render/rect.h"
#include "core/render/texture.h"
#include "core/text/string.h"

namespace KS50 {

class TSurfaceTexture;
class TKeyFramedAnimation;
struct TAnimationDescription;

// A named point of a frame, where something is attached to it.
struct TAnimationAnchor {
    TString name;
    int32_t x = 0, y = 0;
};

// One frame of the description.
struct TAnimatedFrame {
    TString name;
    int32_t x = 0, y = 0, width = 0, height = 0;  // the frame's rectangle in the sheet
    int32_t regX = 0, regY = 0;                   // its hot spot
    // The frame's transform rows (a, b, 0), (c, d, 0), (e, f, 1); kNoTransform in a: none.
    float transform[6] = {kNoTransform, 0, 0, 0, 0, 0};
    float opacity = 1.0f;
    std::vector<TAnimationAnchor> anchors;

    static constexpr float kNoTransform = -10000000.0f;
};

using TAnimationMap = std::map<TString, std::shared_ptr<TKeyFramedAnimation>>;

// What the description says beside the frames, and what the texture atlas needs of an
// animation: the sheet holding all frames and the animation's own packing flags, or the
// animation whose frames this one follows.
struct TAnimatedTextureData {
    TString name;    // the description's own name
    TString source;  // a free text of the description, kept
    TString script;  // a script text of old descriptions, kept and never run
    int32_t imageRegX = 0, imageRegY = 0, imageWidth = 0, imageHeight = 0;
    int32_t widestFrame = 0, tallestFrame = 0;
    TAnimationMap animations;

    std::shared_ptr<TSurfaceTexture> sheet;
    bool noRotate = false;     // frames must not be turned on an atlas page
    bool keepSurface = false;  // the sheet is kept after its frames were packed
    std::shared_ptr<class TAnimatedTexture> follows;  // empty for most
};

class TAnimatedTexture : public TTexture {
public:
    explicit TAnimatedTexture(const TString& assetName);
    ~TAnimatedTexture() override;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TAnimatedTexture::ClassId);
    }
    const char* GetClassName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TTexture::IsKindOf(id);
    }

    void Release() override;
    void Restore() override;
    // Reads the description and the sheet; unless the name asks for "proxyload", makes a proxy
    // texture per frame. Runs on the loader thread.
    bool LoadData() override;

    void Draw(const TDrawParams& params) override;
    // Draws wherever it is called: unlike other textures it asks nothing of the renderer.
    void DrawSprite(float x, float y, float alpha, float scale, float angle,
                    std::int32_t flags) override;
    void CopyPixels(int x, int y, const TRect* sourceRect,
                    const std::shared_ptr<TTexture>& target) override;
    bool Lock(std::uint32_t** pixels, int* pitch, int mode) override;
    void Unlock() override;
    // The current frame's size; 0 when no frame is selected.
    int GetWidth() override;
    int GetHeight() override;
    TString GetName() override { return assetName_; }
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& fileName, float quality) override;
    bool IsRotated() override;
    bool IsNoRotate() override { return data_.noRotate; }
    bool GetSourceRect(TTexCoordWindow*, bool*) override { return false; }

    // These load the animation first when it is not loaded yet.
    int GetFrameCount();
    // -1 hides the texture; indexes outside -1 .. count - 1 are ignored.
    void SetFrame(int index);
    int GetFrame() const { return current_; }
    // The frame's rectangle in the sheet; all 0 for a bad index.
    TRect GetFrameRect(int index);
    // The frame's registration point; (0, 0) for a bad index.
    TVec2 GetFrameHotSpot(int index);
    // The frame records of the description.
    const std::vector<TAnimatedFrame>& GetFrames();
    // The key-framed animation of that name; empty when there is none.
    std::shared_ptr<TKeyFramedAnimation> GetAnimation(const TString& name);
    // The frame data, following the animation whose frames this one follows.
    TAnimatedTextureData& GetFrameData();
    // The animation whose frames this one follows; empty for most.
    const std::shared_ptr<TAnimatedTexture>& GetFollowed() const { return data_.follows; }
    // Empty while the current frame has no texture.
    std::shared_ptr<TTexture> GetCurrentFrameTexture();
    // Takes frame i's texture from the registry under the name without options and "[i]",
    // where a texture atlas registered its proxies.
    void BuildFrameTextures();

    // Set from the request's options when the texture is created.
    void SetOptionFlags(bool noRotate, bool keepSurface, const TString& imageName);

    std::shared_ptr<TAnimatedTexture> GetSharedThis();

    // Finds the description beside the asset name and reads it; then the image named by the
    // option "image=" replaces the description's, and the request's options follow it.
    bool LoadDescription();
    // Each fills the texture from one description file; true on success.
    bool ReadXml(const TString& fileName);
    bool ReadAnm(const TString& fileName);
    // The animation "main": every frame in order at 50 ms.
    void MakeDefaultAnimation();

private:
    // Takes over a description read in full; its timelines are stored by name.
    void TakeDescription(TAnimationDescription& description);
    bool LoadSheet();
    void MakeFrameTextures();
    const TAnimatedFrame* Frame(int index) const;

    TString assetName_;
    TString imageName_;  // the sheet's file, from the description or the option "image="
    TString maskName_;
    TString folder_;
    std::vector<TAnimatedFrame> frames_;
    std::vector<std::shared_ptr<TTexture>> frameTextures_;
    int current_ = 0;
    TAnimatedTextureData data_;
};

std::shared_ptr<TAnimatedTexture> AssetCastToAnimatedTexture(const std::shared_ptr<TAsset>& asset);

// The animated texture registered under exactly that name, else empty.
std::shared_ptr<TAnimatedTexture> FindAnimatedTexture(const TString& name);

// The description file for a request name: the name before "?", lower-cased, with ".xml"
// unless it ends so, followed by the options; while `animreadoldscript` is on, failing that,
// the name's own ".anm" file (the name itself when it ends so). Empty when no such file exists.
TString ResolveAnimationFile(const TString& name);

// The setting `animreadoldscript`, read at its first use and remembered for the process.
bool AnimReadOldScript();
// Makes the next use read the setting again (tests).
void ForgetAnimReadOldScript();

// The folder of an asset name (up to its last "/" or "\"), empty when it has none.
TString GetAssetFolder(const TString& name);

// Makes, registers (with its short names) and, unless "proxyload", starts loading a new one.
std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const TString& name, bool load);

// The animated texture for a request name, created when new; empty when no description exists.
std::shared_ptr<TAnimatedTexture> LoadAnimatedTexture(const TString& name, bool load);

}  // namespace KS50
