#include "shell/engine.h"
#include "shell/uci.h"

int main() {
    startUp(DefaultHashMB);
    readingCycle();
    shutDown();
    return 0;
}
