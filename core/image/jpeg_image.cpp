// JPEG through libjpeg's 6b interface (libjpeg-turbo delivers and takes blue-green-red-filler
// pixels directly). All state lives in the call: the error manager carries its own jump point,
// and a library error releases everything and returns false, on reading and on writing alike.
// Functions that set a jump point hold no object with a destructor.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/image/image_files.h"
#include "core/text/format.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

constexpr int kIoBufferBytes = 4096;
// Budget for the library's own working memory; the pixel buffer is allocated separately and is
// bounded by IsImageSizeAcceptable.
constexpr long kDecoderMemoryLimit = 16 * 1024 * 1024;
// Handed to the create calls, which compare it with the interface version the library was built
// for and raise an error if the two differ.
constexpr int kLibraryVersion = 62;

// The library knows only the base part. It has to stay the first member, because ErrorExit casts
// the base pointer back to the whole record to find the jump point.
struct TJpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void LogLibraryMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    // The text goes through "%s" so that a percent sign inside a message is not taken as a format.
    Log(Format("%s", text));
}

// libjpeg does not expect error_exit to return. The message is delivered first, and any temporary
// strings it needed are gone by the time of the jump, which would skip their destructors.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1);
}

// Writes are not logged: a failing save reports through its result.
void Silent(j_common_ptr) {}

// --- Source manager over a framework file ---

struct TJpegFileSource {
    // Must stay first: the callbacks receive a pointer to this part and cast it to the whole
    // record.
    jpeg_source_mgr base;
    TFile* file;
    JOCTET* buffer;
    bool atStart;
};

void SourceInit(j_decompress_ptr info) {
    reinterpret_cast<TJpegFileSource*>(info->src)->atStart = true;
}

// Refills the buffer from the file and never suspends: it returns TRUE or leaves through ERREXIT.
// End of file before the first byte is an error, but after some data it is only a warning, so the
// rows of a truncated image decoded so far are kept.
boolean SourceFill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<TJpegFileSource*>(info->src);
    int count = FileRead(source->file, source->buffer, kIoBufferBytes);
    if (count <= 0) {
        if (source->atStart) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        // A truncated file still ends properly: a fake end-of-image marker.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<std::size_t>(count);
    source->atStart = false;
    return TRUE;
}

// Skips across refills. With 1000 bytes buffered, a skip of 6000 leaves 5000, a refill of 4096
// leaves 904, and the next refill covers the rest. Past the end of the file each refill still
// supplies the two marker bytes, so the loop comes to an end.
void SourceSkip(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<TJpegFileSource*>(info->src);
    if (count <= 0) {
        return;
    }
    while (count > static_cast<long>(source->base.bytes_in_buffer)) {
        count -= static_cast<long>(source->base.bytes_in_buffer);
        SourceFill(info);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void SourceTerm(j_decompress_ptr) {}

// Needs the memory manager that jpeg_CreateDecompress sets up. The record and its buffer come from
// the permanent pool, so jpeg_destroy_decompress releases them, also after a jump.
void AttachSource(j_decompress_ptr info, TFile* file) {
    auto* source = static_cast<TJpegFileSource*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TJpegFileSource)));
    source->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kIoBufferBytes));
    source->file = file;
    source->atStart = true;
    source->base.init_source = SourceInit;
    source->base.fill_input_buffer = SourceFill;
    source->base.skip_input_data = SourceSkip;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = SourceTerm;
    // An empty buffer makes the library call SourceFill for its first byte.
    source->base.bytes_in_buffer = 0;
    source->base.next_input_byte = nullptr;
    info->src = &source->base;
}

// --- Destination manager over a framework file ---

struct TJpegFileDestination {
    jpeg_destination_mgr base;
    TFile* file;
    JOCTET* buffer;
};

void DestinationInit(j_compress_ptr info) {
    auto* destination = reinterpret_cast<TJpegFileDestination*>(info->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kIoBufferBytes;
}

// The library calls this when the buffer is full. The whole buffer is written whatever
// free_in_buffer says, since libjpeg's contract leaves that field unreliable at this moment.
boolean DestinationEmpty(j_compress_ptr info) {
    auto* destination = reinterpret_cast<TJpegFileDestination*>(info->dest);
    if (FileWrite(destination->file, destination->buffer, kIoBufferBytes) != kIoBufferBytes) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kIoBufferBytes;
    return TRUE;
}

// Writes the partly filled last buffer: with 1096 bytes free, 3000 are written. It runs from
// jpeg_finish_compress, so an encode that was cut short by an error does not get here.
void DestinationTerm(j_compress_ptr info) {
    auto* destination = reinterpret_cast<TJpegFileDestination*>(info->dest);
    const int used = kIoBufferBytes - static_cast<int>(destination->base.free_in_buffer);
    if (used > 0 && FileWrite(destination->file, destination->buffer, used) != used) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kIoBufferBytes;
}

// Like AttachSource, this has to follow the create call and leaves the release of both blocks to
// the library's destroy call.
void AttachDestination(j_compress_ptr info, TFile* file) {
    auto* destination = static_cast<TJpegFileDestination*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TJpegFileDestination)));
    destination->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kIoBufferBytes));
    destination->file = file;
    destination->base.init_destination = DestinationInit;
    destination->base.empty_output_buffer = DestinationEmpty;
    destination->base.term_destination = DestinationTerm;
    info->dest = &destination->base;
}

// Everything a jump back must clean up, held in the caller's frame.
struct TJpegRead {
    jpeg_decompress_struct info;
    TJpegErrors errors;
    TFile* file = nullptr;
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Returns normally or by a jump to the setjmp below. What was allocated stays reachable through r,
// and LoadJpegImage does the cleaning up for both outcomes.
bool DecodeJpeg(TJpegRead& r) {
    // Set before the first library call, since even creating the decompressor can raise an error.
    if (setjmp(r.errors.jump) != 0) {
        return false;
    }
    jpeg_CreateDecompress(&r.info, kLibraryVersion, sizeof(r.info));
    r.info.mem->max_memory_to_use = kDecoderMemoryLimit;
    AttachSource(&r.info, r.file);
    jpeg_read_header(&r.info, TRUE);
    r.info.out_color_space = JCS_EXT_BGRX;
    // The output size is otherwise not known until decompression starts, and it is needed now to
    // check the limits and allocate the buffer.
    jpeg_calc_output_dimensions(&r.info);
    if (!IsImageSizeAcceptable(r.info.output_width, r.info.output_height)) {
        // Raised as a library error so that it takes the same route as the others: logged by
        // ErrorExit, then back to the setjmp.
        ERREXIT(&r.info, JERR_WIDTH_OVERFLOW);
    }
    const std::size_t rowBytes = std::size_t(r.info.output_width) * 4;
    r.pixels = new (std::nothrow) std::uint8_t[rowBytes * r.info.output_height];
    if (r.pixels == nullptr) {
        ERREXIT1(&r.info, JERR_OUT_OF_MEMORY, 0);
    }
    jpeg_start_decompress(&r.info);
    while (r.info.output_scanline < r.info.output_height) {
        // output_scanline advances as rows are delivered, so it serves as both loop counter and
        // row index.
        JSAMPROW row = r.pixels + rowBytes * r.info.output_scanline;
        jpeg_read_scanlines(&r.info, &row, 1);
    }
    jpeg_finish_decompress(&r.info);
    r.width = static_cast<int>(r.info.output_width);
    r.height = static_cast<int>(r.info.output_height);
    return true;
}

struct TJpegWrite {
    jpeg_compress_struct info;
    TJpegErrors errors;
    TFile* file = nullptr;
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int quality = 0;
};

// Mirrors DecodeJpeg: SaveJpegImage owns the record and destroys the compressor after either
// outcome.
bool EncodeJpeg(TJpegWrite& w) {
    if (setjmp(w.errors.jump) != 0) {
        return false;
    }
    jpeg_CreateCompress(&w.info, kLibraryVersion, sizeof(w.info));
    w.info.image_width = static_cast<JDIMENSION>(w.width);
    w.info.image_height = static_cast<JDIMENSION>(w.height);
    // The input format has to be set before jpeg_set_defaults, which derives the file's colour
    // space from it.
    w.info.input_components = 4;
    w.info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&w.info);
    // Comes after the defaults, which would otherwise overwrite it. The library holds the quality
    // within 1..100, so 0 is written as 1; TRUE keeps the tables within baseline limits.
    jpeg_set_quality(&w.info, w.quality, TRUE);
    AttachDestination(&w.info, w.file);
    jpeg_start_compress(&w.info, TRUE);
    while (w.info.next_scanline < w.info.image_height) {
        // Rows are rowBytes apart, which may be more than width x 4. The cast only satisfies the
        // library's type; the encoder does not write to its input rows.
        JSAMPROW row =
            const_cast<JSAMPROW>(w.pixels + std::size_t(w.rowBytes) * w.info.next_scanline);
        jpeg_write_scanlines(&w.info, &row, 1);
    }
    jpeg_finish_compress(&w.info);
    return true;
}

}  // namespace

bool LoadJpegImage(const TString& fileName, std::uint8_t** pixels, int* width, int* height) {
    *pixels = nullptr;
    TJpegRead r;
    // If creation fails early, jpeg_destroy_decompress must find a null memory manager, not stack
    // garbage. The error manager is hooked in afterwards because this would wipe it.
    std::memset(&r.info, 0, sizeof(r.info));
    r.file = FileOpen(fileName, 0);
    if (r.file == nullptr) {
        return false;
    }
    r.info.err = jpeg_std_error(&r.errors.base);
    r.errors.base.error_exit = ErrorExit;
    r.errors.base.output_message = LogLibraryMessage;
    const bool ok = DecodeJpeg(r);
    jpeg_destroy_decompress(&r.info);
    FileClose(r.file);
    if (!ok) {
        // Null if the failure came before the allocation, which delete[] accepts.
        delete[] r.pixels;
        return false;
    }
    *pixels = r.pixels;
    *width = r.width;
    *height = r.height;
    return true;
}

bool SaveJpegImage(const TString& fileName, float quality, int width, int height, int rowBytes,
                   const std::uint8_t* pixels) {
    // Checked before the file is opened, so unusable arguments do not touch the file.
    if (!IsSavableImage(width, height, rowBytes, pixels)) {
        return false;
    }
    TJpegWrite w;
    std::memset(&w.info, 0, sizeof(w.info));
    w.file = FileOpen(fileName, 1);
    if (w.file == nullptr) {
        return false;
    }
    w.pixels = pixels;
    w.width = width;
    w.height = height;
    w.rowBytes = rowBytes;
    // Truncated in double precision: a quality of 0.9f writes 89, as it always has.
    w.quality = static_cast<int>(static_cast<double>(quality) * 100.0);
    w.info.err = jpeg_std_error(&w.errors.base);
    w.errors.base.error_exit = ErrorExit;
    w.errors.base.output_message = Silent;
    const bool ok = EncodeJpeg(w);
    jpeg_destroy_compress(&w.info);
    FileClose(w.file);
    return ok;
}

// Matches the new[] in DecodeJpeg; memory from the PNG reader, which uses calloc, must not come
// here.
void FreeJpegPixels(std::uint8_t* pixels) {
    delete[] pixels;
}

}  // namespace KS50
