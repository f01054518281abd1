// typist.cpp -- scripted keys with typist semantics.
#include "platform/typist.h"

#include <cstdio>
#include <string>

bool typistWait(Typist& typist)
{
    if (typist.keyWaiting)
        return true;
    if (typist.nextKey >= typist.keys.size())
        return false;
    typist.keyWaiting = true;
    return true;
}

bool typistRead(Typist& typist, std::uint8_t& key)
{
    if (typist.nextKey >= typist.keys.size())
        return false;
    key = static_cast<std::uint8_t>(typist.keys[typist.nextKey++]);
    // An extended key is typed as one: only its first byte, the 0, makes the
    // second wait at once; a scan code of 0 is not the start of another key.
    const bool prefix = key == KEY_EXTENDED && !typist.scanCodeNext;
    typist.scanCodeNext = prefix;
    typist.keyWaiting = prefix && typist.nextKey < typist.keys.size();
    return true;
}

bool parseClock(std::string_view text, ClockTime& time)
{
    const std::string copy{text};
    unsigned h = 0, m = 0, s = 0, c = 0;
    char tail = 0;
    if (std::sscanf(copy.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &c, &tail) != 4 || h > 23 || m > 59 ||
        s > 59 || c > 99 || copy.size() != 11)
        return false;
    time = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
            static_cast<std::uint8_t>(c)};
    return true;
}
