// The client program: the one application object, built before the message loop.
#include "client/VeskApp.h"

namespace {

CVeskApp g_app;

} // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
