// A generated UV sphere of lit vertices with 16-bit indices, and the camera that looks at it:
// for outline tests, pixel tests and the outline benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/model3d/vertex_set.h"

namespace KS50::testing_model3d {

struct TSphere {
    std::vector<TVertexLit> vertices;
    std::vector<uint16_t> indices;
    int TriangleCount() const { return int(indices.size() / 3); }
};

// Poles on the z axis; `stacks` bands from pole to pole, `slices` around. The seam column is
// doubled (its own texture coordinates), as model files have it.
inline TSphere MakeSphere(int stacks, int slices, float radius = 1.0f) {
    const float pi = 3.14159265358979f;
    TSphere sphere;
    for (int i = 0; i <= stacks; ++i) {
        const float theta = pi * float(i) / float(stacks);
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2.0f * pi * float(j) / float(slices);
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::sin(theta) * std::sin(phi);
            const float nz = -std::cos(theta);
            sphere.vertices.push_back({nx * radius, ny * radius, nz * radius, nx, ny, nz,
                                       float(j) / float(slices), float(i) / float(stacks)});
        }
    }
    const int row = slices + 1;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const uint16_t a = uint16_t(i * row + j), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + row), d = uint16_t(c + 1);
            // Clockwise seen from outside, as Direct3D's front faces are.
            sphere.indices.insert(sphere.indices.end(), {a, b, c, b, d, c});
        }
    }
    return sphere;
}

// Left-handed perspective projection, depth 0 at the near plane and 1 at the far plane.
inline TMat4 PerspectiveLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float q = zFar / (zFar - zNear);
    return TMat4(yScale / aspect, 0, 0, 0,  //
                 0, yScale, 0, 0,           //
                 0, 0, q, 1,                //
                 0, 0, -q * zNear, 0);
}

// The camera `distance` in front of the origin (at z = -distance) looking along +z.
inline TMat4 ViewFrom(float distance) {
    TMat4 view;
    view.m[3][2] = distance;
    return view;
}

}  // namespace KS50::testing_model3d
