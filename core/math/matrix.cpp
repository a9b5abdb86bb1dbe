/*
 * Carries out the matrix arithmetic for 2-D and 3-D transforms. Each product fills a local matrix
 * and returns it, so an operand may also be the target of the assignment, which Rotate and Scale
 * rely on. Inverse chains Adjoint, whose rows are TVec4::Cross cofactors, with Transposed and a
 * division by the determinant; Determinant expands along row 0 with the same cofactors.
 */
#include "core/math/matrix.h"

#include <cmath>

namespace KS50 {

// With row vectors, a * b applies a first and b second, so swapping the operands changes the
// transform.
TMat3 TMat3::operator*(const TMat3& b) const {
    TMat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += m[i][k] * b.m[k][j];
            }
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Row 2 is copied from a, so b's translation is ignored and a's is not transformed. With a
// translation of (5, 7) in a and a scale by 3 in b, the result keeps (5, 7), where operator* would
// give (15, 21).
TMat3 TMat3::MultiplyLinear(const TMat3& a, const TMat3& b) {
    TMat3 r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
        }
        r.m[i][2] = 0.0f;
    }
    r.m[2][0] = a.m[2][0];
    r.m[2][1] = a.m[2][1];
    r.m[2][2] = a.m[2][2];
    return r;
}

void TMat3::Rotate(float angle) {
    *this = MultiplyLinear(*this, rotation_matrix(angle));
}

void TMat3::Scale(float sx, float sy) {
    TMat3 s(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 1.0f);
    *this = MultiplyLinear(*this, s);
}

// Exact comparison without a tolerance: matrices that differ only by rounding are unequal, and one
// holding a NaN is unequal even to itself.
bool TMat3::operator==(const TMat3& o) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m[r][c] != o.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

// The sine sits in row 0 because rows are the images of the axes: a quarter turn sends (1, 0) to
// about (0, 1).
TMat3 rotation_matrix(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    return TMat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

TMat4& TMat4::operator/=(float s) {
    for (auto& row : m) {
        for (float& e : row) {
            e /= s;
        }
    }
    return *this;
}

float TMat4::Determinant() const {
    return TVec4::Dot(Row(0), TVec4::Cross(Row(1), Row(2), Row(3)));
}

// Row i holds the signed cofactors of row i, not yet transposed, so Inverse must transpose the
// result before dividing.
TMat4 TMat4::Adjoint() const {
    TVec4 r0 = Row(0), r1 = Row(1), r2 = Row(2), r3 = Row(3);
    return TMat4(TVec4::Cross(r1, r2, r3), -TVec4::Cross(r0, r2, r3), TVec4::Cross(r0, r1, r3),
                 -TVec4::Cross(r0, r1, r2));
}

TMat4 TMat4::Inverse() const {
    TMat4 adj = Adjoint();
    // Row 0 of the cofactors dotted with row 0 of the matrix is the determinant, which saves a
    // further Cross. Only an exact zero counts as singular; a tiny determinant still gives an
    // inverse with very large elements.
    float det = TVec4::Dot(adj.Row(0), Row(0));
    if (det == 0.0f) {
        return TMat4();
    }
    TMat4 inv = adj.Transposed();
    inv /= det;
    return inv;
}

TMat4 TMat4::Transposed() const {
    TMat4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t.m[r][c] = m[c][r];
        }
    }
    return t;
}

// Each pair of planes must differ, since their differences are divisors. With left 0 and right
// 800, x is scaled by 0.0025 and shifted by -1, so 0 maps to -1 and 800 to 1; zNear maps to 0 and
// zFar to 1.
void TMat4::SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear,
                              float zFar) {
    *this = TMat4(2.0f / (right - left), 0.0f, 0.0f, 0.0f,  //
                  0.0f, 2.0f / (top - bottom), 0.0f, 0.0f,  //
                  0.0f, 0.0f, 1.0f / (zFar - zNear), 0.0f,  //
                  (left + right) / (left - right), (top + bottom) / (bottom - top),
                  zNear / (zNear - zFar), 1.0f);
}

TMat4 TMat4::operator*(const TMat4& b) const {
    TMat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += m[i][k] * b.m[k][j];
            }
            r.m[i][j] = sum;
        }
    }
    return r;
}

TVec4 TMat4::Transform(const TVec4& v) const {
    TVec4 r;
    // Lets the loop write the component that belongs to column c.
    float* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int c = 0; c < 4; ++c) {
        *out[c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + v.w * m[3][c];
    }
    return r;
}

TVec3 TMat4::TransformPoint(const TVec3& p) const {
    return TVec3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                 p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                 p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

// Gives the same result as TransformPoint on the transposed matrix, without building it; the
// offset comes from column 3 instead of row 3.
TVec3 TMat4::TransformPointColumn(const TVec3& p) const {
    return TVec3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                 m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                 m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

bool TMat4::operator==(const TMat4& o) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != o.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace KS50
