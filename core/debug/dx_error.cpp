/*
 * Turns a graphics device result code into readable text for the log. DxErrorText reduces the code
 * to its 32-bit pattern and searches a fixed table for it from the start. A hit gives the symbolic
 * name and a description, and a code the table lacks gives a text with its hexadecimal value, so
 * the caller gets a usable string for any input. The text is kept in a string of the calling
 * thread, and the caller receives a pointer into it.
 */
#include "core/debug/dx_error.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace KS50 {

namespace {

// One row of the table. Both texts are string literals, so rows own nothing and need no clean-up.
struct TResultText {
    // Unsigned, because failure codes have the top bit set and would not fit a signed 32-bit value
    // as written.
    std::uint32_t code;
    const char* name;
    const char* description;
};

// Result codes are 32-bit patterns: facility 0x876 for the device, 7 for system errors.
const TResultText kResults[] = {
    {0x00000000u, "D3D_OK", "The call succeeded."},
    {0x0876086Fu, "D3DOK_NOAUTOGEN", "Mipmaps cannot be generated automatically for this format."},
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture is not supported."},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION",
     "The colour blending operation is not supported."},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG", "The colour blending argument is not supported."},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION",
     "The alpha blending operation is not supported."},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG", "The alpha blending argument is not supported."},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS",
     "The device cannot do that many texture operations in one pass."},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER",
     "The current texture filters cannot be used together."},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE", "The texture factor value is not supported."},
    {0x88760822u, "D3DERR_CONFLICTINGRENDERSTATE",
     "The current render states cannot be used together."},
    {0x88760823u, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The texture filter is not supported."},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE",
     "The current textures cannot be used together."},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR", "The graphics driver reported an internal error."},
    {0x88760866u, "D3DERR_NOTFOUND", "The requested item was not found."},
    {0x88760867u, "D3DERR_MOREDATA", "There is more data than the given buffer can hold."},
    {0x88760868u, "D3DERR_DEVICELOST", "The device is lost and cannot be used until it is reset."},
    {0x88760869u, "D3DERR_DEVICENOTRESET", "The device is lost but can be reset now."},
    {0x8876086Au, "D3DERR_NOTAVAILABLE", "The queried technique or format is not available."},
    {0x8876086Bu, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {0x8876086Cu, "D3DERR_INVALIDCALL", "The call is invalid: a parameter may be wrong."},
    {0x8876086Du, "D3DERR_DRIVERINVALIDCALL", "The driver refused the call."},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "There is not enough video memory for the request."},
    {0x8876021Cu, "D3DERR_WASSTILLDRAWING", "The device is still drawing with the resource."},
    {0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {0x88760B55u, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {0x88760B56u, "D3DXERR_CANNOTATTRSORT", "Sorting by attribute is not supported."},
    {0x88760B57u, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {0x88760B58u, "D3DXERR_TOOMANYINFLUENCES", "Too many bone influences."},
    {0x88760B59u, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {0x88760B5Au, "D3DXERR_LOADEDMESHASNODATA", "The loaded mesh has no data."},
    {0x88760B5Bu, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment of that name already exists."},
    {0x88760B5Cu, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be removed."},
    {0x80004001u, "E_NOTIMPL", "The operation is not implemented."},
    {0x80004002u, "E_NOINTERFACE", "The interface is not supported."},
    {0x80004003u, "E_POINTER", "A pointer is not valid."},
    {0x80004005u, "E_FAIL", "An unspecified error occurred."},
    {0x8007000Eu, "E_OUTOFMEMORY", "There is not enough memory."},
    {0x80070057u, "E_INVALIDARG", "An argument is not valid."},
};

}  // namespace

const char* DxErrorText(long code) {
    // One string per thread keeps threads from overwriting each other's text. Two calls in one
    // argument list still share it, so the first text must be copied before the second call.
    thread_local std::string text;
    // A long may have 64 bits, and a failure code may arrive sign-extended. Cutting it to 32 bits
    // makes -2005530520 and 0x88760868 the same code, D3DERR_DEVICELOST.
    const std::uint32_t bits = static_cast<std::uint32_t>(code);
    // No code occurs twice in the table, so the order of its rows does not affect the result.
    for (const TResultText& result : kResults) {
        if (result.code == bits) {
            text = std::string(result.name) + ": " + result.description;
            return text.c_str();
        }
    }
    // The longest text takes 39 characters and its terminator, so 64 bytes hold it.
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "Unknown: unknown result code 0x%08x",
                  static_cast<unsigned>(bits));
    // The local array ends with this call, so the text moves to the thread's string before a
    // pointer to it goes out.
    text = unknown;
    return text.c_str();
}

}  // namespace KS50
