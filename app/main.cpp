#include "app/startup.h"

int main(int argc, char** argv) { return kelvo::run(argc, argv); }
