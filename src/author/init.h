#pragma once
// --init: an intro laid out from a folder of pictures in one command.
// Writes config.json, the three catalogues, the fade overlay's black picture
// and a show of one entry per picture, copying the pictures (and the song)
// into the intro's assets/. A file already there is never written over: it
// is kept, with one line that says so.

#include <string>
#include <vector>

// What --init is given
struct InitRequest {
    std::string folder;                // the intro's folder, made when it is not there
    std::vector<std::string> pictures; // pictures, and folders of pictures, as the command line names them
    std::string song;                  // a song to play, looping; empty for a silent show
};

// How a picture of this size is fitted to the canvas: "cover" when its shape
// is near the canvas's (cutting at most a tenth of it), else "contain"
const char* fitFor(unsigned int width, unsigned int height);

// Orders file names as a person does: "IMG_9" before "IMG_10", letter case aside
bool comesBefore(const std::string& a, const std::string& b);

// Lays the intro out; the exit status: 0 when it is complete, 1 when a file
// named cannot be read, or the folder or a file cannot be written
int initIntro(const InitRequest& request);
