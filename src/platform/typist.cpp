// typist.cpp -- scripted keys with typist semantics.
#include "platform/typist.h"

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
    // Exactly two digits per field, no sign and no spaces.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return false;
    int fields[4] = {};
    for (int i = 0; i < 4; ++i) {
        const char high = text[i * 3];
        const char low = text[i * 3 + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return false;
        fields[i] = (high - '0') * 10 + (low - '0');
    }
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return false;
    time = {static_cast<std::uint8_t>(fields[0]), static_cast<std::uint8_t>(fields[1]),
            static_cast<std::uint8_t>(fields[2]), static_cast<std::uint8_t>(fields[3])};
    return true;
}
