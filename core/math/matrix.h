// 3 x 3 and 4 x 4 single-precision matrices in Direct3D's convention: row vectors multiplied
// on the left (v' = v x M), translation in the last row, elements stored row by row.
#pragma once

#include "core/math/vector.h"

namespace KS50 {

// A 2-D affine transform: rows 0 and 1 are the images of the x and y axes, row 2 the
// translation.
struct TMat3 {
    float m[3][3];

    TMat3() { SetIdentity(); }
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
          float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

    void SetIdentity() {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m[r][c] = r == c ? 1.0f : 0.0f;
            }
        }
    }

    TVec3 Row(int i) const { return TVec3(m[i][0], m[i][1], m[i][2]); }

    TVec2 TransformPoint(const TVec2& p) const {
        return TVec2(p.x * m[0][0] + p.y * m[1][0] + m[2][0],
                     p.x * m[0][1] + p.y * m[1][1] + m[2][1]);
    }
    TVec2 TransformVector(const TVec2& v) const {
        return TVec2(v.x * m[0][0] + v.y * m[1][0], v.x * m[0][1] + v.y * m[1][1]);
    }

    TMat3 operator*(const TMat3& b) const;

    // A's linear part times B's, keeping A's translation: a transform that first applies A's
    // own linear part and then B's, without moving where A puts the origin.
    static TMat3 MultiplyLinear(const TMat3& a, const TMat3& b);

    void Rotate(float angle);
    void Scale(float sx, float sy);
    void Scale(float s) { Scale(s, s); }

    bool operator==(const TMat3& o) const;
    bool operator!=(const TMat3& o) const { return !(*this == o); }
};

// The rotation of the plane by `angle` radians in the row-vector convention, computed in
// single precision.
TMat3 rotation_matrix(float angle);

struct TMat4 {
    float m[4][4];

    TMat4() { SetIdentity(); }
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
          float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03},
            {m10, m11, m12, m13},
            {m20, m21, m22, m23},
            {m30, m31, m32, m33}} {}
    TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3) {
        SetRow(0, r0);
        SetRow(1, r1);
        SetRow(2, r2);
        SetRow(3, r3);
    }

    void SetIdentity() {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                m[r][c] = r == c ? 1.0f : 0.0f;
            }
        }
    }

    TVec4 Row(int i) const { return TVec4(m[i][0], m[i][1], m[i][2], m[i][3]); }
    void SetRow(int i, const TVec4& v) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
        m[i][3] = v.w;
    }
    // The sixteen floats row by row, as the graphics device takes them.
    const float* Data() const { return &m[0][0]; }

    TMat4& operator/=(float s);

    float Determinant() const;
    TMat4 Adjoint() const;
    // A singular matrix has no inverse; the identity is given so that callers keep drawing.
    TMat4 Inverse() const;
    TMat4 Transposed() const;

    // Left-handed off-centre orthographic projection, depth mapped to 0..1.
    void SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear,
                           float zFar);

    TMat4 operator*(const TMat4& b) const;

    TVec4 Transform(const TVec4& v) const;
    // (p, 1) x M without the division by w: right for the affine matrices it serves.
    TVec3 TransformPoint(const TVec3& p) const;
    // The matrix read column-wise (as a column-vector transform), rows 0 to 2 only.
    TVec3 TransformPointColumn(const TVec3& p) const;

    bool operator==(const TMat4& o) const;
    bool operator!=(const TMat4& o) const { return !(*this == o); }
};

}  // namespace KS50
