/*
 * Test pictures are built in memory as tightly packed RGBA rows from the top, and each writer
 * encodes one into a file with a standard image library. quarters and fill lay out colours, at
 * reads them back, and similar compares them within a tolerance. Orientation goes in through an
 * EXIF block from exifWithOrientation: JPEG takes it with its "Exif\0\0" header, while PNG, WebP
 * and HEIF take it through bareExif without that header. Each writer opens, encodes and closes on
 * its own, frees what it took on every path, and reports success only when every library call and
 * the final close succeeded.
 */
#include "support/picture_writers.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

// The buffer is sized from std::size_t so a large w * h does not overflow unsigned int before the
// * 4, and every pixel starts as the given colour.
TestPicture::TestPicture(unsigned int w, unsigned int h, sf::Color colour) : width(w), height(h), rgba(std::size_t(w) * h * 4)
{
    fill(0, 0, w, h, colour);
}

void TestPicture::fill(unsigned int left, unsigned int top, unsigned int w, unsigned int h, sf::Color colour)
{
    // Clips to the picture, so a rectangle that runs past the edge paints only its visible part:
    // fill(3, 0, 4, 1) on a width of 5 writes x = 3 and 4 only.
    for (unsigned int y = top; y < top + h && y < height; ++y)
        for (unsigned int x = left; x < left + w && x < width; ++x) {
            std::uint8_t* pixel = &rgba[(std::size_t(y) * width + x) * 4];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = colour.a;
        }
}

sf::Color TestPicture::at(unsigned int x, unsigned int y) const
{
    // No bounds check: x must be below width and y below height.
    const std::uint8_t* pixel = &rgba[(std::size_t(y) * width + x) * 4];
    return sf::Color(pixel[0], pixel[1], pixel[2], pixel[3]);
}

TestPicture quarters(unsigned int width, unsigned int height)
{
    TestPicture picture(width, height);
    picture.fill(0, 0, width / 2, height / 2, sf::Color::Red);
    // The right and bottom parts take width - width / 2, so odd sizes lose no column: a width of 5
    // gives 2 red columns and 3 green.
    picture.fill(width / 2, 0, width - width / 2, height / 2, sf::Color::Green);
    picture.fill(0, height / 2, width / 2, height - height / 2, sf::Color::Blue);
    picture.fill(width / 2, height / 2, width - width / 2, height - height / 2, sf::Color::Yellow);
    return picture;
}

bool similar(sf::Color a, sf::Color b, int tolerance)
{
    // The channels are promoted to int before subtracting, so a difference such as 10 - 250 is
    // -240 and its absolute value counts, not a wrapped byte.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

std::vector<std::uint8_t> exifWithOrientation(int orientation)
{
    std::vector<std::uint8_t> block;
    // Returns an empty block if libexif cannot allocate, and the callers treat an empty block as
    // failure.
    ExifData* exif = exif_data_new();
    if (!exif)
        return block;
    // Intel byte order is little-endian, so the TIFF header and the orientation short are both
    // stored low byte first.
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    // The entry has to be in IFD 0 before exif_entry_initialize, which sets the default format and
    // size for the tag.
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    // Drops this function's own reference; the IFD content keeps the entry alive until
    // exif_data_unref.
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    // libexif allocates the serialised block with malloc, so it is copied into the vector and then
    // released with free.
    exif_data_save_data(exif, &data, &size);
    if (data) {
        block.assign(data, data + size);
        std::free(data);
    }
    exif_data_unref(exif);
    return block;
}

namespace {

// The TIFF data of an EXIF block, without the "Exif\0\0" a JPEG puts before it
std::vector<std::uint8_t> bareExif(int orientation)
{
    std::vector<std::uint8_t> block = exifWithOrientation(orientation);
    // The length check comes before memcmp so a block shorter than the header is never read past
    // its end.
    if (block.size() > 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0)
        block.erase(block.begin(), block.begin() + 6);
    return block;
}

bool writeBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // Closing is checked as well, because buffered data can fail to reach the file only at fclose.
    return std::fclose(file) == 0 && written;
}

struct JpegErrors {
    // manager must stay the first member, since encoder->err points at it and jpegFailed casts
    // that pointer back to the whole JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr encoder)
{
    // libjpeg's default error_exit ends the process, so this jumps back to the setjmp in
    // writeJpeg, which cleans up and returns false.
    std::longjmp(reinterpret_cast<JpegErrors*>(encoder->err)->jump, 1);
}

} // namespace

bool writeJpeg(const std::string& path, const TestPicture& picture, int orientation, bool progressive, int quality)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The block is built before setjmp, so the error path has nothing of its own to free.
    const std::vector<std::uint8_t> exif = orientation ? exifWithOrientation(orientation) : std::vector<std::uint8_t>();
    jpeg_compress_struct encoder;
    JpegErrors errors;
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&encoder);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = picture.width;
    encoder.image_height = picture.height;
    encoder.input_components = 4;
    // JCS_EXT_RGBA lets whole RGBA rows be passed as they are; the encoder ignores the fourth
    // byte, so alpha is dropped.
    encoder.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // The APP1 marker must be written after jpeg_start_compress and before the first scanline,
    // which puts it straight after the headers.
    if (!exif.empty())
        jpeg_write_marker(&encoder, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
    while (encoder.next_scanline < encoder.image_height) {
        // libjpeg takes non-const rows, but it only reads them, so casting away const leaves the
        // picture unchanged.
        JSAMPROW row = const_cast<JSAMPROW>(&picture.rgba[std::size_t(encoder.next_scanline) * picture.width * 4]);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // Also fails when an orientation was asked for but exifWithOrientation returned no block.
    return std::fclose(file) == 0 && (orientation == 0 || !exif.empty());
}

bool writePng(const std::string& path, const TestPicture& picture, int orientation, bool animated)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const std::vector<std::uint8_t> exif = orientation ? bareExif(orientation) : std::vector<std::uint8_t>();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps here on any error raised after this point, so the structures are destroyed and
    // the file is closed before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Level 1 trades file size for speed, since these files only live for one test.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), const_cast<png_bytep>(exif.data()));
    // acTL: frames 1, plays 0 (for ever); libpng writes it as a chunk it does not know
    png_byte actl[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    // The chunk is always prepared but is only attached when animated is set.
    png_unknown_chunk chunk{};
    std::memcpy(chunk.name, "acTL", 5);
    chunk.data = actl;
    chunk.size = sizeof actl;
    // PNG_HAVE_IHDR places the chunk just after IHDR, before the image data.
    chunk.location = PNG_HAVE_IHDR;
    if (animated) {
        // libpng writes unknown chunks only when asked to keep them, so acTL is marked to be kept
        // always.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("acTL"), 1);
        png_set_unknown_chunks(png, info, &chunk, 1);
    }
    png_write_info(png, info);
    for (unsigned int y = 0; y < picture.height; ++y)
        png_write_row(png, &picture.rgba[std::size_t(y) * picture.width * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool writeWebp(const std::string& path, const TestPicture& picture, bool lossless, int orientation)
{
    std::uint8_t* encoded = nullptr;
    // The rows are packed, so the stride is exactly four bytes per pixel.
    const int stride = static_cast<int>(picture.width * 4);
    const std::size_t size =
        lossless ? WebPEncodeLosslessRGBA(picture.rgba.data(), static_cast<int>(picture.width),
                                          static_cast<int>(picture.height), stride, &encoded)
                 : WebPEncodeRGBA(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                                  stride, 92, &encoded);
    // libwebp returns 0 on failure, and in that case there is nothing to free.
    if (size == 0)
        return false;
    bool written = false;
    if (orientation == 0) {
        written = writeBytes(path, encoded, size);
    } else {
        const std::vector<std::uint8_t> exif = bareExif(orientation);
        WebPMux* mux = WebPMuxNew();
        const WebPData image{encoded, size};
        const WebPData exifData{exif.data(), exif.size()};
        WebPData assembled{nullptr, 0};
        // The copy flag 1 makes the mux keep its own copies of the image and the EXIF data, so
        // encoded and exif can be freed whatever happens here.
        if (mux && WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK &&
            WebPMuxSetChunk(mux, "EXIF", &exifData, 1) == WEBP_MUX_OK && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
            written = writeBytes(path, assembled.bytes, assembled.size);
        // Safe to call when assembly failed or never ran, because assembled starts as null bytes
        // of size 0.
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
    }
    WebPFree(encoded);
    return written;
}

bool writeAnimatedWebp(const std::string& path, const std::vector<TestPicture>& frames, const std::vector<int>& milliseconds)
{
    if (frames.empty() || frames.size() != milliseconds.size())
        return false;
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return false;
    // Every frame whole, as drawn: the decoder's composition is not under test here
    options.allow_mixed = 0;
    options.minimize_size = 0;
    options.kmin = 0;
    options.kmax = 1;
    config.lossless = 1;
    // Every frame is encoded at the size of the first.
    const int width = static_cast<int>(frames[0].width), height = static_cast<int>(frames[0].height);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder)
        return false;
    bool added = true;
    int timestamp = 0;
    for (std::size_t i = 0; i < frames.size() && added; ++i) {
        WebPPicture picture;
        added = WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        // The && chain stops at the first failure, and the loop condition then ends the loop.
        added = added && WebPPictureImportRGBA(&picture, frames[i].rgba.data(), width * 4) &&
                WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        // Each frame starts at the sum of the durations before it: with milliseconds {100, 200}
        // the frames start at 0 and 100.
        timestamp += milliseconds[i];
    }
    WebPData assembled{nullptr, 0};
    // The final null frame at the total time, 300 in that example, sets how long the last frame
    // shows.
    const bool written = added && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
                         WebPAnimEncoderAssemble(encoder, &assembled) && writeBytes(path, assembled.bytes, assembled.size);
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    return written;
}

bool writeHeif(const std::string& path, const TestPicture& picture, bool avif, int orientation, int exifOrientation)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    // Each step runs only if the one before it succeeded, so written is false if any allocation or
    // setup call fails, and the cleanup below handles whatever was made.
    bool written = context && options &&
                   heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                       &encoder)
                           .code == heif_error_Ok &&
                   heif_encoder_set_lossy_quality(encoder, 95).code == heif_error_Ok &&
                   heif_image_create(static_cast<int>(picture.width), static_cast<int>(picture.height),
                                     heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                           .code == heif_error_Ok &&
                   heif_image_add_plane(image, heif_channel_interleaved, static_cast<int>(picture.width),
                                        static_cast<int>(picture.height), 8)
                           .code == heif_error_Ok;
    if (written) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (unsigned int y = 0; y < picture.height; ++y)
            for (unsigned int x = 0; x < picture.width; ++x)
                std::memcpy(plane + std::size_t(y) * stride + x * 3, &picture.rgba[(std::size_t(y) * picture.width + x) * 4], 3);
        // The value is cast to libheif's orientation enum as it stands, so 1 to 8 should be
        // passed.
        options->image_orientation = static_cast<heif_orientation>(orientation);
        written = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    }
    // The EXIF goes on the handle of the encoded image, so it can only be added after encoding
    // succeeds.
    if (written && exifOrientation) {
        const std::vector<std::uint8_t> exif = bareExif(exifOrientation);
        written = heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size())).code ==
                  heif_error_Ok;
    }
    written = written && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    // handle and image may still be null here if an earlier step failed.
    heif_image_handle_release(handle);
    heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_encoding_options_free(options);
    heif_context_free(context);
    return written;
}

bool writeGif(const std::string& path, const std::vector<TestPicture>& frames, const std::vector<int>& centiseconds)
{
    if (frames.empty() || frames.size() != centiseconds.size())
        return false;
    // One palette for every frame, of the colours they use
    std::map<std::uint32_t, int> indexOf;
    std::vector<GifColorType> colours;
    for (const TestPicture& frame : frames)
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
            // Colours are keyed by RGB alone, as 0xRRGGBB; alpha is ignored, so the frames are
            // treated as opaque.
            const std::uint32_t key = frame.rgba[i] << 16 | frame.rgba[i + 1] << 8 | frame.rgba[i + 2];
            // emplace adds only colours not seen before, so palette indices follow first
            // appearance: quarters gives red 0, green 1, blue 2 and yellow 3.
            if (indexOf.emplace(key, static_cast<int>(colours.size())).second)
                colours.push_back(GifColorType{frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]});
        }
    // A GIF palette holds at most 256 entries, so more colours cannot be written and the function
    // returns false.
    if (colours.size() > 256)
        return false;
    // The palette is padded with black to 256 entries to match the 8 bits per pixel used below.
    colours.resize(256, GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    // Passing true selects GIF89a, which the application and graphics control extensions need.
    EGifSetGifVersion(gif, true);
    ColorMapObject* palette = GifMakeMapObject(256, colours.data());
    const int width = static_cast<int>(frames[0].width), height = static_cast<int>(frames[0].height);
    // The screen descriptor takes 8 bits of colour resolution, background index 0 and the global
    // palette.
    bool written = palette && EGifPutScreenDesc(gif, width, height, 8, 0, palette) == GIF_OK;
    // Plays for ever
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loops[] = {1, 0, 0};
    written = written && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_OK &&
              EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < frames.size() && written; ++i) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        // GIF delays are in hundredths of a second, so a value of 10 shows the frame for 0.1 s.
        control.DelayTime = centiseconds[i];
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; y < height && written; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* pixel = &frames[i].rgba[(std::size_t(y) * width + x) * 4];
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>(indexOf.at(pixel[0] << 16 | pixel[1] << 8 | pixel[2]));
            }
            written = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    // The descriptor calls above take the palette's contents, so it can be freed before the file
    // is closed.
    GifFreeMapObject(palette);
    // The file is closed even after a failure, so the handle is always released.
    return EGifCloseFile(gif, &error) == GIF_OK && written;
}
