// Textures on the OpenGL device: residency, uploads at draw time, sampling parameters,
// texture stages and render targets.
#include "port/gfx/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "port/gfx/gl/gl_objects.h"

namespace port::gfx::gl {

namespace {

// Mirror-once shares the repeating mirror. Clamping and unknown values both end at the edge mode
// after the switch.
GLint AddressMode(uint32_t v) {
    using namespace value;
    switch (v) {
        case AddressWrap:
            return GL_REPEAT;
        case AddressMirror:
        case AddressMirrorOnce:
            return GL_MIRRORED_REPEAT;
        case AddressBorder:
            return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

// Forgets what was known of the blocks the changed rectangle touches.
void ForgetOpacity(GlTextureObjects& objects, uint32_t width, uint32_t height,
                   const Rect& changed) {
    constexpr uint32_t kBlock = GlTextureObjects::kOpaqueBlock;
    // Rounds up, so a partly filled block at the right edge gets an entry of its own; the rows are
    // rounded the same way below.
    const uint32_t across = (width + kBlock - 1) / kBlock;
    // The table is made with the first upload, with every block unknown. Until then it is empty,
    // which SampledAlphaIsOne takes as "cannot tell".
    if (objects.opaqueBlocks.empty()) {
        objects.blocksAcross = across;
        objects.opaqueBlocks.assign(size_t(across) * ((height + kBlock - 1) / kBlock),
                                    GlTextureObjects::kNotLookedAt);
    }
    // The right and bottom edges are exclusive, hence the minus one. With blocks of 16, say, rows
    // 10 to 33 touch block rows 0 to 2, since 32 / 16 is 2. The rectangle must not be empty: a
    // bottom of 0 would wrap around to a huge number. MakeResident checks this before calling.
    for (uint32_t by = uint32_t(changed.top) / kBlock; by <= uint32_t(changed.bottom - 1) / kBlock;
         ++by) {
        std::fill_n(objects.opaqueBlocks.begin() + ptrdiff_t(by) * across + changed.left / kBlock,
                    (uint32_t(changed.right - 1) / kBlock) - uint32_t(changed.left) / kBlock + 1,
                    GlTextureObjects::kNotLookedAt);
    }
}

// Whether every texel of the block at bx, by has alpha 255.
bool BlockIsOpaque(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t bx,
                   uint32_t by) {
    constexpr uint32_t kBlock = GlTextureObjects::kOpaqueBlock;
    // Combining the alphas with AND leaves 0xFF only if each of them is 0xFF. The loops stop at
    // the texture's edge, since the last block of a row or column may be cut short.
    uint32_t alpha = 0xFF;
    for (uint32_t y = by * kBlock; y < std::min(height, (by + 1) * kBlock); ++y) {
        const uint32_t* row = pixels + size_t(y) * width;
        for (uint32_t x = bx * kBlock; x < std::min(width, (bx + 1) * kBlock); ++x) {
            alpha &= row[x] >> 24;
        }
    }
    return alpha == 0xFF;
}

// The texels a draw can read along one axis of a texture of `size` texels, from the lowest and
// highest texture coordinates of its vertices: a linear filter weighs the two texels whose
// centres lie on either side of a sample point, nearest sampling the one under it. False when
// the draw can read a border colour.
bool TexelSpan(const float coordinates[2], uint32_t size, uint32_t address, uint32_t& first,
               uint32_t& last) {
    // With 8 texels and coordinates 0.25 to 0.5, the lower end is floor(1.5) = 1 and the upper
    // floor(3.5) + 1 = 4, so texels 1 to 4 are read. Coordinates 0 to 1 give -1 and 8, both just
    // outside, and the addressing mode then decides. The coordinates must be finite, which
    // SourceAlphaIsOne has checked.
    const double lowest = std::floor(double(coordinates[0]) * size - 0.5);
    const double highest = std::floor(double(coordinates[1]) * size - 0.5) + 1;
    if (lowest >= 0 && highest < size) {
        first = uint32_t(lowest);
        last = uint32_t(highest);
        return true;
    }
    if (address == value::AddressBorder)
        return false;
    if (address == value::AddressClamp) {
        // Clamped while still a double, because converting a negative or very large value to an
        // unsigned integer is undefined. The -1 and 8 of a full span over 8 texels become 0 and 7.
        first = uint32_t(std::clamp(lowest, 0.0, double(size - 1)));
        last = uint32_t(std::clamp(highest, 0.0, double(size - 1)));
        return true;
    }
    // Repeated or mirrored: any texel of the axis.
    first = 0;
    // Coordinates that leave the texture wrap or fold back to places the two ends do not show, so
    // the whole axis is taken.
    last = size - 1;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Textures

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, Pool pool, std::shared_ptr<Texture>& out) {
    // Cleared first, so that a failed call leaves the caller with null and not with an older
    // texture.
    out.reset();
    const bool renderTarget = (usage & usage::RenderTarget) != 0;
    const bool dynamic = (usage & usage::Dynamic) != 0;
    const bool mips = (usage & usage::AutoGenMipmap) != 0;
    // Copies in system memory are never drawn, so the sampling limits do not bind them.
    const bool drawable = pool == Pool::Default || pool == Pool::Managed;
    const uint32_t limit = drawable ? uint32_t(maxTextureSize_) : 0x8000u;
    // A texture has either exactly one level or, with levels 0 and automatic mipmaps, a full
    // chain; other level counts are refused. Render targets and dynamic textures must be in the
    // default pool.
    if (width == 0 || height == 0 || width > limit || height > limit ||
        (levels != 1 && !(levels == 0 && mips)) ||
        (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) ||
        ((renderTarget || dynamic) && pool != Pool::Default)) {
        return Result::InvalidCall;
    }
    // The sum is done in 64 bits: 32768 by 32768 texels of 4 bytes make 2^32, which a 32-bit
    // number cannot hold.
    const uint64_t bytes = uint64_t(width) * height * 4;
    // Compared with the bytes resident now. Creating a texture makes no OpenGL object;
    // MakeResident does that at first use and adds to the sum there.
    if (pool == Pool::Default && tracker_->residentBytes.load() + bytes > budget_.load()) {
        return Result::OutOfVideoMemory;
    }
    out = Texture::Create(accounting_, width, height, usage, format, pool);
    if (pool == Pool::Default) {
        std::lock_guard<std::mutex> guard(defaultPoolMutex_);
        defaultPool_.push_back(out);
    }
    return Result::Ok;
}

Result GlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                   Pool pool, std::shared_ptr<CubeTexture>& out) {
    out.reset();
    const bool mips = (usage & usage::AutoGenMipmap) != 0;
    // Unlike 2D textures, cubes are held to the sampling limit in every pool, and they can be
    // neither render targets nor dynamic.
    if (edge == 0 || edge > uint32_t(maxTextureSize_) || (levels != 1 && !(levels == 0 && mips)) ||
        (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) ||
        (usage & (usage::RenderTarget | usage::Dynamic)) != 0) {
        return Result::InvalidCall;
    }
    out = CubeTexture::Create(accounting_, edge, usage, format, pool);
    if (pool == Pool::Default) {
        std::lock_guard<std::mutex> guard(defaultPoolMutex_);
        defaultPool_.push_back(out);
    }
    return Result::Ok;
}

Result GlDevice::SetTexture(uint32_t stage, std::shared_ptr<BaseTexture> texture) {
    ++stats_.calls;
    if (stage >= kMaxTextureStages)
        return Result::InvalidCall;
    // System-memory copies and other textures that cannot be drawn are refused here, and the stage
    // keeps the texture it had.
    if (texture && !texture->IsDrawable())
        return Result::InvalidCall;
    auto kind = [](const std::shared_ptr<BaseTexture>& t) { return t ? int(t->GetType()) : 0; };
    // The combiner setup depends on whether a unit samples a cube or a 2D texture, not on which
    // one. Exchanging one 2D texture for another therefore leaves the stages as they are, and
    // BindTextures merely binds the new one.
    if (kind(texture) != kind(textures_[stage]))
        stagesDirty_ = true;
    textures_[stage] = std::move(texture);
    return Result::Ok;
}

std::shared_ptr<BaseTexture> GlDevice::GetTexture(uint32_t stage) const {
    return stage < kMaxTextureStages ? textures_[stage] : nullptr;
}

void GlDevice::ActiveUnit(uint32_t unit) {
    // activeUnit_ also serves as the index into boundNames_, so a unit selected without going
    // through here would make the record of bound names wrong.
    if (unit == activeUnit_)
        return;
    Gl().ActiveTexture(GL_TEXTURE0 + unit);
    activeUnit_ = unit;
}

// Makes sure the texture has OpenGL objects of the current generation, is bound on the active unit
// and holds its latest pixels. Callers choose the unit with ActiveUnit beforehand, because both
// the binding and boundNames_ refer to it. Null comes back only when the framebuffer of a new
// render target is not complete; a failed upload still returns the objects.
GlTextureObjects* GlDevice::MakeResident(BaseTexture& texture) {
    const GlApi& gl = Gl();
    auto* objects = static_cast<GlTextureObjects*>(texture.GetBackend());
    const bool cube = texture.GetType() == ResourceType::CubeTexture;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // A format without alpha gets an internal format without alpha, so sampling reads alpha as 1
    // whatever the unused byte holds.
    const GLint internal = texture.GetFormat() == Format::X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    const GLsizei w = GLsizei(texture.Width()), h = GLsizei(texture.Height());
    // Objects from another generation are treated like missing ones: everything is created anew
    // and the pixels are uploaded again in full.
    if (!objects || objects->generation != tracker_->generation) {
        uint64_t bytes = texture.DeviceBytes();
        // The depth buffer made below is counted at four bytes a pixel in addition to the colour
        // texture.
        if (texture.IsRenderTarget() && params_.autoDepthStencil)
            bytes += uint64_t(w) * h * 4;
        auto created = std::make_unique<GlTextureObjects>(tracker_, bytes);
        created->target = target;
        gl.GenTextures(1, &created->texture);
        gl.BindTexture(target, created->texture);
        // OpenGL treats a texture as incomplete when its filter expects mip levels that are
        // missing. A highest level of 0 makes the single image enough; 1000 is OpenGL's own
        // default and leaves the chain open.
        gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, texture.HasMipChain() ? 1000 : 0);
        for (uint32_t face = 0; face < texture.FaceCount(); ++face) {
            const GLenum image = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            // This only reserves storage. The pixels follow in the upload further down, except for
            // render targets, which are cleared instead. Packed 32-bit ARGB values match BGRA with
            // the reversed 8-8-8-8 type, so no conversion is needed.
            gl.TexImage2D(image, 0, internal, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                          nullptr);
        }
        if (texture.IsRenderTarget()) {
            gl.GenFramebuffers(1, &created->framebuffer);
            gl.BindFramebuffer(GL_FRAMEBUFFER, created->framebuffer);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                    created->texture, 0);
            if (params_.autoDepthStencil) {
                gl.GenRenderbuffers(1, &created->depth);
                gl.BindRenderbuffer(GL_RENDERBUFFER, created->depth);
                gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                           created->depth);
            }
            const bool complete =
                gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (complete) {
                // A new target starts black and transparent, depth at the far plane.
                gl.Disable(GL_SCISSOR_TEST);
                // A clear obeys the scissor and the write masks, so they are opened first, or
                // parts of the target could keep undefined contents. The ApplyRenderState calls
                // afterwards put the device's own states back.
                gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                gl.DepthMask(GL_TRUE);
                gl.ClearColor(0, 0, 0, 0);
                gl.ClearDepth(1.0);
                gl.Clear(GL_COLOR_BUFFER_BIT | (created->depth ? GL_DEPTH_BUFFER_BIT : 0));
                ApplyRenderState(RenderState::ScissorTestEnable);
                ApplyRenderState(RenderState::ColorWriteEnable);
                ApplyRenderState(RenderState::ZWriteEnable);
            }
            BindTargetFramebuffer();
            if (!complete) {
                gl.DeleteTextures(1, &created->texture);
                gl.DeleteFramebuffers(1, &created->framebuffer);
                if (created->depth)
                    gl.DeleteRenderbuffers(1, &created->depth);
                created->texture = created->framebuffer = created->depth = 0;
                return nullptr;
            }
        }
        {
            std::lock_guard<std::mutex> guard(tracker_->mutex);
            tracker_->textures.insert(created->texture);
            if (created->framebuffer)
                tracker_->framebuffers.insert(created->framebuffer);
            if (created->depth)
                tracker_->renderbuffers.insert(created->depth);
        }
        // This is the sum CreateTexture holds against the budget. The same byte count was given to
        // the GlTextureObjects above.
        tracker_->residentBytes += bytes;
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. From here
        // on the texture owns the objects.
        objects = created.get();
        texture.SetBackend(std::move(created));
        // New storage holds no pixels, so everything must count as changed, even what an earlier
        // generation had already received.
        texture.MarkAllDirty();
        boundNames_[activeUnit_] = objects->texture;
    } else if (boundNames_[activeUnit_] != objects->texture) {
        gl.BindTexture(target, objects->texture);
        boundNames_[activeUnit_] = objects->texture;
    }
    // A render target's picture lives in OpenGL and is not overwritten from memory. For other
    // textures an equal version means nothing changed, and the pixels need not be acquired.
    if (texture.IsRenderTarget() || texture.CurrentVersion() == objects->uploadedVersion) {
        return objects;
    }
    // Upload what changed since the last upload; a texture locked right now keeps drawing
    // with its previous pixels.
    BaseTexture::UploadAccess access = texture.AcquireForUpload();
    // The uploaded version stays behind in this case, so the next draw with this texture tries
    // again.
    if (!access)
        return objects;
    // Tells OpenGL that source rows are the full texture width apart, so a changed rectangle can
    // be read straight out of the whole image. In a texture 256 wide, a rectangle from (16, 8) to
    // (48, 24) starts at texel 8 * 256 + 16 = 2064 and uploads 32 by 16 texels, 2048 bytes.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, w);
    for (uint32_t face = 0; face < texture.FaceCount(); ++face) {
        const Rect r = access.Dirty(face);
        if (IsEmpty(r))
            continue;
        const GLenum image = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        gl.TexSubImage2D(image, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV,
                         access.Pixels(face) + size_t(r.top) * uint32_t(w) + uint32_t(r.left));
        ++stats_.textureUploads;
        stats_.uploadedBytes += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) * 4;
    }
    // Back to OpenGL's default, as this setting would otherwise apply to each later upload.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Only 2D textures with alpha need the table: SampledAlphaIsOne answers for cubes and for
    // formats without alpha before it looks there. Skipping this after an upload would let old
    // results stand for new pixels.
    if (!cube && texture.GetFormat() == Format::A8R8G8B8 && !IsEmpty(access.Dirty(0)))
        ForgetOpacity(*objects, uint32_t(w), uint32_t(h), access.Dirty(0));
    // The smaller levels are made from level 0, so this has to wait until the faces are uploaded.
    if (texture.HasMipChain())
        gl.GenerateMipmap(target);
    // The version comes from the access that supplied the pixels, so the record matches what was
    // really uploaded. SampledAlphaIsOne compares against it.
    objects->uploadedVersion = access.Version();
    access.MarkUploaded();
    return objects;
}

// OpenGL 2.1 keeps sampling parameters in the texture object, so the sampler states of the
// stage are written into whichever texture the stage samples, when they differ.
void GlDevice::ApplySamplerStates(uint32_t unit, BaseTexture& texture, GlTextureObjects& objects) {
    using namespace value;
    // The calls below act on whatever is bound to the active unit. BindTextures therefore selects
    // the unit and calls MakeResident first.
    const GlApi& gl = Gl();
    const uint32_t* s = samplerStates_[unit];
    // Anisotropic filtering is treated as linear.
    auto linear = [](uint32_t f) { return f == FilterLinear || f == FilterAnisotropic; };
    const bool minLinear = linear(s[uint32_t(SamplerState::MinFilter)]);
    const uint32_t mip = s[uint32_t(SamplerState::MipFilter)];
    GLint minFilter;
    // A mip filter on a texture without a mip chain means no mip filtering at all.
    if (!texture.HasMipChain() || mip == FilterNone) {
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    } else if (mip == FilterPoint) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        // Any mip filter other than none and point ends here and blends between two levels.
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    const GLint magFilter = linear(s[uint32_t(SamplerState::MagFilter)]) ? GL_LINEAR : GL_NEAREST;
    const GLint wrapS = AddressMode(s[uint32_t(SamplerState::AddressU)]);
    const GLint wrapT = AddressMode(s[uint32_t(SamplerState::AddressV)]);
    const GLint wrapR = AddressMode(s[uint32_t(SamplerState::AddressW)]);
    const GLenum target = objects.target;
    // The assignment inside the call records the new value, so the next draw with the same states
    // makes no call. The record is kept per texture, not per unit, because that is where OpenGL
    // keeps the parameters.
    if (objects.minFilter != minFilter)
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, objects.minFilter = minFilter);
    if (objects.magFilter != magFilter)
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, objects.magFilter = magFilter);
    if (objects.wrapS != wrapS)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, objects.wrapS = wrapS);
    if (objects.wrapT != wrapT)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, objects.wrapT = wrapT);
    // The third coordinate exists only for cube maps here.
    if (target == GL_TEXTURE_CUBE_MAP && objects.wrapR != wrapR) {
        gl.TexParameteri(target, GL_TEXTURE_WRAP_R, objects.wrapR = wrapR);
    }
}

// Texture stages become OpenGL's combiners, one unit per stage, up to the first disabled
// stage. A stage without a texture samples a white texel.
void GlDevice::SetUpTextureStages() {
    using namespace value;
    const GlApi& gl = Gl();
    // Counts the leading stages whose colour operation is enabled, at most one per unit.
    // BindTextures and SourceAlphaIsOne use the count afterwards, so it must be up to date before
    // either relies on it.
    activeStages_ = 0;
    while (activeStages_ < textureUnits_ &&
           stageStates_[activeStages_][uint32_t(TextureStageState::ColorOp)] != TopDisable) {
        ++activeStages_;
    }
    float factor[4];
    // The texture factor becomes each active unit's constant colour. It reaches OpenGL only when
    // this function runs, so a change to it has to mark the stages dirty.
    UnpackArgb(renderStates_[uint32_t(RenderState::TextureFactor)], factor);

    auto source = [](uint32_t arg) -> GLint {
        switch (arg & 0xF) {
            case TaTexture:
                return GL_TEXTURE;
            case TaTFactor:
                return GL_CONSTANT;
            case TaDiffuse:
            case TaSpecular:
                return GL_PRIMARY_COLOR;
        }
        // The current value is the result of the unit before. On unit 0 OpenGL defines it as the
        // primary colour, which is why SourceAlphaIsOne starts with the diffuse alpha.
        return GL_PREVIOUS;
    };
    auto operand = [](uint32_t arg, bool alpha) -> GLint {
        const bool complement = (arg & TaComplement) != 0;
        // An alpha combiner accepts only alpha operands, so there the replicate flag makes no
        // difference; in a colour combiner it spreads the alpha over the three channels.
        if (alpha || (arg & TaAlphaReplicate)) {
            return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        }
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    // One combiner (colour or alpha) from a stage operation and its two arguments.
    auto combine = [&](uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha) {
        const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum src[3] = {GLenum(alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB),
                               GLenum(alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB),
                               GLenum(alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB)};
        const GLenum opd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                               GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                               GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
        const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        // Plain modulation at scale 1 is the starting point, and the cases change only what
        // differs from it.
        GLint function = GL_MODULATE;
        float factorScale = 1.0f;
        uint32_t first = arg1, second = arg2;
        GLint third = -1;
        switch (op) {
            case TopDisable:
                // Reached when a stage has an active colour operation but a disabled alpha one:
                // the previous alpha is passed on unchanged.
                function = GL_REPLACE;
                first = TaCurrent;
                break;
            case TopSelectArg1:
                function = GL_REPLACE;
                break;
            case TopSelectArg2:
                function = GL_REPLACE;
                // Replacing reads only the first source, so the second argument is moved there.
                first = arg2;
                break;
            case TopModulate2x:
                factorScale = 2.0f;
                break;
            case TopModulate4x:
                factorScale = 4.0f;
                break;
            case TopAdd:
                function = GL_ADD;
                break;
            case TopAddSigned:
                // OpenGL computes a + b - 0.5 here, so an argument of 0.5 leaves the other one
                // unchanged.
                function = GL_ADD_SIGNED;
                break;
            case TopAddSigned2x:
                function = GL_ADD_SIGNED;
                factorScale = 2.0f;
                break;
            case TopSubtract:
                function = GL_SUBTRACT;
                break;
            case TopBlendDiffuseAlpha:
                // Interpolation gives first * third + second * (1 - third). With a diffuse alpha
                // of 0.25 that is a quarter of the first argument and three quarters of the
                // second. The other blending cases differ only in where the third source comes
                // from.
                function = GL_INTERPOLATE;
                third = GL_PRIMARY_COLOR;
                break;
            case TopBlendTextureAlpha:
                function = GL_INTERPOLATE;
                third = GL_TEXTURE;
                break;
            case TopBlendFactorAlpha:
                function = GL_INTERPOLATE;
                third = GL_CONSTANT;
                break;
            case TopBlendCurrentAlpha:
                function = GL_INTERPOLATE;
                third = GL_PREVIOUS;
                break;
            case TopDotProduct3:
                if (!alpha)
                    function = GL_DOT3_RGBA;
                break;
            default:
                break;
        }
        gl.TexEnvi(GL_TEXTURE_ENV, mode, function);
        gl.TexEnvi(GL_TEXTURE_ENV, src[0], source(first));
        gl.TexEnvi(GL_TEXTURE_ENV, opd[0], operand(first, alpha));
        gl.TexEnvi(GL_TEXTURE_ENV, src[1], source(second));
        gl.TexEnvi(GL_TEXTURE_ENV, opd[1], operand(second, alpha));
        // Only the interpolating operations set a third source; its alpha is the weight for the
        // colour and the alpha combiner alike.
        if (third >= 0) {
            gl.TexEnvi(GL_TEXTURE_ENV, src[2], third);
            gl.TexEnvi(GL_TEXTURE_ENV, opd[2], GL_SRC_ALPHA);
        }
        // Set each time, even to 1, because a scale of 2 or 4 from an earlier setup would
        // otherwise remain. OpenGL accepts just these three values.
        gl.TexEnvi(GL_TEXTURE_ENV, scale, GLint(factorScale));
    };

    // Runs over all units and not only the active ones, so that units left on by an earlier setup
    // are switched off.
    for (uint32_t unit = 0; unit < textureUnits_; ++unit) {
        ActiveUnit(unit);
        const bool cube =
            textures_[unit] && textures_[unit]->GetType() == ResourceType::CubeTexture;
        if (unit >= activeStages_) {
            gl.Disable(GL_TEXTURE_2D);
            gl.Disable(GL_TEXTURE_CUBE_MAP);
            continue;
        }
        // With both targets enabled on a unit the cube map wins in the fixed pipeline, so the
        // other one is switched off. A stage without a texture enables the 2D target, since the
        // white texel is a 2D texture.
        gl.Disable(cube ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
        gl.Enable(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
        const uint32_t* t = stageStates_[unit];
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        combine(t[uint32_t(TextureStageState::ColorOp)], t[uint32_t(TextureStageState::ColorArg1)],
                t[uint32_t(TextureStageState::ColorArg2)], false);
        combine(t[uint32_t(TextureStageState::AlphaOp)], t[uint32_t(TextureStageState::AlphaArg1)],
                t[uint32_t(TextureStageState::AlphaArg2)], true);
    }
    stagesDirty_ = false;
}

void GlDevice::BindTextures(bool toon) {
    const GlApi& gl = Gl();
    // The toon program does not use the combiners, so during toon draws a pending setup is left
    // waiting for the next fixed-pipeline draw.
    if (!toon && stagesDirty_)
        SetUpTextureStages();
    // The toon pair samples stages 0, 2 and 3 whatever the stage operations say.
    const uint32_t units = toon ? std::min<uint32_t>(4, textureUnits_) : activeStages_;
    for (uint32_t unit = 0; unit < units; ++unit) {
        ActiveUnit(unit);
        BaseTexture* texture = textures_[unit].get();
        // A texture that could not be made resident is handled like an empty stage and gets the
        // white texel.
        GlTextureObjects* objects = texture ? MakeResident(*texture) : nullptr;
        if (objects) {
            ApplySamplerStates(unit, *texture, *objects);
        } else if (boundNames_[unit] != white_) {
            gl.BindTexture(GL_TEXTURE_2D, white_);
            boundNames_[unit] = white_;
        }
    }
}

bool GlDevice::SampledAlphaIsOne(uint32_t unit, const float* u, const float* v) {
    BaseTexture* texture = textures_[unit].get();
    if (!texture)
        return true;  // the white texel
    // No block table is kept for cube maps, so their alpha counts as unknown.
    if (texture->GetType() != ResourceType::Texture)
        return false;
    // OpenGL reads alpha 1 from a texture without alpha, render targets included.
    if (texture->GetFormat() == Format::X8R8G8B8)
        return true;
    // An empty table also covers render targets with alpha, which are not uploaded from memory and
    // so have nothing recorded.
    auto* objects = static_cast<GlTextureObjects*>(texture->GetBackend());
    if (!objects || objects->generation != tracker_->generation || objects->opaqueBlocks.empty())
        return false;
    // Starts with the whole texture; the spans narrow it only when both coordinates are known and
    // there are no smaller levels.
    uint32_t left = 0, right = texture->Width() - 1, top = 0, bottom = texture->Height() - 1;
    // Smaller mip levels mix texels from further away: those draws need the whole texture.
    if (u && v && !texture->HasMipChain()) {
        const uint32_t* sampler = samplerStates_[unit];
        if (!TexelSpan(u, texture->Width(), sampler[uint32_t(SamplerState::AddressU)], left,
                       right) ||
            !TexelSpan(v, texture->Height(), sampler[uint32_t(SamplerState::AddressV)], top,
                       bottom)) {
            return false;
        }
    }
    constexpr uint32_t kBlock = GlTextureObjects::kOpaqueBlock;
    // The pixels are read only for blocks not looked at since their upload, and only while
    // they are still the ones uploaded.
    std::optional<BaseTexture::UploadAccess> access;
    // Both ends are inclusive, because TexelSpan returns the last texel itself and not the one
    // after it.
    for (uint32_t by = top / kBlock; by <= bottom / kBlock; ++by) {
        for (uint32_t bx = left / kBlock; bx <= right / kBlock; ++bx) {
            uint8_t& block = objects->opaqueBlocks[size_t(by) * objects->blocksAcross + bx];
            if (block == GlTextureObjects::kNotLookedAt) {
                // Acquired at most once per call, and not at all when every block needed has been
                // looked at before.
                if (!access)
                    access.emplace(texture->AcquireForUpload());
                if (!*access || access->Version() != objects->uploadedVersion)
                    return false;
                // The result stays in the table, so later draws over the same area read no pixels
                // until ForgetOpacity clears the block after an upload.
                block =
                    BlockIsOpaque(access->Pixels(0), texture->Width(), texture->Height(), bx, by)
                        ? GlTextureObjects::kOpaque
                        : GlTextureObjects::kTranslucent;
            }
            if (block != GlTextureObjects::kOpaque)
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render targets

void GlDevice::BindTargetFramebuffer() {
    GLuint framebuffer = BackBufferFramebuffer();
    if (renderTarget_) {
        auto* objects = static_cast<GlTextureObjects*>(renderTarget_->GetBackend());
        // A target whose objects are missing or belong to another generation has no usable
        // framebuffer, so rendering goes to the back buffer instead.
        if (objects && objects->generation == tracker_->generation) {
            framebuffer = objects->framebuffer;
        }
    }
    const GlApi& gl = Gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const bool window = framebuffer == 0;
    // What follows depends only on whether the target is the window, framebuffer 0. A change
    // between two other targets can stop here; SetRenderTarget applies the new viewport itself.
    if (window == targetIsWindow_)
        return;
    targetIsWindow_ = window;
    // The window's first row is the bottom: with the clip origin at the upper left, OpenGL
    // turns the picture over itself and judges winding and edge rules as for the other
    // targets. Rectangles given in window coordinates are turned by the device.
    gl.ClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    // Viewport and scissor have to be worked out again for the turned rows, and the colour mask
    // because the window's alpha is not written.
    ApplyViewport();
    ApplyScissor();
    ApplyRenderState(RenderState::ColorWriteEnable);
}

Result GlDevice::SetRenderTarget(std::shared_ptr<Texture> target) {
    ++stats_.calls;
    if (target && !target->IsRenderTarget())
        return Result::InvalidCall;
    if (target) {
        // MakeResident binds on the active unit, so a known one is chosen and its record can be
        // reset below. A failure returns before renderTarget_ changes, and the old target stays in
        // use.
        ActiveUnit(0);
        if (!MakeResident(*target))
            return Result::OutOfVideoMemory;
        // Binding for rendering must not leave the target sampled on unit 0.
        boundNames_[0] = 0;
    }
    renderTarget_ = std::move(target);
    BindTargetFramebuffer();
    // A new target starts with a viewport over its whole area. The sizes are asked for only after
    // renderTarget_ has been replaced, so they belong to the new target.
    viewport_ = Viewport{0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    ApplyViewport();
    // The pixel-space projection depends on the target, so raising the serial makes Draw load its
    // matrices again.
    ++transformSerial_;
    return Result::Ok;
}

// Copies a render target, or the back buffer when source is null, into a system-memory texture of
// exactly the same size. The read waits until OpenGL has finished the drawing it depends on, so
// this call can be slow.
Result GlDevice::GetRenderTargetData(const Texture* source, Texture& destination) {
    ++stats_.calls;
    if (lost_)
        return Result::DeviceLost;
    const uint32_t width = source ? source->Width() : backWidth_;
    const uint32_t height = source ? source->Height() : backHeight_;
    if ((source && !source->IsRenderTarget()) || destination.GetPool() != Pool::SystemMem ||
        destination.Width() != width || destination.Height() != height) {
        return Result::InvalidCall;
    }
    GLuint framebuffer = backFramebuffer_;
    if (source) {
        ActiveUnit(0);
        // The const is cast away because a target that has not been used yet gets its OpenGL
        // objects here.
        auto* objects = MakeResident(const_cast<Texture&>(*source));
        if (!objects)
            return Result::InvalidCall;
        boundNames_[0] = 0;
        framebuffer = objects->framebuffer;
    }
    LockedRect locked;
    // Locked before the read framebuffer is changed, so a failed lock can return without anything
    // to put back.
    Result r = destination.LockRect(0, locked, nullptr, 0);
    if (!Succeeded(r))
        return r;
    if (!source)
        framebuffer = ResolvedBackBuffer();
    const GlApi& gl = Gl();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The pitch counts texels here, not bytes, as the pointer steps in the row swap below show;
    // OpenGL's row length uses the same unit.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, locked.pitch);
    gl.ReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  locked.bits);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (framebuffer == 0) {
        // The window's rows come bottom first.
        for (uint32_t y = 0; y < height / 2; ++y) {
            // Swaps rows from the outside in: with a height of 5, rows 0 and 4 and rows 1 and 3
            // change places and row 2 stays. Going past the middle would swap them back.
            std::swap_ranges(locked.bits + size_t(y) * locked.pitch,
                             locked.bits + size_t(y) * locked.pitch + width,
                             locked.bits + size_t(height - 1 - y) * locked.pitch);
        }
    }
    // The read binding was moved away from the current target, so it is put back before anything
    // else is drawn.
    BindTargetFramebuffer();
    return destination.UnlockRect(0);
}

}  // namespace port::gfx::gl
