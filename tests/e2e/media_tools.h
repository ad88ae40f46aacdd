#pragma once
// Debian's ffmpeg and ffprobe, run by the tests to make media and to read
// back what the program wrote.

#include <string>

bool runCommand(const std::string& command, std::string& output); // A command's standard output; false when it could not run or failed
std::string quoted(const std::string& path);                       // For a shell: 'path'
// One line of ffprobe's answer for one stream, trimmed: "h264,1920,1080,90"
std::string probe(const std::string& file, const std::string& stream, const std::string& entries,
                  bool countFrames = false);
double probedDuration(const std::string& file); // Seconds, as the container says
