// Interface of the engine shell: the process, its input and output, and the commands.
#pragma once

#include "shell/input.h"
#include "shell/io.h"
#include "shell/uci.h"
