// Times loading a camera's photo, a 6000 by 4000 JPEG (24 megapixels), as the
// program loads it, scaled down to cover the canvas, against decoding it
// whole, as it would be if the pixel limit let it; both in one run,
// alternating, with their medians and the ratio. Writes the photo first,
// photo-like (smooth light under grain), when DIR lacks it.
//
//   photo-scaling DIR [RUNS]     prints scaled_ms= whole_ms= ratio= (the wall's
//                                clock), scaled_cpu_ms= whole_cpu_ms= cpu_ratio=
//                                (the thread's processor time), scaled_size=

#include "pictures/decode.h"
#include "pictures/limits.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A camera's photo: smooth light across the frame, edges, and sensor grain,
// at the quality cameras save at
bool writePhoto(const std::string& path, unsigned int width, unsigned int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 92, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t state = 7;
    while (encoder.next_scanline < height) {
        const unsigned int y = encoder.next_scanline;
        for (unsigned int x = 0; x < width; ++x)
            for (unsigned int k = 0; k < 3; ++k) {
                state = state * 1664525u + 1013904223u;
                const int edge = ((x / 400 + y / 300) % 2) ? 40 : 0;
                const int light = static_cast<int>((x * (k + 2) / 60 + y * (4 - k) / 50) % 180);
                const int value = light + edge + static_cast<int>(state >> 28);
                row[x * 3 + k] = static_cast<unsigned char>(std::min(value, 255));
            }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&encoder, &pointer, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return std::fclose(file) == 0;
}

// The processor time of this thread: on a machine shared with other work
// it counts the decode alone, where the clock on the wall counts the waits
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall and processor milliseconds of one decode
std::pair<double, double> millisecondsToDecode(const std::string& path, DecodedImage& decoded)
{
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = threadMilliseconds();
    decoded = decodeImage(path, 16384);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            threadMilliseconds() - processorStart};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: photo-scaling DIR [RUNS]" << std::endl;
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string path = dir + "/camera.jpg";
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(path) && !writePhoto(path, 6000, 4000)) {
        std::cerr << "photo-scaling: cannot write " << path << std::endl;
        return 1;
    }
    const unsigned long long limit = pictureLimits.mostPixels;
    std::vector<double> scaled, whole, scaledProcessor, wholeProcessor;
    DecodedImage decoded;
    unsigned int width = 0, height = 0;
    for (int run = 0; run < runs; ++run) {
        pictureLimits.mostPixels = limit;
        const auto [scaledWall, scaledBusy] = millisecondsToDecode(path, decoded);
        scaled.push_back(scaledWall);
        scaledProcessor.push_back(scaledBusy);
        width = decoded.width;
        height = decoded.height;
        if (!decoded.pixels || width >= 6000) {
            std::cerr << "photo-scaling: the photo was not scaled: " << decoded.refusal << std::endl;
            return 1;
        }
        decoded = DecodedImage();
        // The limit raised above the photo: the same decoder, whole
        pictureLimits.mostPixels = 6000ull * 4000;
        const auto [wholeWall, wholeBusy] = millisecondsToDecode(path, decoded);
        whole.push_back(wholeWall);
        wholeProcessor.push_back(wholeBusy);
        if (!decoded.pixels || decoded.width != 6000) {
            std::cerr << "photo-scaling: the photo was not decoded whole" << std::endl;
            return 1;
        }
        decoded = DecodedImage();
    }
    const double scaledMs = median(scaled), wholeMs = median(whole);
    const double scaledBusyMs = median(scaledProcessor), wholeBusyMs = median(wholeProcessor);
    std::printf("scaled_ms=%.1f whole_ms=%.1f ratio=%.3f scaled_cpu_ms=%.1f whole_cpu_ms=%.1f cpu_ratio=%.3f "
                "scaled_size=%ux%u\n",
                scaledMs, wholeMs, scaledMs / wholeMs, scaledBusyMs, wholeBusyMs, scaledBusyMs / wholeBusyMs, width, height);
    return 0;
}
