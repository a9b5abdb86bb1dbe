#include "core/assets/animated_texture.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/render/proxy_texture.h"
#include "core/render/surface_texture.h"
#include "core/render/texture_loading.h"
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

int IntAttribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? std::atoi(value) : 0;
}

// Frame names are the animation's name without options and the index in brackets; texture
// atlases register their proxies under the same names.
TString FrameTextureName(const TString& assetName, int index) {
    return Format("%s[%d]", StripAssetOptions(assetName), index);
}

void LogMissing(const char* format, const TString& assetName) {
    Log(Format(format, assetName));
}

}  // namespace

TAnimatedTexture::TAnimatedTexture(const TString& assetName) : assetName_(assetName) {}

TAnimatedTexture::~TAnimatedTexture() = default;

void TAnimatedTexture::SetOptionFlags(bool noRotate, bool keepSurface, const TString& imageName) {
    data_.noRotate = noRotate;
    data_.keepSurface = keepSurface;
    imageName_ = imageName;
}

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
    const TString base = StripAssetOptions(assetName_);
    TString file = base;
    if (!FileExists(file)) {
        file = base + ".xml";
        if (!FileExists(file)) {
            return false;
        }
    }
    if (file.Find(".xml", kStringIgnoreCase) < 0) {
        return false;
    }
    const TString givenImage = imageName_;
    if (!ReadDescription(file)) {
        return false;
    }
    folder_ = GetAssetFolder(assetName_);
    if (givenImage.IsNotEmpty()) {
        imageName_ = givenImage;
    }
    imageName_ += OptionText(assetName_);
    if (!LoadSheet()) {
        return false;
    }
    if (!Contains(OptionText(assetName_), "proxyload")) {
        MakeFrameTextures();
    }
    return true;
}

bool TAnimatedTexture::ReadDescription(const TString& fileName) {
    TiXmlDocument document;
    LoadXmlDocument(document, fileName);
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) {
        LogMissing("Animation %s does not contain a sequence node", assetName_);
        return false;
    }
    const TiXmlElement* image = root->FirstChildElement("img");
    if (!image) {
        LogMissing("Animation %s does not contain an img node", assetName_);
        return false;
    }
    imageName_ = image->Attribute("name") ? image->Attribute("name") : "";
    maskName_ = image->Attribute("mask") ? image->Attribute("mask") : "";
    const TiXmlElement* list = root->FirstChildElement("framelist");
    if (!list) {
        LogMissing("Animation %s does not contain a framelist node", assetName_);
        return false;
    }
    std::vector<TAnimatedFrame> frames;
    for (const TiXmlElement* element = list->FirstChildElement("frame"); element;
         element = element->NextSiblingElement("frame")) {
        TAnimatedFrame frame;
        // Registration point and transform carry over from the previous frame when absent.
        if (!frames.empty()) {
            frame.regX = frames.back().regX;
            frame.regY = frames.back().regY;
            std::copy(frames.back().transform, frames.back().transform + 6, frame.transform);
        }
        frame.name = element->Attribute("name") ? element->Attribute("name") : "";
        frame.x = IntAttribute(element, "x");
        frame.y = IntAttribute(element, "y");
        frame.width = IntAttribute(element, "w");
        frame.height = IntAttribute(element, "h");
        if (element->Attribute("regx")) {
            frame.regX = IntAttribute(element, "regx");
            frame.regY = IntAttribute(element, "regy");
        }
        const char* alpha = element->Attribute("alpha");
        if (alpha && *alpha) {
            frame.opacity = static_cast<float>(std::atof(alpha));
        }
        if (const char* xform = element->Attribute("xform")) {
            std::fill(frame.transform, frame.transform + 6, 0.0f);
            char* cursor = const_cast<char*>(xform);
            for (float& value : frame.transform) {
                char* end = nullptr;
                const float number = std::strtof(cursor, &end);
                if (end == cursor) {
                    break;
                }
                value = number;
                cursor = end;
            }
        }
        frames.push_back(frame);
    }
    if (frames.empty()) {
        LogMissing("Animation %s does not contain any frames!", assetName_);
        return false;
    }
    frames_ = std::move(frames);
    return true;
}

bool TAnimatedTexture::LoadSheet() {
    // A texture atlas (or another animation) already provides the frames.
    if (TAssetManager* manager = TAssetManager::Get()) {
        if (manager->FindAsset(FrameTextureName(assetName_, 0))) {
            return true;
        }
    }
    TString image = imageName_;
    TString tail;
    const int question = image.FindChar('?');
    if (question >= 0) {
        tail = TString(",") + image.Substring(question + 1);
        image = image.Substring(0, question);
    }
    std::shared_ptr<TSurfaceTexture> sheet;
    if (maskName_.IsNotEmpty()) {
        sheet = TSurfaceTexture::CreateMasked(folder_ + image + "?alpha,noqueue" + tail,
                                              folder_ + maskName_, false);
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
    sheet->SetLoadState(kAssetLoaded);
    data_.sheet = sheet;
    return true;
}

void TAnimatedTexture::MakeFrameTextures() {
    frameTextures_.clear();
    frameTextures_.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        const TAnimatedFrame& f = frames_[i];
        frameTextures_.push_back(TProxyTexture::Create(
            FrameTextureName(assetName_, static_cast<int>(i)),
            TRect(f.x, f.y, f.x + f.width, f.y + f.height), data_.sheet, false));
    }
}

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
    if (index >= -1 && index < static_cast<int>(frames_.size())) {
        current_ = index;
    }
}

TRect TAnimatedTexture::GetFrameRect(int index) {
    EnsureLoaded();
    const TAnimatedFrame* f = Frame(index);
    return f ? TRect(f->x, f->y, f->x + f->width, f->y + f->height) : TRect();
}

TAnimatedTextureData& TAnimatedTexture::GetFrameData() {
    EnsureLoaded();
    return data_.follows ? data_.follows->GetFrameData() : data_;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
    EnsureLoaded();
    if (current_ < 0 || current_ >= static_cast<int>(frames_.size()) ||
        current_ >= static_cast<int>(frameTextures_.size())) {
        return nullptr;
    }
    return frameTextures_[static_cast<size_t>(current_)];
}

void TAnimatedTexture::BuildFrameTextures() {
    frameTextures_.clear();
    frameTextures_.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        frameTextures_.push_back(
            TTexture::FindAsTexture(FrameTextureName(assetName_, static_cast<int>(i))));
    }
}

void TAnimatedTexture::Draw(const TDrawParams& params) {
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
    if ((copy.flags & kDrawHotSpot) == 0) {
        copy.flags |= kDrawHotSpot;
        copy.hotSpot = TVec2(static_cast<float>(frame->regX), static_cast<float>(frame->regY));
    }
    if (frame->transform[0] != TAnimatedFrame::kNoTransform) {
        const float* t = frame->transform;
        copy.transform = TMat3(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1) * copy.transform;
    }
    copy.alpha *= frame->opacity;
    texture->Draw(copy);
}

void TAnimatedTexture::CopyPixels(int x, int y, const TRect* sourceRect,
                                  const std::shared_ptr<TTexture>& target) {
    if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture()) {
        texture->CopyPixels(x, y, sourceRect, target);
    }
}

bool TAnimatedTexture::Lock(std::uint32_t** pixels, int* pitch, int mode) {
    if (data_.sheet) {
        return data_.sheet->Lock(pixels, pitch, mode);
    }
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture && texture->Lock(pixels, pitch, mode);
}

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
        data_.sheet->Clear();
    } else if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture()) {
        texture->Clear();
    }
}

bool TAnimatedTexture::Save(const TString& fileName, float quality) {
    if (data_.sheet) {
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
    TString file = StripAssetOptions(name);
    file.MakeLower();
    const int length = file.Length();
    if (length < 4 || !(file.Substring(length - 4) == ".xml")) {
        file += ".xml";
    }
    if (!FileExists(file)) {
        return TString();
    }
    return file + OptionText(name);
}

TString GetAssetFolder(const TString& name) {
    const std::string base = StripAssetOptions(name).CStr();
    const size_t slash = base.find_last_of("/\\");
    return slash == std::string::npos ? TString() : TString(base.substr(0, slash + 1).c_str());
}

std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const TString& name, bool load) {
    auto texture = std::make_shared<TAnimatedTexture>(name);
    if (TAssetManager* manager = TAssetManager::Get()) {
        manager->RegisterAsset(name, texture, true);
    }
    const TString options = OptionText(name);
    if (options.IsEmpty()) {
        texture->Load(load);
        return texture;
    }
    texture->SetOptionFlags(Contains(options, "norotate"), Contains(options, "keepsurface"),
                            OptionValue(options, "image="));
    if (!Contains(options, "proxyload")) {
        texture->Load(load);
    }
    return texture;
}

std::shared_ptr<TAnimatedTexture> LoadAnimatedTexture(const TString& name, bool load) {
    if (ResolveAnimationFile(name).IsEmpty()) {
        return nullptr;
    }
    std::shared_ptr<TAnimatedTexture> texture = FindAnimatedTexture(name);
    if (!texture) {
        const TString options = OptionText(name);
        if (Contains(options, "mask=") &&
            ResolveFileName(OptionValue(options, "mask=")).IsEmpty()) {
            return nullptr;
        }
        texture = CreateAnimatedTexture(name, load);
    }
    if (load) {
        texture->EnsureLoaded();
    }
    return texture;
}

}  // namespace KS50
