/*
 * Holds the toon shader pair as GLSL source text. The vertex stage transforms by dot products with
 * constant rows and passes normal, light directions and texture coordinate on as varyings, which
 * must agree in name and type between the two strings.
 */
#include "port/gfx/gl/toon_shaders.h"

namespace port::gfx::gl {

// The 1e-20 floor under the squared length leaves a zero normal at zero instead of scaling it by
// infinity.
const char* const kToonVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aTexCoord;
uniform vec4 vc[9];
// Maps the renderer's clip space (depth 0..1, y up, pixel centres at integers) to OpenGL's.
uniform mat4 uClipFix;
varying vec3 vNormal;
varying vec3 vLight1;
varying vec3 vLight2;
varying vec2 vTexCoord;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec4 clip = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
    gl_Position = uClipFix * clip;
    vec3 n = vec3(dot(aNormal, vc[4].xyz), dot(aNormal, vc[5].xyz), dot(aNormal, vc[6].xyz));
    vNormal = n * inversesqrt(max(dot(n, n), 1e-20));
    vLight1 = vc[7].xyz;
    vLight2 = vc[8].xyz;
    vTexCoord = aTexCoord;
}
)";

const char* const kToonPixelShader = R"(#version 120
uniform samplerCube uNormalCube;
uniform sampler2D uRamp;
uniform sampler2D uTexture;
uniform vec4 pc[4];
varying vec3 vNormal;
varying vec3 vLight1;
varying vec3 vLight2;
varying vec2 vTexCoord;
void main() {
    vec3 n = textureCube(uNormalCube, vNormal).rgb * 2.0 - 1.0;
    vec2 rampAt = vec2(clamp(dot(vLight1, n), 0.0, 1.0), clamp(dot(vLight2, n), 0.0, 1.0));
    vec4 ramp = texture2D(uRamp, rampAt);
    vec4 tex = texture2D(uTexture, vTexCoord);
    vec4 c2 = clamp(pc[2], -1.0, 1.0);
    vec4 c3 = clamp(pc[3], -1.0, 1.0);
    vec3 lit = (c2 * tex).rgb * ramp.rgb;
    gl_FragColor = vec4(c3.rgb * lit, 1.0);
}
)";

}  // namespace port::gfx::gl
