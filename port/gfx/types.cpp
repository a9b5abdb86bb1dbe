#include "port/gfx/types.h"

namespace port::gfx {

const char* ResultName(Result r) {
    switch (r) {
        case Result::Ok:
            return "S_OK";
        case Result::Failed:
            return "E_FAIL";
        case Result::OutOfMemory:
            return "E_OUTOFMEMORY";
        case Result::OutOfVideoMemory:
            return "D3DERR_OUTOFVIDEOMEMORY";
        case Result::WrongTextureFormat:
            return "D3DERR_WRONGTEXTUREFORMAT";
        case Result::NotFound:
            return "D3DERR_NOTFOUND";
        case Result::DeviceLost:
            return "D3DERR_DEVICELOST";
        case Result::DeviceNotReset:
            return "D3DERR_DEVICENOTRESET";
        case Result::NotAvailable:
            return "D3DERR_NOTAVAILABLE";
        case Result::InvalidCall:
            return "D3DERR_INVALIDCALL";
    }
    return "Unknown";
}

const char* ResultDescription(Result r) {
    switch (r) {
        case Result::Ok:
            return "The operation succeeded.";
        case Result::Failed:
            return "The operation failed.";
        case Result::OutOfMemory:
            return "Not enough memory to complete the call.";
        case Result::OutOfVideoMemory:
            return "Not enough display memory to complete the call.";
        case Result::WrongTextureFormat:
            return "The texture format is not supported.";
        case Result::NotFound:
            return "The requested item was not found.";
        case Result::DeviceLost:
            return "The device has been lost and cannot be reset yet.";
        case Result::DeviceNotReset:
            return "The device has been lost and can be reset now.";
        case Result::NotAvailable:
            return "The queried technique is not supported.";
        case Result::InvalidCall:
            return "The method call is invalid.";
    }
    return "Unknown error.";
}

uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t count) {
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
            return count + 2;
    }
    return 0;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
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
