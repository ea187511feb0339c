// The entry point: the only place that prints a run's final message and
// ends the process.
#include <new>

#include "driver/driver.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/process.h"

int main(int argc, char** argv)
{
    open_missing_standard_streams();
    try {
        StandardOutput console;
        TerminalKeys keys;
        platform_start();
        const ProgramArguments arguments(argc, argv);
        RunResult result = run_program(arguments.view(), console, keys, load_drive_map());
        if (result.last.kind == Outcome::Kind::interrupted) end_as_interrupted();
        console.write(result.last.message);
        return result.status;
    } catch (const std::bad_alloc&) {
        fatal("memory allocation failed", 1);
    }
}
