/*
 * Passes the command line to runBike; its result is the exit code.
 */
#include "application.h"

int main(int argc, char *argv[])
{
    return runBike(argc, argv);
}
