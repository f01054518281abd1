// console.cpp -- console lines before and after the graphics phase.
#include <cstdio>

#include "platform/platform.h"

// Ordinary text goes to stdout unchanged; error text first passes through oneLine, so a newline
// inside it cannot split the message on stderr.
void consoleLine(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void consoleError(std::string_view text)
{
    const std::string line = oneLine(text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string oneLine(std::string_view text)
{
    std::string line{text};
    // Without the unsigned cast, UTF-8 bytes such as 0xC3 (195) would be negative where char is
    // signed and turn into '?'.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return line;
}
