/*
 * Runs shell commands through popen and collects their standard output. probe builds on it an
 * ffprobe query for chosen fields of a file, fails the current test if the command fails, and
 * trims the CSV answer.
 */
#include "media_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

bool runCommand(const std::string& command, std::string& output)
{
    output.clear();
    // Standard error is dropped, so output holds only stdout. Success is the command's exit status
    // as pclose reports it.
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    return pclose(pipe) == 0;
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string probe(const std::string& file, const std::string& stream, const std::string& entries, bool countFrames)
{
    std::string out;
    const std::string command = "ffprobe -v error " + std::string(countFrames ? "-count_frames " : "") +
                                (stream.empty() ? "" : "-select_streams " + stream + " ") + "-show_entries " +
                                entries + " -of csv=p=0 " + quoted(file);
    EXPECT_TRUE(runCommand(command, out)) << command;
    // Trailing newlines, carriage returns and commas are cut, so "1.500000,\n" comes back as
    // "1.500000".
    while (!out.empty() && (out.back() == '\n' || out.back() == ',' || out.back() == '\r'))
        out.pop_back();
    return out;
}

double probedDuration(const std::string& file)
{
    return std::atof(probe(file, "", "format=duration").c_str());
}
