/*
 * Guesses which known name an author meant: closestName first takes any candidate that matches
 * apart from letter case, and otherwise measures the edit distance between lowered texts for
 * candidates of nearby length, keeping the single nearest one within the allowed edits.
 */
#include "base/names.h"

#include <algorithm>
#include <cctype>
#include <limits>

std::size_t editDistance(const std::string& a, const std::string& b)
{
    // Rows of the classic table, with swaps of neighbours counted as one edit
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    // Row 0 counts the additions needed to turn an empty prefix of a into j characters of b; when
    // a is empty, this row is the answer.
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, changed});
            // A swap of neighbours reaches back two rows, so it applies only from the second
            // character on both sides.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the three rows without copying: previous becomes the row just filled and before
        // the one above it, while row's old contents are overwritten on the next pass.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string closestName(const std::string& name, const std::vector<std::string>& known)
{
    // A name that differs in letter case alone is what was meant, whatever its length
    for (const std::string& candidate : known)
        if (candidate != name && lowered(candidate) == lowered(name))
            return candidate;
    // For example, "colr" allows one edit, so "color" is returned; another one-edit name such as
    // "cola" ties it, and the result is empty.
    const std::size_t allowed = name.size() <= 4 ? 1 : 2;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::string closest;
    bool tied = false;
    for (const std::string& candidate : known) {
        if (candidate == name)
            continue;
        // Lengths too far apart cannot be close: no table for them
        const std::size_t apart = candidate.size() > name.size() ? candidate.size() - name.size() : name.size() - candidate.size();
        if (apart > allowed)
            continue;
        const std::size_t distance = editDistance(lowered(name), lowered(candidate));
        if (distance < best) {
            best = distance;
            closest = candidate;
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    return best <= allowed && !tied ? closest : std::string();
}
