#pragma once
// The music catalogue and its one player. The store keeps only where each
// song's file lies and how to play it; the file is opened, then streamed from
// disk, when its song is played. There is one player, so one song at a time.

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/Music.hpp>
#include "assets/catalogue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace MusicManager {

// One catalogue entry
struct Song {
    std::string file;         // audio file, relative to the intro's folder
    std::int32_t volume = 100; // percent on the player's scale, unclamped above 100
    double loopTo = 0;        // ms: where a looping song goes on after its end

    sf::Music::Span<sf::Time> loopSpan() const; // Loop points for the player, in whole milliseconds: from loopTo to the song's end
};

// A song read whole, as a viewer hears it played: from its start, on from
// its loop point after each end when it loops, at its catalogue volume
struct SoundTrack {
    std::vector<sf::Int16> samples; // interleaved, the whole file
    unsigned int channels = 2;
    unsigned int rate = 48000;
    std::uint64_t frames = 0;       // samples per channel
    std::uint64_t loopStart = 0;    // the frame a loop goes on from
    bool loops = false;
    float gain = 0;                 // the catalogue's volume, as the audio device plays it: 0 to 1

    // Adds `count` frames of a mix at `outRate` frames a second, from
    // `first` of them after the sound began, to `out` (interleaved floats of
    // `outChannels`), each times `level`; a sound at another rate is
    // resampled on the way
    void mixInto(std::uint64_t first, std::size_t count, float level, float* out, unsigned int outChannels,
                 unsigned int outRate) const;
    std::uint64_t sample(std::uint64_t frame) const; // Where the sound is `frame` frames after it began, its loops counted; `frames` once a sound that does not loop is over
};

bool load(const std::string& path);                // Reads a catalogue file (relative to the intro's folder); touches no audio file
std::vector<PropertyInfo> declaredProperties();      // Every property an entry may have, as the loader reads it
bool loadEntries(const nlohmann::json& document);  // The same from a parsed document
void play(const std::string& key, bool loop, sf::Time from = sf::Time::Zero); // Starts the song on the one player, as if it had played for `from` already, or writes why not
sf::Time positionAfter(sf::Time played, sf::Time duration, const Song& song, bool loop); // Where a song is after playing that long: looping from loopTo after each end
bool openFile(const std::string& key, sf::InputSoundFile& file); // Opens the song's file as play() does, writing the lines play() would, the loop point's refusal included; needs no audio device
std::string loopPointRefusal(const Song& song, const sf::InputSoundFile& file); // The audio library's line when it would refuse the song's loop points in this file; empty when it takes them
bool readWhole(const std::string& key, bool loop, SoundTrack& track); // The song as play() would sound it, decoded whole, with the lines play() would write; false when it cannot be had
void playSound(const std::string& key, sf::Time from); // Plays a song once over the one that plays, as if it had begun `from` ago (a sound of the show: a sting); nothing once it would be over
void playClipSound(const std::string& path, sf::Time from); // A clip's own sound, once over the song, at full volume, as playSound plays a song
bool readClipSound(const std::string& path, SoundTrack& track); // A clip's own sound read whole, as playClipSound sounds it
void setLevel(float level);                        // The playing song's fades: its catalogue volume times `level`, 0 to 1
void setGameVolume(float volume);                  // The game's volume over the song and the sounds, 0 to 1, applied at once to what plays

// NOTE: the player is declared after the store so that it is destroyed
// first, ending any song before the records go
extern std::unordered_map<std::string, Song> songs; // Key -> song, filled at start-up
// When set, play() only looks the key up: no device is opened and nothing
// sounds, for pictures of the show made without watching it
extern bool silent;
// Streams the playing song on the audio library's own thread. Made by the
// first play that finds an audio device: without one, a player would fill
// the error stream from that thread; null until then
extern std::unique_ptr<sf::Music> player;
extern bool askedForDevice; // play() has looked for an audio device, found or not: it looks once
extern float level;          // the song's fade now, 0 to 1: its volume is its catalogue volume times this
// The sounds playing over the song, each once; those over are let go at the next
extern std::vector<std::unique_ptr<sf::Music>> sounds;
// A game's volume over everything the intro plays, 0 to 1; 1 for the program
extern float gameVolume;

void reset(); // No songs, no player and no device asked for, as at start

} // namespace MusicManager
