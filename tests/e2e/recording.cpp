/*
 * Parses a RIFF/WAVE file chunk by chunk into interleaved 16-bit samples, accepting a data chunk
 * whose size field is not yet final. The other functions measure one channel over a time window.
 * Each measure turns [from, to) seconds after an origin frame into a clipped frame range through
 * range(), then reads sample frame * channels + channel. Results are in sample units: RMS, peak,
 * the RMS of one frequency by Goertzel's filter, and a frequency from sign changes.
 */
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Little-endian. The top byte is widened to 32 bits before the shift by 24, so it is never shifted
// into an int's sign bit.
std::uint32_t read32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t read16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Frame range of [from, to) seconds after `origin`, clipped to the recording
void range(const Recording& recording, std::size_t origin, double from, double to, std::size_t& begin, std::size_t& end)
{
    // Times are truncated to whole frames: origin 100 and from 0.5 s at 44100 Hz give begin 22150.
    // Both ends are clamped to frames(), so a window past the end is empty.
    begin = std::min(recording.frames(), origin + static_cast<std::size_t>(from * recording.rate));
    end = std::min(recording.frames(), origin + static_cast<std::size_t>(to * recording.rate));
}

} // namespace

bool readRecording(const std::string& path, Recording& out)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    out = Recording();
    bool haveFormat = false;
    // Chunks start after the 12-byte RIFF header. Each chunk has a 4-byte id and a 4-byte size,
    // then its body.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::uint32_t size = read32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && at + 8 + 16 <= bytes.size()) {
            const std::uint16_t format = read16(chunk + 8);
            out.channels = read16(chunk + 10);
            out.rate = read32(chunk + 12);
            // The fmt body begins at offset 8, so bits per sample, at body offset 14, is read at
            // 22.
            const std::uint16_t bits = read16(chunk + 22);
            // 1 is plain PCM; 0xFFFE is the extensible header, which the
            // wave writer uses with its own channel mask
            if ((format != 1 && format != 0xFFFE) || bits != 16 || out.channels == 0)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            const std::size_t available = bytes.size() - (at + 8);
            out.headerComplete = size == available;
            // A size of 0 means the writer has not filled it in, and then every remaining byte
            // counts. For example, size 0 with 1000 bytes left gives 500 samples. headerComplete
            // needs the size to equal the remaining bytes exactly.
            const std::size_t count = std::min<std::size_t>(available, size ? size : available) / 2;
            out.samples.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                out.samples[i] = static_cast<sf::Int16>(read16(chunk + 8 + 2 * i));
            // Whole frames only
            out.samples.resize(out.frames() * out.channels);
            return true;
        }
        // Odd-sized chunks carry a pad byte. Unknown chunks such as LIST are skipped whole.
        at += 8 + size + (size & 1);
    }
    // Reached when no data chunk is found. out may already hold the format's channels and rate.
    return false;
}

std::size_t onsetFrame(const Recording& recording, unsigned channel, int threshold)
{
    for (std::size_t frame = 0; frame < recording.frames(); ++frame)
        if (std::abs(recording.samples[frame * recording.channels + channel]) >= threshold)
            return frame;
    return recording.frames();
}

double rmsLevel(const Recording& recording, unsigned channel, std::size_t origin, double from, double to)
{
    std::size_t begin = 0, end = 0;
    range(recording, origin, from, to, begin, end);
    if (end <= begin)
        return 0;
    double sum = 0;
    for (std::size_t frame = begin; frame < end; ++frame) {
        const double value = recording.samples[frame * recording.channels + channel];
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

int peakLevel(const Recording& recording, unsigned channel, std::size_t origin, double from, double to)
{
    std::size_t begin = 0, end = 0;
    range(recording, origin, from, to, begin, end);
    int peak = 0;
    for (std::size_t frame = begin; frame < end; ++frame)
        peak = std::max(peak, std::abs(int(recording.samples[frame * recording.channels + channel])));
    return peak;
}

double toneFrequency(const Recording& recording, unsigned channel, std::size_t origin, double from, double to)
{
    std::size_t begin = 0, end = 0;
    range(recording, origin, from, to, begin, end);
    // At least two frames are needed to compare signs.
    if (end <= begin + 1)
        return 0;
    std::size_t changes = 0;
    bool positive = recording.samples[begin * recording.channels + channel] >= 0;
    for (std::size_t frame = begin + 1; frame < end; ++frame) {
        const bool now = recording.samples[frame * recording.channels + channel] >= 0;
        // Zero counts as positive, so a signal resting at 0 adds no changes.
        changes += now != positive;
        positive = now;
    }
    // Two sign changes per period
    return changes / 2.0 / (static_cast<double>(end - begin) / recording.rate);
}

double toneLevel(const Recording& recording, unsigned channel, std::size_t origin, double from, double to,
                 double frequency)
{
    std::size_t begin = 0, end = 0;
    range(recording, origin, from, to, begin, end);
    if (end <= begin)
        return 0;
    // Goertzel's filter: the strength of one frequency, whatever else sounds
    const double w = 2 * M_PI * frequency / recording.rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = begin; i < end; ++i) {
        // s1 and s2 hold the two previous filter outputs; the recurrence needs them in this order.
        const double s0 = recording.samples[i * recording.channels + channel] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double n = static_cast<double>(end - begin);
    // A sine of amplitude A gives a power of (A n / 2)^2, and an RMS of A / sqrt 2
    return std::sqrt(std::max(0.0, power)) * 2 / n / std::sqrt(2.0);
}
