// typist.cpp -- scripted keys with typist semantics.
#include "platform/typist.h"

#include "platform/platform.h"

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
    typist.keyWaiting = key == KEY_EXTENDED && typist.nextKey < typist.keys.size();
    return true;
}
