// K72MSGR: takes no arguments.
#include "k72msgr.h"

int main() { return messenger_main(); }
