// quarvel_main.cpp -- quarvel: the program in a desktop window. Arguments change nothing.
#include "shell/quarvel.h"

int main()
{
    return quarvelMain();
}
