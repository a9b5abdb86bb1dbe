// COLLADA images, effects and materials: textures from the "textures" folder beside the
// document, and lit effects from the common profile's lighting models.
#include <cstring>
#include <map>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/effect_3d.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"

namespace KS50 {

using namespace dae;

namespace {

// The engine value is only 0 or 1, so the mipmap names fold into these two: NEAREST_MIPMAP_LINEAR
// gives 1. A text not in the table gives 1.
int FilterOf(const TiXmlElement* element) {
    static const std::map<std::string, int> filters = {{"NONE", 0},
                                                       {"NEAREST", 0},
                                                       {"LINEAR", 1},
                                                       {"NEAREST_MIPMAP_NEAREST", 0},
                                                       {"LINEAR_MIPMAP_NEAREST", 1},
                                                       {"NEAREST_MIPMAP_LINEAR", 1},
                                                       {"LINEAR_MIPMAP_LINEAR", 1}};
    const auto found = filters.find(Text(element));
    return found != filters.end() ? found->second : 1;
}

// BORDER and NONE have no mode of their own and clamp. A text not in the table repeats.
int WrapOf(const TiXmlElement* element) {
    static const std::map<std::string, int> wraps = {{"WRAP", kWrapRepeat},
                                                     {"MIRROR", kWrapMirror},
                                                     {"CLAMP", kWrapClamp},
                                                     {"BORDER", kWrapClamp},
                                                     {"NONE", kWrapClamp}};
    const auto found = wraps.find(Text(element));
    return found != wraps.end() ? found->second : kWrapRepeat;
}

// Up to four numbers of a parameter's "color" child; missing ones are 0.
TColor ColorOf(const TiXmlElement* parameter) {
    std::vector<float> values;
    ReadFloats(Text(Child(parameter, "color")), values, 4);
    values.resize(4, 0.0f);
    return TColor(values[0], values[1], values[2], values[3]);
}

// The table's order decides when a technique holds several models: with both "phong" and "lambert"
// present, "lambert" is read.
struct TLightingModel {
    const char* element;
    int shadeMode;
};

// In order of preference.
constexpr TLightingModel kLightingModels[] = {{"lambert", kShadeGouraud},
                                              {"constant", kShadeFlat},
                                              {"phong", kShadeGouraud},
                                              {"blinn", kShadeGouraud}};

}  // namespace

// Does its work once, on the first call. The order is needed: effects look up images by id, and
// materials look up effects.
void TDaeReader::ReadMaterials() {
    if (materialsRead_) {
        return;
    }
    materialsRead_ = true;
    for (const TiXmlElement* library : Children(root_, "library_images")) {
        for (const TiXmlElement* image : Children(library, "image")) {
            ReadImage(image);
        }
    }
    for (const TiXmlElement* library : Children(root_, "library_effects")) {
        for (const TiXmlElement* effect : Children(library, "effect")) {
            ReadEffect(effect);
        }
    }
    for (const TiXmlElement* library : Children(root_, "library_materials")) {
        for (const TiXmlElement* material : Children(library, "material")) {
            // Materials go into the same map as effects: a material "m1" that uses effect "e1"
            // makes both ids lead to one shared object. An effect that is not found is stored as
            // null.
            const std::string url = Ref(Attr(Child(material, "instance_effect"), "url"));
            const auto found = effects_.find(url);
            effects_[Attr(material, "id")] = found != effects_.end() ? found->second : nullptr;
        }
    }
}

// Reads the materials on first use. The result is null both for an unknown id and for a material
// whose effect could not be built.
std::shared_ptr<T3dEffect> TDaeReader::GetMaterialEffect(const std::string& materialId) {
    ReadMaterials();
    const auto found = effects_.find(materialId);
    return found != effects_.end() ? found->second : nullptr;
}

void TDaeReader::ReadImage(const TiXmlElement* image) {
    const TiXmlElement* from = Child(image, "init_from");
    if (from == nullptr) {
        return;
    }
    std::string path = Text(from);
    // Backslashes are turned first, so that the search for the last slash also works on Windows
    // paths.
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    // Only the file name is kept; a bare name is looked up in the folder all the same.
    const size_t slash = path.rfind('/');
    // The slash stays as the separator from the folder: "C:\art\wood.png" and plain "wood.png"
    // both become "/wood.png".
    path = slash == std::string::npos ? "/" + path : path.substr(slash);
    const std::string folder(textureFolder_.CStr(), size_t(textureFolder_.ByteLength()));
    const std::string full = folder + path;
    const TString name(full.c_str(), int(full.size()));
    // A texture already known under this name is shared, and loaded here only if it is not loaded
    // yet.
    std::shared_ptr<TTexture> texture = TTexture::Get(name);
    if (!texture) {
        // Named by its path, so the texture system reports the missing file by that name.
        auto empty = TSurfaceTexture::Allocate(name, false);
        if (TTextureData* data = empty->GetData()) {
            data->SetName(name);
        }
        empty->Load(false);
        texture = empty;
    } else if (texture->GetLoadState() != kAssetLoaded) {
        texture->Load(false);
    }
    // Stored whether or not the load succeeded, so effects can still refer to the image.
    images_[Attr(image, "id")] = texture;
}

// Follows the chain from the diffuse texture to a sampler, from there to a surface and on to an
// image. The images inside the effect and its profile are therefore read before the parameters. An
// effect without a common profile is left out, but its images stay known.
void TDaeReader::ReadEffect(const TiXmlElement* effect) {
    for (const TiXmlElement* image : Children(effect, "image")) {
        ReadImage(image);
    }
    const TiXmlElement* profile = Child(effect, "profile_COMMON");
    if (profile == nullptr) {
        return;
    }
    for (const TiXmlElement* image : Children(profile, "image")) {
        ReadImage(image);
    }
    for (const TiXmlElement* param : Children(profile, "newparam")) {
        if (const TiXmlElement* surface = Child(param, "surface")) {
            const auto found = images_.find(Text(Child(surface, "init_from")));
            // The surface's sid becomes a second name for the image's texture, so a sampler can
            // find it by that sid in the same map.
            images_[Attr(param, "sid")] = found != images_.end() ? found->second : nullptr;
        }
    }
    // A second pass over the same parameters lets a sampler stand before its surface in the
    // document. The maps are shared between effects, and a reused sid replaces the older entry;
    // effects built earlier have already taken their sampler's settings.
    for (const TiXmlElement* param : Children(profile, "newparam")) {
        if (const TiXmlElement* sampler = Child(param, "sampler2D")) {
            TDaeSampler read;
            const auto found = images_.find(Text(Child(sampler, "source")));
            read.texture = found != images_.end() ? found->second : nullptr;
            // Only the magnification filter is read, and it becomes the single filter of the
            // texture.
            read.filter = FilterOf(Child(sampler, "magfilter"));
            read.wrapU = WrapOf(Child(sampler, "wrap_s"));
            read.wrapV = WrapOf(Child(sampler, "wrap_t"));
            samplers_[Attr(param, "sid")] = read;
        }
    }
    const TiXmlElement* technique = Child(profile, "technique");
    const TiXmlElement* lighting = nullptr;
    int shadeMode = kShadeGouraud;
    for (const TLightingModel& model : kLightingModels) {
        if ((lighting = Child(technique, model.element)) != nullptr) {
            shadeMode = model.shadeMode;
            break;
        }
    }
    // Nothing is stored under the effect's id here, so materials that use it get null.
    if (lighting == nullptr) {
        return;  // no lighting model this reader knows: no effect
    }
    auto built = T3dEffect::Create();
    built->SetShadeMode(shadeMode);
    TMaterial material;
    material.emissive = ColorOf(Child(lighting, "emission"));
    material.ambient = ColorOf(Child(lighting, "ambient"));
    material.specular = ColorOf(Child(lighting, "specular"));
    std::vector<float> power;
    ReadFloats(Text(Child(Child(lighting, "shininess"), "float")), power, 1);
    // A missing shininess gives power 0.
    material.power = power.empty() ? 0.0f : power[0];
    const TiXmlElement* diffuse = Child(lighting, "diffuse");
    if (const TiXmlElement* texture = Child(diffuse, "texture")) {
        // A texture takes precedence over a colour. White diffuse keeps the lighting from tinting
        // it.
        material.diffuse = TColor(1, 1, 1, 1);
        const auto found = samplers_.find(Attr(texture, "texture"));
        // An unknown sampler name falls back to a default-made sampler, and the effect is still
        // built.
        const TDaeSampler sampler = found != samplers_.end() ? found->second : TDaeSampler();
        built->SetTexture(sampler.texture);
        built->SetTextureFilter(sampler.filter);
        built->SetWrapU(sampler.wrapU);
        built->SetWrapV(sampler.wrapV);
    } else {
        material.diffuse = ColorOf(diffuse);
    }
    built->SetMaterial(material);
    // Both sides of each face are drawn, whatever the document's winding.
    built->SetCullMode(kCullNone);
    // Stored last, when the effect is complete; ReadMaterials then links the materials to it by
    // this id.
    effects_[Attr(effect, "id")] = built;
}

}  // namespace KS50
