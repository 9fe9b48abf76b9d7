#include "shell/engine.h"

int main() {
    startUp(128);
    readingCycle();
    shutDown();
    return 0;
}
