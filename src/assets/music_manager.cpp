#include "assets/music_manager.h"

#include "assets/catalogue.h"
#include "assets/song_reader.h"
#include "assets/wav_reader.h"
#include "base/messages.h"

// The include form that works with every OpenAL layout: the build finds the folder
#include "alc.h"

#include <algorithm>
#include <cmath>

namespace MusicManager {

std::unordered_map<std::string, Song> songs;
std::unique_ptr<sf::Music> player;
bool silent = false;
bool askedForDevice = false;
float level = 1.f;
std::vector<std::unique_ptr<sf::Music>> sounds;
float gameVolume = 1.f;

namespace {

float playingVolume = 100.f; // the catalogue volume of the song the player holds

} // namespace

namespace {

const CatalogueFormat format{"MusicManager", "music", "file", "FILE", "music", "assets/music.json", "Song"};

// Every property a song entry may have, in the order they are checked
const PropertyList<Song, 3> entryProperties({{
    {"volume", &Song::volume, false, true},
    {"loopTo", &Song::loopTo},
    {"file", &Song::file, true},
}});

// NOTE: while the program starts, before any sound file is opened: the audio
// library registers its own readers at the first open, after this one, and
// asks them in order, so a WAV song is never scanned by its FLAC reader
[[maybe_unused]] const bool wavReaderFirst = (WavReader::registerFirst(), true);
// Then the songs the audio library cannot read itself, also before its FLAC reader
[[maybe_unused]] const bool songReaderNext = (SongReader::registerFirst(), true);

void addEntry(const std::string& key, const nlohmann::json& entry)
{
    Song song;
    notePathTravel(format, key, entry, "file");
    if (!readProperties(entryProperties, format, key, entry, song))
        return;
    // Taken as they are, but not what an author means: the check says so
    const sf::Int32 loopsTo = song.loopSpan().offset.asMilliseconds();
    if (loopsTo < 0)
        Problems::report(Messages::loopsBeforeItsBeginning(key, loopsTo));
    if (song.volume > 100)
        Problems::report(Messages::volumeAboveFull(key, song.volume));
    songs[key] = std::move(song);
}

void reportMissingSong(const std::string& key)
{
    Problems::report(Messages::missingKey(format.manager, format.what, key));
}

// The song reader's reason, when it was the one that could not read the file
void reportUnloadableSong(const std::string& file)
{
    Problems::report(Messages::unloadableSong(file, SongReader::lastRefusal));
}

// Opens a song's file in any of the audio library's file objects, with no
// reason left from an earlier file
template <typename SoundFile>
bool openSongFile(SoundFile& sound, const std::string& path)
{
    SongReader::lastRefusal.clear();
    return !isSpecialFile(path) && sound.openFromFile(path);
}

// Makes the player when an audio device can be opened; asks only once
bool makePlayer()
{
    if (!askedForDevice) {
        askedForDevice = true;
        // Probe with a device of our own: the audio library, given none,
        // writes a screenful for every sound object and keeps going
        if (ALCdevice* device = alcOpenDevice(nullptr)) {
            alcCloseDevice(device);
            player = std::make_unique<sf::Music>();
        }
    }
    return player != nullptr;
}

} // namespace

sf::Music::Span<sf::Time> Song::loopSpan() const
{
    // A length of -1 ms is the audio library's "to the end of the song"
    return sf::Music::Span<sf::Time>(sf::milliseconds(static_cast<sf::Int32>(std::trunc(loopTo))),
                                     sf::milliseconds(-1));
}

// A moment of a file as the audio library seeks to it: on a whole frame of
// samples, every channel's together.
// NOTE: the library turns a time into a sample count in single precision
// with the channels multiplied in, so most times land between the channels
// of a frame; the stream is then out of step, and its last, odd chunk of
// samples is refused by the audio device: the end of a sound goes missing
sf::Time onAWholeFrame(sf::Time offset, unsigned int rate, unsigned int channels)
{
    if (rate == 0 || channels == 0 || offset <= sf::Time::Zero)
        return offset;
    const auto frame = static_cast<sf::Int64>(static_cast<double>(offset.asMicroseconds()) * rate / 1000000);
    const sf::Uint64 wanted = static_cast<sf::Uint64>(frame) * channels;
    const auto first = static_cast<sf::Int64>(std::ceil(static_cast<double>(frame) * 1000000 / rate));
    for (sf::Int64 micro = first; micro < first + 64; ++micro) {
        const sf::Time candidate = sf::microseconds(micro);
        if (static_cast<sf::Uint64>(candidate.asSeconds() * rate * channels) == wanted)
            return candidate;
    }
    return offset;
}

// NOTE: the audio device takes a source's gain up to 1 at most, so a
// volume over 100 sounds as 100 does
float gainOf(const Song& song)
{
    return std::clamp(static_cast<float>(song.volume) / 100.f, 0.f, 1.f);
}

namespace {

// A volume on the player's scale under the game's own volume.
// NOTE: the device plays anything over 100 as 100, so that is what the
// game's volume scales down
float underGameVolume(float volume)
{
    return gameVolume == 1.f ? volume : std::min(volume, 100.f) * gameVolume;
}

// The catalogue volume each sound was started with, for a change of the game's volume
std::unordered_map<const sf::Music*, float> soundVolumes;

} // namespace

void reset()
{
    sounds.clear();
    soundVolumes.clear();
    gameVolume = 1.f;
    player.reset();
    level = 1.f;
    askedForDevice = false;
    songs.clear();
    silent = false;
}

std::vector<PropertyInfo> declaredProperties()
{
    return describe(entryProperties);
}

bool load(const std::string& path)
{
    return loadCatalogueFile(path, format, loadEntries);
}

bool loadEntries(const nlohmann::json& document)
{
    return passCatalogueEntries(document, format, addEntry);
}

sf::Time positionAfter(sf::Time played, sf::Time duration, const Song& song, bool loop)
{
    if (played < duration)
        return played;
    if (!loop)
        return duration;
    // The player keeps loop points only inside the song; else the whole song loops
    const sf::Music::Span<sf::Time> span = song.loopSpan();
    const sf::Time loopStart = span.offset >= sf::Time::Zero && span.offset < duration ? span.offset : sf::Time::Zero;
    const sf::Int64 loopLength = (duration - loopStart).asMicroseconds();
    if (loopLength <= 0)
        return sf::Time::Zero;
    return loopStart + sf::microseconds((played - loopStart).asMicroseconds() % loopLength);
}

void play(const std::string& key, bool loop, sf::Time from)
{
    auto found = songs.find(key);
    if (found == songs.end())
        return reportMissingSong(key);
    if (silent)
        return;
    const Song& song = found->second;
    if (!makePlayer()) {
        Problems::report(Messages::noAudioDevice(key));
        return;
    }
    // NOTE: the audio library would stream a directory forever, and block on
    // a FIFO; neither is opened
    const std::string path = inIntro(song.file);
    if (!openSongFile(*player, path)) {
        player->stop(); // a failed open leaves the player silent, whatever played before
        return reportUnloadableSong(song.file);
    }
    playingVolume = static_cast<float>(song.volume);
    player->setVolume(underGameVolume(playingVolume * level));
    player->setLoop(loop);
    player->setLoopPoints(song.loopSpan());
    // NOTE: set while stopped, the offset is where playing starts
    if (from > sf::Time::Zero)
        player->setPlayingOffset(onAWholeFrame(positionAfter(from, player->getDuration(), song, loop),
                                               player->getSampleRate(), player->getChannelCount()));
    player->play();
}

bool openFile(const std::string& key, sf::InputSoundFile& file)
{
    auto found = songs.find(key);
    if (found == songs.end()) {
        reportMissingSong(key);
        return false;
    }
    const std::string& named = found->second.file;
    const std::string path = inIntro(named);
    if (!openSongFile(file, path)) {
        reportUnloadableSong(named);
        return false;
    }
    const std::string refusal = loopPointRefusal(found->second, file);
    if (!refusal.empty())
        Problems::report(Messages::loopPointRefused(refusal));
    return true;
}

// NOTE: the audio library's own reckoning, with its types and its words, so
// that what is said without a player is what a player would say
std::string loopPointRefusal(const Song& song, const sf::InputSoundFile& file)
{
    const unsigned int channels = file.getChannelCount();
    const unsigned int rate = file.getSampleRate();
    if (channels == 0 || file.getSampleCount() == 0)
        return "Music is not in a valid state to assign Loop Points.";
    auto toSamples = [&](sf::Time time) -> sf::Uint64 {
        return ((time.asMicroseconds() * rate * channels) + 500000) / 1000000;
    };
    const sf::Music::Span<sf::Time> span = song.loopSpan();
    sf::Uint64 offset = toSamples(span.offset);
    sf::Uint64 length = toSamples(span.length);
    offset += channels - 1;
    offset -= offset % channels;
    length += channels - 1;
    length -= length % channels;
    if (offset >= file.getSampleCount())
        return "LoopPoints offset val must be in range [0, Duration).";
    if (length == 0)
        return "LoopPoints length val must be nonzero.";
    return "";
}

} // namespace MusicManager

namespace MusicManager {

void setLevel(float fade)
{
    if (fade == level)
        return;
    level = fade;
    if (player)
        player->setVolume(underGameVolume(playingVolume * level));
}

void setGameVolume(float volume)
{
    gameVolume = std::clamp(volume, 0.f, 1.f);
    if (player)
        player->setVolume(underGameVolume(playingVolume * level));
    for (const auto& sound : sounds)
        sound->setVolume(underGameVolume(soundVolumes[sound.get()]));
}

bool readWhole(const std::string& key, bool loop, SoundTrack& track)
{
    track = SoundTrack();
    sf::InputSoundFile file;
    if (!openFile(key, file))
        return false;
    const Song& song = songs.at(key);
    track.channels = file.getChannelCount();
    track.rate = file.getSampleRate();
    track.samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    track.samples.resize(static_cast<std::size_t>(file.read(track.samples.data(), track.samples.size())));
    track.frames = track.samples.size() / std::max(1u, track.channels);
    track.loops = loop;
    // The player's own reckoning of the loop point, in whole samples; the
    // whole song loops when it refuses the point
    if (loopPointRefusal(song, file).empty()) {
        const sf::Int64 micro = song.loopSpan().offset.asMicroseconds();
        const std::uint64_t offset =
            (static_cast<std::uint64_t>(micro) * track.rate * track.channels + 500000) / 1000000;
        track.loopStart = std::min<std::uint64_t>((offset + track.channels - 1) / track.channels, track.frames);
    }
    track.gain = gainOf(song);
    return true;
}

std::uint64_t SoundTrack::sample(std::uint64_t frame) const
{
    if (frame < frames)
        return frame;
    const std::uint64_t loopLength = frames - loopStart;
    if (!loops || loopLength == 0)
        return frames;
    return loopStart + (frame - loopStart) % loopLength;
}

void SoundTrack::mixInto(std::uint64_t first, std::size_t count, float fade, float* out, unsigned int outChannels,
                         unsigned int outRate) const
{
    if (frames == 0 || gain == 0 || fade == 0 || channels == 0 || outRate == 0)
        return;
    const float scale = gain * fade / 32768.f;
    // A mono sound goes to every channel; a sound of more channels than the
    // mix gives each of its channels to the mix's channel of that number
    auto add = [&](std::size_t i, std::uint64_t at, float weight) {
        for (unsigned int c = 0; c < outChannels; ++c)
            out[i * outChannels + c] += samples[at * channels + std::min(c, channels - 1)] * scale * weight;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (outRate == rate) {
            const std::uint64_t at = sample(first + i);
            if (at >= frames)
                return;
            add(i, at, 1.f);
            continue;
        }
        // Between two samples of the sound, weighed by how near each is
        const double position = static_cast<double>(first + i) * rate / outRate;
        const auto before = static_cast<std::uint64_t>(position);
        const float after = static_cast<float>(position - static_cast<double>(before));
        const std::uint64_t at = sample(before), next = sample(before + 1);
        if (at >= frames)
            return;
        add(i, at, 1.f - after);
        if (next < frames)
            add(i, next, after);
    }
}

namespace {

// Plays a file once over the song, as if it had begun `from` ago; `named`
// is the file as its line names it
void playOnce(const std::string& path, const std::string& named, float volume, sf::Time from)
{
    // The sounds that are over go first
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [](const std::unique_ptr<sf::Music>& sound) {
                                    const bool over = sound->getStatus() == sf::SoundSource::Stopped;
                                    if (over)
                                        soundVolumes.erase(sound.get());
                                    return over;
                                }),
                 sounds.end());
    auto sound = std::make_unique<sf::Music>();
    if (!openSongFile(*sound, path))
        return reportUnloadableSong(named);
    if (from >= sound->getDuration())
        return;
    // Its own volume, under the game's
    soundVolumes[sound.get()] = volume;
    sound->setVolume(underGameVolume(volume));
    if (from > sf::Time::Zero)
        sound->setPlayingOffset(onAWholeFrame(from, sound->getSampleRate(), sound->getChannelCount()));
    sound->play();
    sounds.push_back(std::move(sound));
}

} // namespace

void playSound(const std::string& key, sf::Time from)
{
    const auto found = songs.find(key);
    if (found == songs.end())
        return reportMissingSong(key);
    if (silent || !makePlayer())
        return;
    playOnce(inIntro(found->second.file), found->second.file, static_cast<float>(found->second.volume), from);
}

void playClipSound(const std::string& path, sf::Time from)
{
    if (silent || !makePlayer())
        return;
    playOnce(path, path, 100.f, from);
}

bool readClipSound(const std::string& path, SoundTrack& track)
{
    track = SoundTrack();
    sf::InputSoundFile file;
    if (!openSongFile(file, path)) {
        reportUnloadableSong(path);
        return false;
    }
    track.channels = file.getChannelCount();
    track.rate = file.getSampleRate();
    track.samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    track.samples.resize(static_cast<std::size_t>(file.read(track.samples.data(), track.samples.size())));
    track.frames = track.samples.size() / std::max(1u, track.channels);
    track.gain = 1.f;
    return true;
}

} // namespace MusicManager
