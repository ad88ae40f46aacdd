#pragma once
// What an author most likely meant by a name the program does not know: the
// one known name within a small edit distance of it.

#include <cstddef>
#include <string>
#include <vector>

// Edits (a character added, taken away, changed, or two side by side swapped)
// that turn one text into the other, case counted as a difference
std::size_t editDistance(const std::string& a, const std::string& b);

// The known name closest to `name`, when it is close (one edit for a short
// name, two for a longer one, a change of letter case alone always) and no
// other is as close; empty otherwise
std::string closestName(const std::string& name, const std::vector<std::string>& known);
