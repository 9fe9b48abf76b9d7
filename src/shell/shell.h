// Interface of the engine shell: the process, its input and output, and the commands.
#pragma once

#include "shell/bench.h"
#include "shell/diagnostics.h"
#include "shell/engine.h"
#include "shell/input.h"
#include "shell/io.h"
#include "shell/options.h"
#include "shell/tokenize.h"
#include "shell/uci.h"
