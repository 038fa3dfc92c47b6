// main: hands the split command line to the framework's entry.
#include "CWinApp.h"

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
