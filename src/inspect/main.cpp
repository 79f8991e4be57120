/*
 * Hands the command line to Main and returns its exit code.
 */
#include "inspect/inspect.h"

int main(int argc, char** argv) { return vexa::inspect::Main(argc, argv); }
