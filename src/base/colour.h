#pragma once
// Colours as the intro's files write them: "#RRGGBB", or "#RRGGBBAA" with an
// opacity, in hexadecimal digits of either case. One reading for every
// property that takes a colour (a show's background, a text and its outline).

#include <SFML/Graphics/Color.hpp>

#include <optional>
#include <string>

namespace Colour {

std::optional<sf::Color> parse(const std::string& text); // The colour written; nothing when the text is not of either form

} // namespace Colour
