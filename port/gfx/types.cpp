/*
 * Works out how many vertices a draw consumes and combines transforms.
 */
#include "port/gfx/types.h"

namespace port::gfx {

uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t count) {
    // Without this, an empty strip or fan would still ask for one or two vertices.
    if (count == 0)
        return 0;
    switch (type) {
        case PrimitiveType::PointList:
            return count;
        case PrimitiveType::LineList:
            return count * 2;
        case PrimitiveType::LineStrip:
            return count + 1;
        case PrimitiveType::TriangleList:
            return count * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            // After the first triangle each one adds a single vertex: 4 triangles take 6.
            return count + 2;
    }
    return 0;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    // Row vectors make p * r equal (p * a) * b.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

}  // namespace port::gfx
