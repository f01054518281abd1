// typist.h -- keys from a script, typed by someone who waits for the program:
// a key is waiting only once the program waits for the user (a pass of a menu
// loop, or readKey itself), so long operations run to their end. Shared by
// quarvel-headless and the browser page's scripted runs, with the clock
// those runs start at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct Typist {
    std::string keys;           // the script, one byte per code as readKey returns it
    std::size_t nextKey = 0;    // index of the next byte to type
    bool keyWaiting = false;    // the byte at nextKey has been typed
    bool scanCodeNext = false;  // the byte at nextKey is an extended key's scan code
};

// The program waits for the user: the next key of the script is typed, if
// none waits yet. False when the script is used up.
bool typistWait(Typist& typist);

// readKey: the next byte of the script; false when the script is used up. The
// scan code of an extended key waits at once; it ends the key even when it is
// 0 too, and the key after it is typed only when the program waits again.
bool typistRead(Typist& typist, std::uint8_t& key);

// The clock of a scripted run, written HH:MM:SS.CC; false when the text is
// not exactly that or a field is out of range.
bool parseClock(std::string_view text, ClockTime& time);
