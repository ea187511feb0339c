#include "driver/run_state.h"

RunState run;
