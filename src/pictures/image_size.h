#pragma once
// A picture's width and height as its header gives them, and what else the
// header says of how the picture is shown and decoded.

// The decoder a file goes to, by its first bytes
enum class PictureFormat {
    Other, // stb_image's: BMP, TGA, GIF, PSD, HDR, PIC, or no picture at all
    Png,
    Jpeg,
    Webp,
    Heif,  // HEIC and AVIF
};

struct ImageSize {
    bool known = false;      // false when the header could not be read (the full load then reports it)
    unsigned int width = 0;  // pixels, as shown: after the turn its orientation asks for
    unsigned int height = 0; // pixels, as shown
    PictureFormat format = PictureFormat::Other;
    // The EXIF orientation the picture is turned by, 1 (none) to 8. HEIC
    // and AVIF turn themselves as they decode, and say 1
    int orientation = 1;
    // Its decoder can give it at a fraction of its size without holding it
    // whole (a baseline JPEG, a lossy WebP without alpha)
    bool scalesAsItDecodes = false;
    bool animatedPng = false; // an APNG: only its still picture is shown
};
