/*
 * Reads an animation's description, from an .xml file or, when the old-script setting is on, an
 * .anm file, into a frame table and named timelines, and draws one current frame at a time.
 * Creation registers the object under its full name and hands it the options after the "?";
 * loading then reads the description, finds or opens the sheet image and cuts it into one proxy
 * texture per frame. The frame table and the frame textures share one index, and the current index
 * picks from both, with -1 for nothing shown. The frame getters load on demand, while questions
 * about the sheet answer from what is already there.
 */
#include "core/assets/animated_texture.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/assets/animation.h"
#include "core/assets/animation_description.h"
#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/render/proxy_texture.h"
#include "core/render/surface_texture.h"
#include "core/render/texture_loading.h"
#include "core/settings/settings_flag.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// The option text of a name: from its first "?" to the end; empty when there is none.
TString OptionText(const TString& name) {
    const int question = name.FindChar('?');
    return question >= 0 ? name.Substring(question) : TString();
}

// The value of "key=" inside an option text, up to the next "," or "?".
TString OptionValue(const TString& options, const char* key) {
    // In "?norotate,image=a.png" the key "image=" is found at 10, so the value starts at 16 and,
    // with no later separator, runs to the end: "a.png". The key is passed with its "=", and a
    // missing key gives an empty text.
    const std::string text = options.CStr();
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return TString();
    }
    const size_t start = at + std::char_traits<char>::length(key);
    const size_t end = text.find_first_of(",?", start);
    return TString(text.substr(start, end == std::string::npos ? end : end - start).c_str());
}

bool Contains(const TString& text, const char* word) {
    return std::string(text.CStr()).find(word) != std::string::npos;
}

// Frame names are the animation's name without options and the index in brackets; texture
// atlases register their proxies under the same names.
TString FrameTextureName(const TString& assetName, int index) {
    // The index counts from 0 here, unlike the frame numbers in the log. LoadSheet,
    // MakeFrameTextures and BuildFrameTextures must all build names this way, or frames registered
    // elsewhere are not found.
    return Format("%s[%d]", StripAssetOptions(assetName), index);
}

constexpr char kXmlExtension[] = ".xml";
constexpr char kAnmExtension[] = ".anm";
constexpr char kMainTimeline[] = "main";
constexpr int32_t kDefaultFrameTime = 50;  // milliseconds

// Case matters here, so callers lower the text first. The length test comes first because a
// shorter text would make the pointer start before its beginning.
bool EndsWith(const TString& text, const char* tail) {
    const int length = text.ByteLength();
    const int tailLength = static_cast<int>(std::char_traits<char>::length(tail));
    return length >= tailLength && std::strcmp(text.CStr() + length - tailLength, tail) == 0;
}

// A key frame may name a frame the table lacks; it is kept as read, since players skip such
// frames, and the timeline is reported once.
void WarnOfFramesOutside(const TKeyFramedAnimation& timeline, int frameCount,
                         const TString& assetName) {
    for (const T2dKeyFrame& keyFrame : timeline.GetKeyFrames()) {
        if (keyFrame.frame < 0 || keyFrame.frame >= frameCount) {
            // Frames count from 0 in the table and from 1 in the log: index 4 in a table of 4 is
            // reported as frame 5 of 4.
            Log(Format("Animation %s: timeline %s names frame %d of %d", assetName,
                       timeline.GetName(), keyFrame.frame + 1, frameCount));
            return;
        }
    }
}

// The setting, once read: -1 while not read yet.
std::atomic<int> gAnimReadOldScript{-1};

}  // namespace

// The setting is looked up on the first call and kept as 0 or 1 for later ones. Threads that
// arrive together may each look it up, and each stores what it read.
bool AnimReadOldScript() {
    int on = gAnimReadOldScript.load(std::memory_order_acquire);
    if (on < 0) {
        on = settings_flag("animreadoldscript") ? 1 : 0;
        gAnimReadOldScript.store(on, std::memory_order_release);
    }
    return on != 0;
}

// The next AnimReadOldScript call looks the setting up again. Animations already loaded keep what
// they read.
void ForgetAnimReadOldScript() {
    gAnimReadOldScript.store(-1, std::memory_order_release);
}

TAnimatedTexture::TAnimatedTexture(const TString& assetName) : assetName_(assetName) {}

TAnimatedTexture::~TAnimatedTexture() = default;

// Must run before loading: LoadDescription lets a non-empty image name set here win over the one
// in the description.
void TAnimatedTexture::SetOptionFlags(bool noRotate, bool keepSurface, const TString& imageName) {
    data_.noRotate = noRotate;
    data_.keepSurface = keepSurface;
    imageName_ = imageName;
}

// Only the sheet is released and restored. When the frames come from elsewhere there is no sheet
// and both calls do nothing.
void TAnimatedTexture::Release() {
    if (data_.sheet) {
        data_.sheet->Release();
    }
}

void TAnimatedTexture::Restore() {
    if (data_.sheet) {
        data_.sheet->Restore();
    }
}

bool TAnimatedTexture::LoadData() {
    // The description comes first because it sets the folder, image and mask names that LoadSheet
    // opens, and the frame table the textures are cut from.
    if (!LoadDescription() || !LoadSheet()) {
        return false;
    }
    // With "proxyload" the frame textures stay empty, and Draw shows nothing, until
    // BuildFrameTextures looks them up by name.
    if (!Contains(OptionText(assetName_), "proxyload")) {
        MakeFrameTextures();
    }
    return true;
}

// For "anim/hero?norotate" this tries anim/hero, then anim/hero.xml, then anim/hero.anm, the last
// only with old scripts on. A file found under a name with neither extension is not read, and the
// load fails.
bool TAnimatedTexture::LoadDescription() {
    const bool oldFiles = AnimReadOldScript();
    const TString base = StripAssetOptions(assetName_);
    TString file = base;
    if (!FileExists(file)) {
        file = base + kXmlExtension;
        if (!FileExists(file)) {
            file = base + kAnmExtension;
            if (!oldFiles || !FileExists(file)) {
                return false;
            }
        }
    }
    // Kept aside because TakeDescription overwrites the image name while the file is read.
    const TString givenImage = imageName_;
    bool read = false;
    if (file.Find(kXmlExtension, kStringIgnoreCase) >= 0) {
        read = ReadXml(file);
    } else if (oldFiles && file.Find(kAnmExtension, kStringIgnoreCase) >= 0) {
        read = ReadAnm(file);
    }
    if (!read) {
        return false;
    }
    folder_ = GetAssetFolder(assetName_);
    if (givenImage.IsNotEmpty()) {
        imageName_ = givenImage;
    }
    // The animation's own options travel on with the image name; LoadSheet splits them off again
    // and passes them to the sheet.
    imageName_ += OptionText(assetName_);
    return true;
}

bool TAnimatedTexture::ReadXml(const TString& fileName) {
    data_.animations.clear();
    TiXmlDocument document;
    // A document that does not parse counts as one without a root.
    if (!LoadXmlDocument(document, fileName)) {
        document.Clear();
    }
    TAnimationDescription description;
    if (!ReadXmlDescription(document, assetName_, AnimReadOldScript(), description)) {
        return false;
    }
    TakeDescription(description);
    // TakeDescription moves the frames out of the description but leaves its timelines, so this
    // test still sees what the file held. A file without timelines plays its frames in table
    // order.
    if (description.timelines.empty()) {
        MakeDefaultAnimation();
    }
    return true;
}

bool TAnimatedTexture::ReadAnm(const TString& fileName) {
    TFile file;
    if (!file.Open(fileName, kFileRead)) {
        Log(Format("Animation %s: cannot open %s", assetName_, fileName));
        return false;
    }
    const int size = file.GetSize();
    // A negative size is raised to 0 only to build the buffer; the next test still rejects it, as
    // it does a short read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    if (size < 0 || file.Read(bytes.data(), size) != size) {
        Log(Format("Animation %s: cannot read %s", assetName_, fileName));
        return false;
    }
    TAnimationDescription description;
    if (!ReadAnmDescription(bytes.data(), bytes.size(), assetName_, description)) {
        return false;
    }
    TakeDescription(description);
    // An old file that carries a script leaves its animations to that script.
    if (!description.anmScriptTag) {
        MakeDefaultAnimation();
    }
    return true;
}

// Replaces all earlier timelines. Of two timelines with the same name, the later one stays.
void TAnimatedTexture::TakeDescription(TAnimationDescription& description) {
    data_.name = description.name;
    data_.source = description.source;
    data_.script = description.script;
    data_.imageRegX = description.imageRegX;
    data_.imageRegY = description.imageRegY;
    data_.imageWidth = description.imageWidth;
    data_.imageHeight = description.imageHeight;
    data_.widestFrame = description.widestFrame;
    data_.tallestFrame = description.tallestFrame;
    imageName_ = description.imageName;
    maskName_ = description.maskName;
    frames_ = std::move(description.frames);
    data_.animations.clear();
    // Needs the object to be owned by a shared pointer already, so a description cannot be taken
    // in the constructor.
    const std::shared_ptr<TAnimatedTexture> self = GetSharedThis();
    for (const std::shared_ptr<TKeyFramedAnimation>& timeline : description.timelines) {
        timeline->SetTexture(self);
        // The frame table must be moved in before this loop, since its size is the limit the key
        // frames are checked against.
        WarnOfFramesOutside(*timeline, static_cast<int>(frames_.size()), assetName_);
        data_.animations[timeline->GetName()] = timeline;
    }
}

// Builds the timeline "main" with one show key per frame, 0 to n - 1 in table order. An empty
// table gives a timeline with no keys.
void TAnimatedTexture::MakeDefaultAnimation() {
    auto animation = std::make_shared<TKeyFramedAnimation>(kMainTimeline, kDefaultFrameTime);
    animation->SetTexture(GetSharedThis());
    TKeyFrameList& keyFrames = animation->GetKeyFrames();
    for (size_t i = 0; i < frames_.size(); ++i) {
        T2dKeyFrame keyFrame;
        keyFrame.frame = static_cast<int32_t>(i);
        keyFrame.kind = kKeyFrameShow;
        keyFrames.PushBack(keyFrame);
    }
    // Runs after the loop, once every key is in the list.
    animation->ComputeDuration();
    data_.animations[kMainTimeline] = animation;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::GetSharedThis() {
    return std::static_pointer_cast<TAnimatedTexture>(TAsset::GetSharedThis());
}

bool TAnimatedTexture::LoadSheet() {
    // A texture atlas (or another animation) already provides the frames.
    if (TAssetManager* manager = TAssetManager::Get()) {
        // Frame 0 stands for the whole set. When it is found, data_.sheet stays unset, which is
        // why Lock, Clear and Save have a second path through the current frame's texture.
        if (manager->FindAsset(FrameTextureName(assetName_, 0))) {
            return true;
        }
    }
    TString image = imageName_;
    TString tail;
    const int question = image.FindChar('?');
    if (question >= 0) {
        // The "?" of the options turns into a comma because the sheet's name gets options of its
        // own first: "hero.png?norotate" becomes "hero.png?noqueue,norotate".
        tail = TString(",") + image.Substring(question + 1);
        image = image.Substring(0, question);
    }
    std::shared_ptr<TSurfaceTexture> sheet;
    if (maskName_.IsNotEmpty()) {
        sheet = TSurfaceTexture::CreateMasked(folder_ + image + "?alpha,noqueue" + tail,
                                              folder_ + maskName_, false);
        // The names are tried beside the animation first, then as written. Image and mask change
        // together, so a pair is never mixed from both places.
        if (!sheet) {
            sheet =
                TSurfaceTexture::CreateMasked(image + "?alpha,noqueue" + tail, maskName_, false);
        }
    } else {
        sheet = TSurfaceTexture::Create(folder_ + image + "?noqueue" + tail, false);
        if (!sheet) {
            sheet = TSurfaceTexture::Create(image + "?noqueue" + tail, false);
        }
    }
    if (!sheet || !sheet->LoadData()) {
        return false;
    }
    // LoadData was called directly on the sheet, so its state is set by hand. The sheet is stored
    // only after it has loaded; a failure leaves data_.sheet as it was.
    sheet->SetLoadState(kAssetLoaded);
    data_.sheet = sheet;
    return true;
}

void TAnimatedTexture::MakeFrameTextures() {
    frameTextures_.clear();
    frameTextures_.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        const TAnimatedFrame& f = frames_[i];
        // The rectangle holds edges, not sizes: a 32 x 48 frame at (64, 0) becomes (64, 0, 96,
        // 48). One texture is pushed per table entry, so both lists keep the same index.
        frameTextures_.push_back(TProxyTexture::Create(
            FrameTextureName(assetName_, static_cast<int>(i)),
            TRect(f.x, f.y, f.x + f.width, f.y + f.height), data_.sheet, false));
    }
}

// Does not load, so callers do that first. The pointer leads into the frame table and must not be
// kept across a load that replaces it.
const TAnimatedFrame* TAnimatedTexture::Frame(int index) const {
    if (index < 0 || index >= static_cast<int>(frames_.size())) {
        return nullptr;
    }
    return &frames_[static_cast<size_t>(index)];
}

int TAnimatedTexture::GetFrameCount() {
    EnsureLoaded();
    return static_cast<int>(frames_.size());
}

void TAnimatedTexture::SetFrame(int index) {
    EnsureLoaded();
    // With 4 frames, -1 to 3 are accepted; any other index leaves the current frame as it was.
    if (index >= -1 && index < static_cast<int>(frames_.size())) {
        current_ = index;
    }
}

TRect TAnimatedTexture::GetFrameRect(int index) {
    EnsureLoaded();
    // An index outside the table gives a default rectangle rather than an error; GetFrameHotSpot
    // likewise gives (0, 0).
    const TAnimatedFrame* f = Frame(index);
    return f ? TRect(f->x, f->y, f->x + f->width, f->y + f->height) : TRect();
}

TVec2 TAnimatedTexture::GetFrameHotSpot(int index) {
    EnsureLoaded();
    const TAnimatedFrame* f = Frame(index);
    return f ? TVec2(static_cast<float>(f->regX), static_cast<float>(f->regY)) : TVec2(0, 0);
}

const std::vector<TAnimatedFrame>& TAnimatedTexture::GetFrames() {
    EnsureLoaded();
    return frames_;
}

// Looks only in this object's own timelines, even when data_.follows is set, and returns null for
// an unknown name.
std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::GetAnimation(const TString& name) {
    EnsureLoaded();
    auto found = data_.animations.find(name);
    return found == data_.animations.end() ? nullptr : found->second;
}

TAnimatedTextureData& TAnimatedTexture::GetFrameData() {
    EnsureLoaded();
    // Follows the chain to its last texture and returns that one's data, so changes made through
    // the reference reach every texture that follows it. The chain must not lead back to itself.
    return data_.follows ? data_.follows->GetFrameData() : data_;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
    EnsureLoaded();
    // Both lists are checked because the frame textures can be fewer than the frames: under
    // "proxyload" there are none until BuildFrameTextures has run.
    if (current_ < 0 || current_ >= static_cast<int>(frames_.size()) ||
        current_ >= static_cast<int>(frameTextures_.size())) {
        return nullptr;
    }
    return frameTextures_[static_cast<size_t>(current_)];
}

// Finds textures registered under the frame names instead of cutting new ones. Each result is
// pushed whatever it is, so slot i stays frame i. It does not load, so the frame table must be
// filled beforehand.
void TAnimatedTexture::BuildFrameTextures() {
    frameTextures_.clear();
    frameTextures_.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        frameTextures_.push_back(
            TTexture::FindAsTexture(FrameTextureName(assetName_, static_cast<int>(i))));
    }
}

void TAnimatedTexture::Draw(const TDrawParams& params) {
    // Tested before EnsureLoaded, so drawing a texture that shows nothing does not start a load.
    if (current_ == -1) {
        return;
    }
    EnsureLoaded();
    const TAnimatedFrame* frame = Frame(current_);
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    if (!frame || !texture) {
        return;  // frames not provided yet
    }
    TDrawParams copy = params;
    // A hot spot given by the caller wins; otherwise the frame's own registration point is used,
    // and the flag is set so that it counts.
    if ((copy.flags & kDrawHotSpot) == 0) {
        copy.flags |= kDrawHotSpot;
        copy.hotSpot = TVec2(static_cast<float>(frame->regX), static_cast<float>(frame->regY));
    }
    // The first number doubles as the mark for "no transform". Otherwise the six numbers fill the
    // matrix row by row with 0, 0, 1 as third column, so t[4] and t[5] are the shift, and the
    // frame's matrix stands to the left of the caller's.
    if (frame->transform[0] != TAnimatedFrame::kNoTransform) {
        const float* t = frame->transform;
        copy.transform = TMat3(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1) * copy.transform;
    }
    // Opacities multiply: a caller's 0.5 on a frame of 0.5 draws at 0.25.
    copy.alpha *= frame->opacity;
    texture->Draw(copy);
}

void TAnimatedTexture::DrawSprite(float x, float y, float alpha, float scale, float angle,
                                  std::int32_t flags) {
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    params.transform.Rotate(angle);
    // Goes through Draw, so the frame's hot spot, transform and opacity apply here too.
    Draw(params);
}

void TAnimatedTexture::CopyPixels(int x, int y, const TRect* sourceRect,
                                  const std::shared_ptr<TTexture>& target) {
    // Copies from the current frame, not the whole sheet, and does nothing when no frame is shown.
    if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture()) {
        texture->CopyPixels(x, y, sourceRect, target);
    }
}

bool TAnimatedTexture::Lock(std::uint32_t** pixels, int* pitch, int mode) {
    // With a sheet, the whole sheet is locked, whatever the current frame; GetFrameRect tells
    // where a frame lies in it.
    if (data_.sheet) {
        return data_.sheet->Lock(pixels, pitch, mode);
    }
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture && texture->Lock(pixels, pitch, mode);
}

// Chooses its texture anew, as Lock did. Without a sheet that is the current frame's, so SetFrame
// must not be called between Lock and Unlock.
void TAnimatedTexture::Unlock() {
    if (data_.sheet) {
        data_.sheet->Unlock();
    } else if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture()) {
        texture->Unlock();
    }
}

int TAnimatedTexture::GetWidth() {
    EnsureLoaded();
    const TAnimatedFrame* frame = Frame(current_);
    return frame ? frame->width : 0;
}

int TAnimatedTexture::GetHeight() {
    EnsureLoaded();
    const TAnimatedFrame* frame = Frame(current_);
    return frame ? frame->height : 0;
}

bool TAnimatedTexture::IsSlow() {
    // Does not load: the answer is false before loading and also when the frames come without a
    // sheet. The next two questions work the same way.
    return data_.sheet && data_.sheet->IsSlow();
}

bool TAnimatedTexture::IsRenderTarget() {
    return data_.sheet && data_.sheet->IsRenderTarget();
}

bool TAnimatedTexture::HasAlpha() {
    return data_.sheet && data_.sheet->HasAlpha();
}

void TAnimatedTexture::Clear() {
    if (data_.sheet) {
        // Clears the sheet, and with it the picture of every frame cut from it.
        data_.sheet->Clear();
    } else if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture()) {
        texture->Clear();
    }
}

bool TAnimatedTexture::Save(const TString& fileName, float quality) {
    if (data_.sheet) {
        // Writes the whole sheet, not just the current frame; without a sheet the current frame's
        // texture is saved instead.
        return data_.sheet->Save(fileName, quality);
    }
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture && texture->Save(fileName, quality);
}

bool TAnimatedTexture::IsRotated() {
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture && texture->IsRotated();
}

// ---------------------------------------------------------------------------------------------
// Names and creation

std::shared_ptr<TAnimatedTexture> AssetCastToAnimatedTexture(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<TAnimatedTexture>(asset);
}

std::shared_ptr<TAnimatedTexture> FindAnimatedTexture(const TString& name) {
    TAssetManager* manager = TAssetManager::Get();
    return manager ? AssetCastToAnimatedTexture(manager->FindAsset(name)) : nullptr;
}

TString ResolveAnimationFile(const TString& name) {
    TString base = StripAssetOptions(name);
    // Lowered before the extension tests, which heed case. "Hero.XML?norotate" resolves to
    // "hero.xml?norotate"; the options are added back from the name as given.
    base.MakeLower();
    TString file = EndsWith(base, kXmlExtension) ? base : base + kXmlExtension;
    if (!FileExists(file)) {
        if (!AnimReadOldScript()) {
            return TString();
        }
        file = EndsWith(base, kAnmExtension) ? base : base + kAnmExtension;
        if (!FileExists(file)) {
            return TString();
        }
    }
    return file + OptionText(name);
}

TString GetAssetFolder(const TString& name) {
    // Options go first, so a slash inside an option value is not taken for the folder's end. The
    // last slash is kept, which lets callers join names directly: "anim/hero.xml" gives "anim/".
    const std::string base = StripAssetOptions(name).CStr();
    const size_t slash = base.find_last_of("/\\");
    return slash == std::string::npos ? TString() : TString(base.substr(0, slash + 1).c_str());
}

std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const TString& name, bool load) {
    auto texture = std::make_shared<TAnimatedTexture>(name);
    if (TAssetManager* manager = TAssetManager::Get()) {
        // Registered before loading, so the object can already be found by name while its
        // description and sheet are read.
        manager->RegisterAsset(name, texture, true);
    }
    const TString options = OptionText(name);
    if (options.IsEmpty()) {
        texture->Load(load);
        return texture;
    }
    texture->SetOptionFlags(Contains(options, "norotate"), Contains(options, "keepsurface"),
                            OptionValue(options, "image="));
    // With "proxyload" no load is started here, whatever `load` says; it waits for the first call
    // that needs the data.
    if (!Contains(options, "proxyload")) {
        texture->Load(load);
    }
    return texture;
}

std::shared_ptr<TAnimatedTexture> LoadAnimatedTexture(const TString& name, bool load) {
    // The file is checked before the registered assets, so a name without a description file gives
    // null even if a texture is registered under it.
    if (ResolveAnimationFile(name).IsEmpty()) {
        return nullptr;
    }
    std::shared_ptr<TAnimatedTexture> texture = FindAnimatedTexture(name);
    if (!texture) {
        const TString options = OptionText(name);
        // A mask named in the options must exist before anything is created, so a refused name
        // leaves no asset registered.
        if (Contains(options, "mask=") &&
            ResolveFileName(OptionValue(options, "mask=")).IsEmpty()) {
            return nullptr;
        }
        texture = CreateAnimatedTexture(name, load);
    }
    // Also covers a texture that was found rather than created, and one whose "proxyload" option
    // held its load back.
    if (load) {
        texture->EnsureLoaded();
    }
    return texture;
}

}  // namespace KS50
