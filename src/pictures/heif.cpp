/*
 * Decodes a HEIC or AVIF file through libheif, or reads only its size, with libheif pulling bytes
 * from an open stdio file through a table of callbacks that share one HeifFile holding the file
 * and its length. decodeHeif and heifSize both start with openPrimary, which measures and rewinds
 * the file, builds a context and fetches the primary picture. The context, handle, image and
 * options are each freed by a unique_ptr deleter. decodeHeif asks for 8-bit interleaved RGBA, then
 * either scales straight from libheif's plane or copies it row by row. libheif's failure messages
 * go into decoderSays.
 */
#include "pictures/heif.h"

#include "pictures/reshape.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <libheif/heif.h>

namespace {

// libheif set up once for the process, its decoders registered; and let go at its end
struct HeifLibrary {
    HeifLibrary() { heif_init(nullptr); }
    ~HeifLibrary() { heif_deinit(); }
    HeifLibrary(const HeifLibrary&) = delete;
    HeifLibrary& operator=(const HeifLibrary&) = delete;
};

// A function-local static: the language runs its constructor once, even when several threads call
// at the same time, and its destructor at process exit.
void useHeif()
{
    static const HeifLibrary library;
}

// The file as libheif reads it
struct HeifFile {
    std::FILE* file;
    // Length in bytes, set by openPrimary; the seek and grow callbacks refuse any position past
    // it.
    std::int64_t size;
};

std::int64_t heifPosition(void* user)
{
    return std::ftell(static_cast<HeifFile*>(user)->file);
}

int heifRead(void* data, std::size_t size, void* user)
{
    // libheif takes 0 as success, so a short read, at the end of the file or on an error, gives 1.
    return std::fread(data, 1, size, static_cast<HeifFile*>(user)->file) == size ? 0 : 1;
}

int heifSeek(std::int64_t position, void* user)
{
    // fseek would accept a position past the end, so it is refused here first.
    if (position < 0 || position > static_cast<HeifFile*>(user)->size)
        return 1;
    return std::fseek(static_cast<HeifFile*>(user)->file, static_cast<long>(position), SEEK_SET);
}

// The file is whole on disk: a target within its length is already readable, and any target beyond
// it is past the end.
heif_reader_grow_status heifWait(std::int64_t target, void* user)
{
    return target > static_cast<HeifFile*>(user)->size ? heif_reader_grow_status_size_beyond_eof
                                                       : heif_reader_grow_status_size_reached;
}

// Reader API version 1, which takes exactly these four callbacks.
const heif_reader reader{1, heifPosition, heifRead, heifSeek, heifWait};

struct FreeContext {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct FreeHandle {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct FreeImage {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct FreeOptions {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The file's primary picture, or null with libheif's words in decoderSays.
// NOTE: libheif reads the pixels through `from` as it decodes: it must
// outlive the context
std::unique_ptr<const heif_image_handle, FreeHandle> openPrimary(HeifFile& from,
                                                                 std::unique_ptr<heif_context, FreeContext>& context)
{
    useHeif();
    std::FILE* file = from.file;
    // NOTE: read through the standard library's offsets, which are 32 bits on
    // Windows: no HEIF comes near 2 GB
    if (std::fseek(file, 0, SEEK_END) != 0 || (from.size = std::ftell(file)) < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    context.reset(heif_context_alloc());
    if (!context)
        return nullptr;
    heif_error error = heif_context_read_from_reader(context.get(), &reader, &from, nullptr);
    heif_image_handle* handle = nullptr;
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(context.get(), &handle);
    if (error.code != heif_error_Ok) {
        decoderSays = std::string("libheif says: ") + error.message;
        return nullptr;
    }
    return std::unique_ptr<const heif_image_handle, FreeHandle>(handle);
}

} // namespace

bool isHeifFile(const unsigned char* bytes, std::size_t length)
{
    if (length < 12)
        return false;
    const heif_filetype_result kind = heif_check_filetype(bytes, static_cast<int>(length));
    // A kind libheif names but does not support still counts as HEIF; it fails later, when it is
    // read.
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

Outcome decodeHeif(std::FILE* file, RawImage& image)
{
    HeifFile from{file, 0};
    std::unique_ptr<heif_context, FreeContext> context;
    const auto handle = openPrimary(from, context);
    if (!handle)
        return Outcome::Refused;
    const std::unique_ptr<heif_decoding_options, FreeOptions> options(heif_decoding_options_alloc());
    if (!options)
        return Outcome::Refused;
    // HDR samples are brought down to the 8 bits a channel that RGBA here holds.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    const std::unique_ptr<const heif_image, FreeImage> picture(decoded);
    if (error.code != heif_error_Ok || !picture) {
        decoderSays = std::string("libheif says: ") + error.message;
        return Outcome::Refused;
    }
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(picture.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(picture.get(), heif_channel_interleaved);
    // stride is bytes per row and may be padded past width * 4; a picture 1000 pixels wide needs a
    // stride of at least 4000.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4)
        return Outcome::Refused;
    image.width = static_cast<unsigned int>(width);
    image.height = static_cast<unsigned int>(height);
    // Scaled straight from libheif's pixels, so that the picture is never
    // held whole twice
    if (image.wantedWidth > 0 && image.wantedHeight > 0 &&
        (image.wantedWidth < image.width || image.wantedHeight < image.height)) {
        image.pixels = scaledDown(plane, image.width, image.height, image.wantedWidth, image.wantedHeight,
                                  static_cast<std::size_t>(stride));
        image.width = image.wantedWidth;
        image.height = image.wantedHeight;
        return image.pixels ? Outcome::Decoded : Outcome::Refused;
    }
    // Rows are allocated for the width and height just set, so each memcpy below copies exactly
    // width * 4 bytes.
    if (!allocateRows(image))
        return Outcome::Refused;
    for (unsigned int y = 0; y < image.height; ++y)
        std::memcpy(image.rows[y], plane + static_cast<std::size_t>(stride) * y, static_cast<std::size_t>(image.width) * 4);
    return Outcome::Decoded;
}

ImageSize heifSize(std::FILE* file)
{
    ImageSize size;
    HeifFile from{file, 0};
    std::unique_ptr<heif_context, FreeContext> context;
    const auto handle = openPrimary(from, context);
    if (!handle)
        return size;
    // Read from the handle without decoding the pixels.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        return size;
    size.known = true;
    size.width = static_cast<unsigned int>(width);
    size.height = static_cast<unsigned int>(height);
    size.format = PictureFormat::Heif;
    return size;
}
