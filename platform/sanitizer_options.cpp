// Built into the programs of a ThreadSanitizer build only. The tests start
// the programs with an environment of their own, where no TSAN_OPTIONS
// reaches them, and many a test looks only at what a run leaves on disk: so
// a report ends the run at once and is kept in a file of the build folder
// (KAZ_TSAN_LOG, the name before ".PID"), which .ci/run looks for.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:log_path=" KAZ_TSAN_LOG; }
