#pragma once

// Starts the program with its command line and runs it until the main window closes.
int runBike(int argc, char *argv[]);
