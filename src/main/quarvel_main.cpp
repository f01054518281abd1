// quarvel_main.cpp -- quarvel: the program in a desktop window. Arguments change nothing.
#include "platform/platform.h"
#include "shell/quarvel.h"

int main()
{
    // SIGTERM and SIGINT end the run as Quit does (the backend's own quit),
    // so only the file-size signal is set aside here.
    protectFiles(false);
    return quarvelMain();
}
