// Values and records exchanged with the graphics device.
//
// The numbers of states, blend factors, comparison functions and result codes are those the
// renderer was designed around (the Direct3D 9 numbering), so that its per-number state caches
// and its error log lines keep working unchanged on top of this device.
#pragma once

#include <cstdint>

namespace port::gfx {

enum class Result : uint32_t {
    Ok = 0,
    Failed = 0x80004005,
    OutOfMemory = 0x8007000E,
    OutOfVideoMemory = 0x8876017C,
    WrongTextureFormat = 0x88760818,
    NotFound = 0x88760866,
    DeviceLost = 0x88760868,
    DeviceNotReset = 0x88760869,
    NotAvailable = 0x8876086A,
    InvalidCall = 0x8876086C,
};

inline bool Succeeded(Result r) {
    return r == Result::Ok;
}

enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,  // 32-bit pixels, bytes B, G, R, A in memory
    X8R8G8B8 = 22,  // as A8R8G8B8 with the alpha byte ignored (reads as 255)
    D16 = 80,
    D24S8 = 75,
    D32 = 71,
};

enum class Pool : uint32_t {
    Default = 0,  // render targets and dynamic textures
    Managed = 1,
    SystemMem = 2,  // never drawn; a copy target for render-target reads
    Scratch = 3,    // never drawn
};

namespace usage {
constexpr uint32_t RenderTarget = 0x1;
constexpr uint32_t Dynamic = 0x200;
constexpr uint32_t AutoGenMipmap = 0x400;
// Queries only, for CheckDeviceFormat.
constexpr uint32_t QueryPostPixelShaderBlending = 0x80000;
constexpr uint32_t QueryWrapAndMip = 0x200000;
}  // namespace usage

enum class ResourceType : uint32_t { Surface = 1, Texture = 3, CubeTexture = 5 };

namespace lock {
constexpr uint32_t ReadOnly = 0x10;
constexpr uint32_t NoOverwrite = 0x1000;
constexpr uint32_t Discard = 0x2000;
}  // namespace lock

namespace clear {
constexpr uint32_t Target = 0x1;
constexpr uint32_t ZBuffer = 0x2;
constexpr uint32_t Stencil = 0x4;
}  // namespace clear

// Vertex format flags. The device understands the three layouts the renderer draws:
// Xyz|Diffuse|Tex1 (24 bytes), XyzRhw|Diffuse|Tex1 (28 bytes) and Xyz|Normal|Tex1 (32 bytes).
namespace fvf {
constexpr uint32_t Xyz = 0x002;
constexpr uint32_t XyzRhw = 0x004;
constexpr uint32_t Normal = 0x010;
constexpr uint32_t Diffuse = 0x040;
constexpr uint32_t Tex1 = 0x100;
}  // namespace fvf

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Number of vertices (or indices) that `count` primitives of `type` consume.
uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t count);

enum class TransformType : uint32_t { View = 2, Projection = 3, World = 256 };

enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    StencilEnable = 52,
    TextureFactor = 60,
    Clipping = 136,
    Lighting = 137,
    Ambient = 139,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
    AntialiasedLineEnable = 176,
    SeparateAlphaBlendEnable = 206,
    SrcBlendAlpha = 207,
    DestBlendAlpha = 208,
    BlendOpAlpha = 209,
};
constexpr uint32_t kRenderStateCount = 256;

enum class TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
};
constexpr uint32_t kTextureStageStateCount = 64;

enum class SamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    BorderColor = 4,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
};
constexpr uint32_t kSamplerStateCount = 64;
constexpr uint32_t kMaxTextureStages = 8;

// Values of the states above.
namespace value {
// Blend factors.
constexpr uint32_t BlendZero = 1, BlendOne = 2, BlendSrcColor = 3, BlendInvSrcColor = 4,
                   BlendSrcAlpha = 5, BlendInvSrcAlpha = 6, BlendDestAlpha = 7,
                   BlendInvDestAlpha = 8, BlendDestColor = 9, BlendInvDestColor = 10,
                   BlendSrcAlphaSat = 11, BlendBothSrcAlpha = 12, BlendBothInvSrcAlpha = 13,
                   BlendFactor = 14, BlendInvFactor = 15;
// Blend operations.
constexpr uint32_t BlendOpAdd = 1, BlendOpSubtract = 2, BlendOpRevSubtract = 3, BlendOpMin = 4,
                   BlendOpMax = 5;
// Comparison functions (alpha test, depth test).
constexpr uint32_t CmpNever = 1, CmpLess = 2, CmpEqual = 3, CmpLessEqual = 4, CmpGreater = 5,
                   CmpNotEqual = 6, CmpGreaterEqual = 7, CmpAlways = 8;
constexpr uint32_t CullNone = 1, CullCw = 2, CullCcw = 3;
constexpr uint32_t FillPoint = 1, FillWireframe = 2, FillSolid = 3;
constexpr uint32_t ShadeFlat = 1, ShadeGouraud = 2;
constexpr uint32_t ZFalse = 0, ZTrue = 1;
// Texture stage operations.
constexpr uint32_t TopDisable = 1, TopSelectArg1 = 2, TopSelectArg2 = 3, TopModulate = 4,
                   TopModulate2x = 5, TopModulate4x = 6, TopAdd = 7, TopAddSigned = 8,
                   TopAddSigned2x = 9, TopSubtract = 10, TopBlendDiffuseAlpha = 12,
                   TopBlendTextureAlpha = 13, TopBlendFactorAlpha = 14, TopBlendCurrentAlpha = 16,
                   TopDotProduct3 = 24;
// Texture stage arguments and their modifiers.
constexpr uint32_t TaDiffuse = 0, TaCurrent = 1, TaTexture = 2, TaTFactor = 3, TaSpecular = 4,
                   TaComplement = 0x10, TaAlphaReplicate = 0x20;
// Sampler address modes and filters.
constexpr uint32_t AddressWrap = 1, AddressMirror = 2, AddressClamp = 3, AddressBorder = 4,
                   AddressMirrorOnce = 5;
constexpr uint32_t FilterNone = 0, FilterPoint = 1, FilterLinear = 2, FilterAnisotropic = 3;
}  // namespace value

// Comparison capability bits (Caps::alphaCmpCaps).
namespace cmpcaps {
constexpr uint32_t Never = 0x01, Less = 0x02, Equal = 0x04, LessEqual = 0x08, Greater = 0x10,
                   NotEqual = 0x20, GreaterEqual = 0x40, Always = 0x80;
}
// Texture capability bits (Caps::textureCaps).
namespace texcaps {
constexpr uint32_t Pow2 = 0x2, Alpha = 0x4, SquareOnly = 0x20, MipMap = 0x4000, CubeMap = 0x800;
}
// Caps::caps2 bits.
namespace caps2 {
constexpr uint32_t DynamicTextures = 0x20000000, CanAutoGenMipmap = 0x40000000;
}

constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | (major << 8) | minor;
}

struct Caps {
    uint32_t textureCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t caps2 = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t maxMultiSampleCount = 0;  // for the back buffer; render targets have one sample
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Window-space rectangle of the render target, top-left origin, y down.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Row-vector convention: a point p is transformed as p * m, translation in the last row.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Matrix Multiply(const Matrix& a, const Matrix& b);  // a then b

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse{1, 1, 1, 0};
    ColorValue specular;
    ColorValue ambient;
    Vector3 position;
    Vector3 direction{0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;  // 0: the drawable's size
    uint32_t backBufferHeight = 0;
    bool windowed = true;
    bool autoDepthStencil = true;
    uint32_t presentationInterval = 0;  // 0 immediate, 1 wait for vertical blank
    // Samples per pixel of the back buffer (0 or 1: none); lowered to what the device offers.
    uint32_t multiSampleCount = 0;
};

struct LockedRect {
    uint32_t* bits = nullptr;
    int32_t pitch = 0;  // in pixels
};

// Shaders the device carries. The toon pair computes what the renderer's toon-shading path
// expects (see toon_shaders.h for the register contract).
enum class VertexShader : uint32_t { None = 0, Toon = 1 };
enum class PixelShader : uint32_t { None = 0, Toon = 1 };

enum class CubeFace : uint32_t {
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5
};

// Counters for benchmarks and the statistics overlay; per frame unless noted.
struct DeviceStats {
    uint64_t calls = 0;  // device operations called
    uint64_t drawCalls = 0;
    uint64_t primitives = 0;
    uint64_t textureUploads = 0;
    uint64_t uploadedBytes = 0;
    // Draws made with blending on whose opaque source let them go unblended.
    uint64_t unblendedDraws = 0;
};

struct TextureMemoryStats {
    uint64_t textures = 0;       // live textures (all threads)
    uint64_t systemBytes = 0;    // pixels held in system memory
    uint64_t residentBytes = 0;  // held by the GPU (simulated video memory)
};

}  // namespace port::gfx
