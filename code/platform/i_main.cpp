// i_main: the program's entry point.
#include "d_main.h"

int main(int argc, char **argv) { return D_Main(argc, argv); }
