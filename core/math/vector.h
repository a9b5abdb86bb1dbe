// Small single-precision vectors. Plain values: no heap, no virtual operations, every
// result stored as a 32-bit float.
#pragma once

#include <cmath>

namespace KS50 {

// A pair of floats with component-wise arithmetic. The compound operators change the vector in
// place and return it for chaining, while the binary ones leave both operands alone and build a
// new value. Length and Normalize both rest on Dot.
struct TVec2 {
    float x = 0.0f;
    float y = 0.0f;

    TVec2() = default;
    TVec2(float ax, float ay) : x(ax), y(ay) {}
    // Two consecutive floats, as vertex and texture-coordinate arrays hold them.
    explicit TVec2(const float* xy) : x(xy[0]), y(xy[1]) {}

    TVec2& operator+=(const TVec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    TVec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Divides without testing s: a zero gives infinities or NaNs, so Normalize checks the length
    // before it gets here.
    TVec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    TVec2 operator+(const TVec2& o) const { return TVec2(x + o.x, y + o.y); }
    TVec2 operator-(const TVec2& o) const { return TVec2(x - o.x, y - o.y); }
    TVec2 operator*(float s) const { return TVec2(x * s, y * s); }
    TVec2 operator-() const { return TVec2(-x, -y); }
    // Exact comparison: 0 equals -0, a NaN equals nothing, and values that differ only by rounding
    // are unequal.
    bool operator==(const TVec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TVec2& o) const { return !(*this == o); }

    static float Dot(const TVec2& a, const TVec2& b) { return a.x * b.x + a.y * b.y; }
    float Dot(const TVec2& o) const { return Dot(*this, o); }
    // Spares the square root when lengths are only compared with each other. Components beyond
    // about 1.8e19 overflow to infinity when squared.
    float LengthSquared() const { return Dot(*this, *this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // A zero vector has no direction; it stays zero rather than turning into NaNs.
    void Normalize() {
        // For (3, 4) the length is 5 and the result (0.6, 0.8). Components so small that their
        // squares underflow to 0 also give length 0, and such a vector is left as it is.
        float len = Length();
        if (len != 0.0f) {
            *this /= len;
        }
    }
};

// Declared ahead so that TVec3 can name it in a constructor; the constructor's body has to wait
// until TVec4 is complete.
struct TVec4;

struct TVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    TVec3() = default;
    TVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    TVec3(const TVec2& v, float az) : x(v.x), y(v.y), z(az) {}
    // Drops w without dividing by it, so a projected point must be divided beforehand. Being
    // explicit, it keeps a TVec4 from losing its w unnoticed.
    inline explicit TVec3(const TVec4& v);

    TVec3& operator+=(const TVec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    TVec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    TVec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    TVec3 operator+(const TVec3& o) const { return TVec3(x + o.x, y + o.y, z + o.z); }
    TVec3 operator-(const TVec3& o) const { return TVec3(x - o.x, y - o.y, z - o.z); }
    TVec3 operator*(float s) const { return TVec3(x * s, y * s, z * s); }
    // Allows the scalar on the left; a member operator can only take the vector there.
    friend TVec3 operator*(float s, const TVec3& v) { return v * s; }
    TVec3 operator-() const { return TVec3(-x, -y, -z); }
    bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const TVec3& o) const { return !(*this == o); }

    static float Dot(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float Dot(const TVec3& o) const { return Dot(*this, o); }
    // The order of the operands matters: x cross y gives (0, 0, 1), and swapping them flips the
    // sign. Parallel vectors or a zero operand give the zero vector.
    static TVec3 Cross(const TVec3& a, const TVec3& b) {
        return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    float LengthSquared() const { return Dot(*this, *this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // As in TVec2, a vector of length zero is left unchanged.
    void Normalize() {
        float len = Length();
        if (len != 0.0f) {
            *this /= len;
        }
    }
};

// Four floats that serve as a homogeneous point and also as a matrix row, which is how TMat4
// passes its rows to Cross and Dot.
struct TVec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    TVec4() = default;
    TVec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // With aw = 1 the vector picks up the translation row in TMat4::Transform; with aw = 0 it is
    // turned and scaled but not moved.
    TVec4(const TVec3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

    void Set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
    }

    TVec4& operator+=(const TVec4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    TVec4& operator-=(const TVec4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    TVec4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    TVec4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    TVec4 operator+(const TVec4& o) const { return TVec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    TVec4 operator-(const TVec4& o) const { return TVec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    TVec4 operator*(float s) const { return TVec4(x * s, y * s, z * s, w * s); }
    friend TVec4 operator*(float s, const TVec4& v) { return v * s; }
    TVec4 operator/(float s) const { return TVec4(x / s, y / s, z / s, w / s); }
    TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }
    // Colours are TVec4 too; exact comparison tells whether one changed.
    bool operator==(const TVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const TVec4& o) const { return !(*this == o); }

    static float Dot(const TVec4& a, const TVec4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    float Dot(const TVec4& o) const { return Dot(*this, o); }
    // The vector orthogonal to a, b and c: the cofactors of the 3 x 4 matrix they form, the
    // building block of the 4 x 4 determinant and adjoint.
    static TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c) {
        // Regroups the three rows into columns, so that leaving one column out of a determinant
        // gives the 3 x 3 minor for that component.
        TVec3 cx(a.x, b.x, c.x);
        TVec3 cy(a.y, b.y, c.y);
        TVec3 cz(a.z, b.z, c.z);
        TVec3 cw(a.w, b.w, c.w);
        // The scalar triple product of three columns is their 3 x 3 determinant.
        auto det = [](const TVec3& p, const TVec3& q, const TVec3& r) {
            return TVec3::Dot(p, TVec3::Cross(q, r));
        };
        // The signs alternate as in a cofactor expansion along a first row. For rows 1 to 3 of the
        // identity the result is (1, 0, 0, 0), whose dot product with row 0 gives the determinant
        // 1.
        return TVec4(det(cy, cz, cw), -det(cx, cz, cw), det(cx, cy, cw), -det(cx, cy, cz));
    }
    float LengthSquared() const { return Dot(*this, *this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Scales all four components to unit length, w included; this is not the division by w that
    // turns a homogeneous point into a plain one.
    void Normalize() {
        float len = Length();
        if (len != 0.0f) {
            *this /= len;
        }
    }
};

// Placed after TVec4 because it reads its members, and inline so that several source files can
// include the header without duplicate definitions.
inline TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

}  // namespace KS50
