#pragma once
// The sizes a picture is held to, in one record: how many pixels any picture
// may have, how large a picture may be to be scaled down as it loads, and
// what is taken of graphics cards that have not been asked.

// Every side below is in pixels
struct PictureLimits {
    // The most pixels a picture's texture may have, whatever its sides:
    // decoding takes up to 20 bytes a pixel in some formats, and no picture
    // may take the program past a few hundred megabytes. 4096 by 2048, or a
    // 4K UHD picture. A larger photo (PNG, JPEG, WebP, HEIC, AVIF) is scaled
    // down as it loads; a picture in another format is refused. (The picture
    // fuzzer lowers it, to keep each of its runs short.)
    unsigned long long mostPixels = 1ull << 23;
    // The size a picture scaled as it loads still covers: the canvas
    unsigned int coverWidth = 1920;
    unsigned int coverHeight = 1080;
    // NOTE: what a decoder holds at once for a picture scaled as it loads,
    // in pixels of 4 bytes: the picture whole for a PNG, a WebP with alpha
    // or lossless, a HEIC, an AVIF and a progressive JPEG; a baseline JPEG
    // at the few eighths of its size it is decoded at. 192 MiB: a 48-megapixel
    // phone picture in any of them
    unsigned long long mostDecodedPixels = 48ull << 20;
    // A picture whose header says more than this is refused before anything
    // is decoded: above the largest camera's, 16384 by 16384
    unsigned long long mostDeclaredPixels = 1ull << 28;
    // The most frames an animated picture keeps, and the most bytes they may
    // take together; the frames past either are dropped
    unsigned int mostFrames = 1000;
    unsigned long long mostFrameBytes = 256ull << 20;
    // With uploads off (no graphics card to ask), the largest side a card is
    // taken to accept: what desktop cards of the last decade and Mesa's
    // software renderer take
    unsigned int assumedMaximumSize = 16384;
    // NOTE: every graphics card this program can run on takes textures this
    // large, so a picture no larger is decoded before the card has been
    // asked (making the first GL context takes a while); a larger one waits
    // for its answer
    unsigned int assuredSize = 2048;
    // The check notes pictures larger than this on a side: smaller graphics
    // cards refuse them
    unsigned int checkNotedSize = 8192;
};

extern PictureLimits pictureLimits;
