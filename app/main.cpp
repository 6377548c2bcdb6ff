/*
 * Passes the arguments to kelvo::run and returns its result as the exit status.
 */
#include "app/start/run.h"

int main(int argc, char** argv) { return kelvo::run(argc, argv); }
