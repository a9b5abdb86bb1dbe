// The toon-shading pair, in GLSL 1.20.
//
// Register contract, as the renderer fills it:
//   vertex constants  c0..c3  the transpose of world x view x projection (one row of the
//                             column-vector matrix each)
//                     c4..c6  the first three rows of the inverse world matrix (normals)
//                     c7, c8  (-light direction, 1), the two ramp lookup directions
//   pixel constants   c2      (material diffuse rgb, 0.4)
//                     c3      the light's diffuse colour
//   stage 0           the normalisation cube map (sampled with the world normal)
//   stage 2           the ramp texture, sampled at (saturate(N.c7), saturate(N.c8))
//   stage 3           the model's texture, at the vertex texture coordinate
// Output: c3.rgb x (c2 x texture).rgb x ramp.rgb, alpha 1. Pixel constants are clamped to
// -1..1 as Direct3D 9 pixel shader 1.x hardware did.
#pragma once

namespace port::gfx::gl {

extern const char* const kToonVertexShader;
extern const char* const kToonPixelShader;

// Attribute slots the vertex shader reads.
constexpr unsigned kToonPositionAttribute = 0;
constexpr unsigned kToonNormalAttribute = 1;
constexpr unsigned kToonTexCoordAttribute = 2;
constexpr unsigned kToonVertexConstants = 9;
constexpr unsigned kToonPixelConstants = 4;

}  // namespace port::gfx::gl
