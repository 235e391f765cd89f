// The selfdoc command.
#include "app/cli.hpp"

int main(int argc, char** argv) { return selfdoc::runCommandLine(argc, argv); }
