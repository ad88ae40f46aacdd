// The song module: MP3, AAC, M4A and Opus songs decoded through FFmpeg's
// libraries, for the audio library's stream (assets/song_module.h)

#include "assets/song_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#define ORVALEN_SONG_MODULE_API __declspec(dllexport)
#else
#define ORVALEN_SONG_MODULE_API __attribute__((visibility("default")))
#endif

namespace {

// Bytes FFmpeg reads from the file at a time
const int inputBufferSize = 64 * 1024;

// One open song and where its decoding is
struct Song {
    OrvalenSongInput input{};
    AVFormatContext* container = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    unsigned int channels = 0;
    std::uint64_t frames = 0;           // its length
    std::uint64_t position = 0;         // the frame the next read begins with
    std::vector<std::int16_t> pending;  // decoded, not yet read: interleaved
    std::size_t pendingAt = 0;          // in samples
    bool drained = false;               // the decoder has given its last frame

    ~Song();
};

void closeStreams(Song& song);

Song::~Song()
{
    closeStreams(*this);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

int readPart(void* opaque, std::uint8_t* data, int size)
{
    const OrvalenSongInput& input = static_cast<Song*>(opaque)->input;
    const std::int64_t got = input.read(input.stream, data, size);
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence)
{
    const OrvalenSongInput& input = static_cast<Song*>(opaque)->input;
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return input.size(input.stream);
    if (whence != SEEK_SET)
        return -1;
    return input.seek(input.stream, offset);
}

std::string reason(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The song's length from its packets alone, as the decoder will give it:
// each packet's frames, less those its side data says to drop at either
// end, or the codec's own delay when no packet says so
// NOTE: reading the packets takes milliseconds where decoding a long song
// takes a good part of a second. Containers differ: Ogg gives its last
// packet the length that is kept, and says again to drop the rest
void countFrames(Song& song)
{
    const AVStream* stream = song.container->streams[song.stream];
    const int rate = song.decoder->sample_rate;
    const bool lastPacketTrimmed = std::strcmp(song.container->iformat->name, "ogg") == 0;
    std::int64_t frames = 0, dropped = 0;
    bool saysWhatToDrop = false;
    while (av_read_frame(song.container, song.packet) >= 0) {
        if (song.packet->stream_index == song.stream) {
            frames += av_rescale_q(song.packet->duration, stream->time_base, AVRational{1, rate});
            std::size_t size = 0;
            const std::uint8_t* skip = av_packet_get_side_data(song.packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) {
                std::uint32_t start = 0, end = 0;
                std::memcpy(&start, skip, 4);
                std::memcpy(&end, skip + 4, 4);
                dropped += static_cast<std::int64_t>(start) + (lastPacketTrimmed ? 0 : end);
                saysWhatToDrop = saysWhatToDrop || start > 0;
            }
        }
        av_packet_unref(song.packet);
    }
    if (!saysWhatToDrop)
        dropped += stream->codecpar->initial_padding;
    song.frames = static_cast<std::uint64_t>(std::max<std::int64_t>(frames - dropped, 0));
}

// Decodes the next frames into `pending`; false at the song's end
bool decodeMore(Song& song)
{
    while (!song.drained) {
        const int received = avcodec_receive_frame(song.decoder, song.frame);
        if (received == 0) {
            const int count = song.frame->nb_samples;
            song.pending.resize(static_cast<std::size_t>(count) * song.channels);
            std::uint8_t* out = reinterpret_cast<std::uint8_t*>(song.pending.data());
            const int converted = swr_convert(song.converter, &out, count,
                                              const_cast<const std::uint8_t**>(song.frame->extended_data), count);
            av_frame_unref(song.frame);
            song.pending.resize(static_cast<std::size_t>(std::max(converted, 0)) * song.channels);
            song.pendingAt = 0;
            if (!song.pending.empty())
                return true;
            continue;
        }
        if (received == AVERROR_EOF) {
            song.drained = true;
            break;
        }
        if (received != AVERROR(EAGAIN))
            break; // a frame the decoder refuses ends the song there
        // The decoder needs another packet
        const int read = av_read_frame(song.container, song.packet);
        if (read < 0) {
            avcodec_send_packet(song.decoder, nullptr);
            continue;
        }
        if (song.packet->stream_index == song.stream)
            avcodec_send_packet(song.decoder, song.packet); // a damaged packet is left out
        av_packet_unref(song.packet);
    }
    song.drained = true;
    return false;
}

// Up to `frames` frames into `samples`, or dropped when it is null
std::uint64_t take(Song& song, std::int16_t* samples, std::uint64_t frames)
{
    frames = std::min(frames, song.frames - std::min(song.position, song.frames));
    std::uint64_t done = 0;
    while (done < frames) {
        if (song.pendingAt >= song.pending.size() && !decodeMore(song)) {
            // NOTE: a decoder that gives less than its packets said is made
            // up with silence, so the song's length, and its loop, hold
            if (samples)
                std::fill(samples + done * song.channels, samples + frames * song.channels, 0);
            done = frames;
            break;
        }
        const std::uint64_t available = (song.pending.size() - song.pendingAt) / song.channels;
        const std::uint64_t n = std::min(available, frames - done);
        if (samples)
            std::copy_n(song.pending.data() + song.pendingAt, n * song.channels, samples + done * song.channels);
        song.pendingAt += n * song.channels;
        done += n;
    }
    song.position += done;
    return done;
}

// Opens the container, its decoder and the conversion to 16-bit samples,
// from the file's first byte; empty, or FFmpeg's reason
std::string openStreams(Song& song)
{
    if (!song.io) {
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(inputBufferSize));
        song.io = buffer ? avio_alloc_context(buffer, inputBufferSize, 0, &song, readPart, nullptr, seekTo) : nullptr;
        if (!song.io) {
            av_free(buffer);
            return "out of memory";
        }
    } else if (avio_seek(song.io, 0, SEEK_SET) < 0) {
        return "it cannot be read again from its start";
    }
    song.container = avformat_alloc_context();
    song.packet = av_packet_alloc();
    song.frame = av_frame_alloc();
    if (!song.container || !song.packet || !song.frame)
        return "out of memory";
    song.container->pb = song.io;
    song.container->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (int error = avformat_open_input(&song.container, nullptr, nullptr, nullptr); error < 0)
        return reason(error);
    if (int error = avformat_find_stream_info(song.container, nullptr); error < 0)
        return reason(error);
    const AVCodec* codec = nullptr;
    song.stream = av_find_best_stream(song.container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (song.stream < 0)
        return song.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its sound" : "it holds no sound";
    for (unsigned int i = 0; i < song.container->nb_streams; ++i)
        if (static_cast<int>(i) != song.stream)
            song.container->streams[i]->discard = AVDISCARD_ALL;
    song.decoder = avcodec_alloc_context3(codec);
    if (!song.decoder)
        return "out of memory";
    avcodec_parameters_to_context(song.decoder, song.container->streams[song.stream]->codecpar);
    if (int error = avcodec_open2(song.decoder, codec, nullptr); error < 0)
        return reason(error);
    if (song.decoder->sample_rate <= 0 || song.decoder->ch_layout.nb_channels <= 0)
        return "its sound has no rate or no channels";
    // Mono stays mono; everything else is heard in stereo
    song.channels = song.decoder->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out;
    av_channel_layout_default(&out, static_cast<int>(song.channels));
    const int error = swr_alloc_set_opts2(&song.converter, &out, AV_SAMPLE_FMT_S16, song.decoder->sample_rate,
                                          &song.decoder->ch_layout, song.decoder->sample_fmt,
                                          song.decoder->sample_rate, 0, nullptr);
    if (error < 0)
        return reason(error);
    if (swr_init(song.converter) < 0)
        return "its channels cannot be mixed";
    return "";
}

void closeStreams(Song& song)
{
    av_frame_free(&song.frame);
    av_packet_free(&song.packet);
    swr_free(&song.converter);
    avcodec_free_context(&song.decoder);
    avformat_close_input(&song.container);
}

// Back to the song's first frame, in the very state it was opened in
// NOTE: a container's own seek to its start leaves some decoders (Opus in
// Ogg) a few samples off what they gave the first time
bool rewind(Song& song)
{
    closeStreams(song);
    song.pending.clear();
    song.pendingAt = 0;
    song.position = 0;
    song.drained = false;
    return openStreams(song).empty();
}

void* openSong(const OrvalenSongInput* input, OrvalenSongFormat* format, char* why, std::uint64_t whySize)
{
    auto song = std::make_unique<Song>();
    song->input = *input;
    std::string refusal = openStreams(*song);
    if (refusal.empty()) {
        countFrames(*song);
        if (song->frames == 0)
            refusal = "it holds no sound";
        else if (!rewind(*song))
            refusal = "it cannot be read again from its start";
    }
    if (!refusal.empty()) {
        if (why && whySize > 0) {
            std::strncpy(why, refusal.c_str(), whySize - 1);
            why[whySize - 1] = '\0';
        }
        return nullptr;
    }
    format->channels = song->channels;
    format->rate = static_cast<unsigned int>(song->decoder->sample_rate);
    format->frames = song->frames;
    return song.release();
}

void seekSong(void* opaque, std::uint64_t frame)
{
    Song& song = *static_cast<Song*>(opaque);
    // NOTE: containers seek to packets, and MP3 to a guess; decoding on from
    // the start lands on the very frame, the same samples every time
    if (frame < song.position && !rewind(song))
        return;
    take(song, nullptr, frame - song.position);
}

std::uint64_t readSong(void* opaque, std::int16_t* samples, std::uint64_t frames)
{
    return take(*static_cast<Song*>(opaque), samples, frames);
}

void closeSong(void* opaque)
{
    delete static_cast<Song*>(opaque);
}

const OrvalenSongModule module = {orvalenSongModuleVersion, openSong, seekSong, readSong, closeSong};

// One open clip: its pictures decoded in order, the one on screen and the
// one after it, which says when the first ends
struct Clip {
    std::string path;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* shown = nullptr;   // the picture given last; empty before the first
    AVFrame* next = nullptr;    // the picture after it; empty at the end
    int stream = -1;
    int width = 0, height = 0;
    double timeBase = 0;        // seconds per tick of the stream's clock
    std::int64_t start = 0;     // the tick of its first picture
    bool written = false;       // `shown` has been written out since it was decoded
    bool hasSound = false;      // it holds sound besides its pictures
    bool drained = false;

    ~Clip() { close(); }
    void close()
    {
        av_frame_free(&shown);
        av_frame_free(&next);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        avcodec_free_context(&decoder);
        avformat_close_input(&container);
    }
};

// Seconds of a decoded picture from the clip's start
double secondsOf(const Clip& clip, const AVFrame* frame)
{
    const std::int64_t tick = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : clip.start;
    return static_cast<double>(tick - clip.start) * clip.timeBase;
}

// The next picture into `frame`; false at the clip's end
bool decodePicture(Clip& clip, AVFrame* frame)
{
    while (!clip.drained) {
        const int received = avcodec_receive_frame(clip.decoder, frame);
        if (received == 0)
            return true;
        if (received != AVERROR(EAGAIN))
            break;
        if (av_read_frame(clip.container, clip.packet) < 0) {
            avcodec_send_packet(clip.decoder, nullptr);
            continue;
        }
        if (clip.packet->stream_index == clip.stream)
            avcodec_send_packet(clip.decoder, clip.packet);
        av_packet_unref(clip.packet);
    }
    clip.drained = true;
    return false;
}

// Opens the clip from its start, its first picture decoded; empty, or FFmpeg's reason
std::string openClipStreams(Clip& clip)
{
    clip.close();
    clip.drained = false;
    clip.written = false;
    if (int error = avformat_open_input(&clip.container, clip.path.c_str(), nullptr, nullptr); error < 0)
        return reason(error);
    if (int error = avformat_find_stream_info(clip.container, nullptr); error < 0)
        return reason(error);
    const AVCodec* codec = nullptr;
    clip.stream = av_find_best_stream(clip.container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (clip.stream < 0)
        return clip.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its pictures" : "it holds no video";
    clip.hasSound = av_find_best_stream(clip.container, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    for (unsigned int i = 0; i < clip.container->nb_streams; ++i)
        if (static_cast<int>(i) != clip.stream)
            clip.container->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* stream = clip.container->streams[clip.stream];
    clip.timeBase = av_q2d(stream->time_base);
    clip.start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    clip.decoder = avcodec_alloc_context3(codec);
    clip.packet = av_packet_alloc();
    clip.shown = av_frame_alloc();
    clip.next = av_frame_alloc();
    if (!clip.decoder || !clip.packet || !clip.shown || !clip.next)
        return "out of memory";
    avcodec_parameters_to_context(clip.decoder, stream->codecpar);
    clip.decoder->thread_count = 2;
    if (int error = avcodec_open2(clip.decoder, codec, nullptr); error < 0)
        return reason(error);
    clip.width = clip.decoder->width;
    clip.height = clip.decoder->height;
    if (clip.width <= 0 || clip.height <= 0)
        return "its pictures have no size";
    if (!decodePicture(clip, clip.shown))
        return "not one of its pictures can be decoded";
    if (!decodePicture(clip, clip.next))
        av_frame_unref(clip.next);
    return "";
}

void* openClip(const char* path, OrvalenClipFormat* format, char* why, std::uint64_t whySize)
{
    auto clip = std::make_unique<Clip>();
    clip->path = path;
    std::string refusal = openClipStreams(*clip);
    if (refusal.empty()) {
        const AVStream* stream = clip->container->streams[clip->stream];
        double seconds = 0;
        if (stream->duration != AV_NOPTS_VALUE)
            seconds = static_cast<double>(stream->duration) * clip->timeBase;
        else if (clip->container->duration != AV_NOPTS_VALUE)
            seconds = static_cast<double>(clip->container->duration) / AV_TIME_BASE;
        format->width = static_cast<unsigned int>(clip->width);
        format->height = static_cast<unsigned int>(clip->height);
        format->seconds = seconds;
        format->hasSound = clip->hasSound ? 1 : 0;
        return clip.release();
    }
    if (why && whySize > 0) {
        std::strncpy(why, refusal.c_str(), whySize - 1);
        why[whySize - 1] = '\0';
    }
    return nullptr;
}

bool writePicture(Clip& clip, std::uint8_t* rgba);

int clipPictureAt(void* opaque, double seconds, std::uint8_t* rgba)
{
    Clip& clip = *static_cast<Clip*>(opaque);
    // NOTE: an earlier moment opens the clip afresh and decodes on: the
    // pictures of a clip depend on those before them
    if (clip.container && seconds < secondsOf(clip, clip.shown) && !openClipStreams(clip).empty())
        return -1;
    if (!clip.container)
        return -1;
    while (clip.next->data[0] && secondsOf(clip, clip.next) <= seconds) {
        std::swap(clip.shown, clip.next);
        av_frame_unref(clip.next);
        clip.written = false;
        if (!decodePicture(clip, clip.next))
            av_frame_unref(clip.next);
    }
    if (clip.written)
        return 0;
    // A clip whose pictures change size is held where it was
    return writePicture(clip, rgba) ? 1 : -1;
}

// The picture `shown` into `rgba`
bool writePicture(Clip& clip, std::uint8_t* rgba)
{
    const AVFrame* frame = clip.shown;
    if (frame->width != clip.width || frame->height != clip.height)
        return false;
    clip.scaler = sws_getCachedContext(clip.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       clip.width, clip.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!clip.scaler)
        return false;
    std::uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {clip.width * 4, 0, 0, 0};
    sws_scale(clip.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    clip.written = true;
    return true;
}

int clipNextPicture(void* opaque, std::uint8_t* rgba, double* seconds)
{
    Clip& clip = *static_cast<Clip*>(opaque);
    if (!clip.container)
        return -1;
    if (clip.written) {
        if (!clip.next->data[0])
            return 0;
        std::swap(clip.shown, clip.next);
        av_frame_unref(clip.next);
        if (!decodePicture(clip, clip.next))
            av_frame_unref(clip.next);
    }
    *seconds = secondsOf(clip, clip.shown);
    return writePicture(clip, rgba) ? 1 : -1;
}

int clipRewind(void* opaque)
{
    return openClipStreams(*static_cast<Clip*>(opaque)).empty() ? 1 : 0;
}

void closeClip(void* opaque)
{
    delete static_cast<Clip*>(opaque);
}

const OrvalenClipModule clipModule = {orvalenSongModuleVersion, openClip, clipPictureAt, clipNextPicture, clipRewind,
                                      closeClip};

} // namespace

extern "C" ORVALEN_SONG_MODULE_API const OrvalenClipModule* orvalen_clip_module()
{
    av_log_set_level(AV_LOG_QUIET);
    return &clipModule;
}

extern "C" ORVALEN_SONG_MODULE_API const OrvalenSongModule* orvalen_song_module()
{
    av_log_set_level(AV_LOG_QUIET); // its reasons come back in `why`
    return &module;
}
