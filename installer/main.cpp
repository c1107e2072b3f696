/*
 * Starts the engine with the process's arguments and returns its exit code.
 */
#include "installer/engine_main.h"

int main(int argc, char** argv)
{
    return installer::engine_main(argc, argv);
}
