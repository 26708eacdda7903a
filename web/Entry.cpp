// The browser's entry: the program's own main (compiled as RunTerravox here), ended through exit()
// so that the page learns its status even when main was suspended in between, which a plain return
// from an ASYNCIFY-suspended main would lose.
#include <cstdlib>

int RunTerravox(int argc, char** argv);

int main(int argc, char** argv) { std::exit(RunTerravox(argc, argv)); }
