/*
 * Hands the arguments to `runProgram` and returns its exit code.
 */
#include "app/start.h"

int main(int argc, char* argv[]) { return runProgram(argc, argv); }
