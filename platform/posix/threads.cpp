// Threads on POSIX, with pthreads.
#include "platform/threads.h"

#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include "platform_features.h"

namespace {

// The work given to these threads is shallow (no recursion); a small stack
// keeps a thread cheap to start.
constexpr std::size_t thread_stack_size = 512 * 1024;

void* run_body(void* body)
{
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

std::size_t processor_count()
{
#if KAZ_HAVE_SCHED_GETAFFINITY
    // The processors the process may use (taskset, a container's cpuset),
    // not the ones the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::optional<std::string> thread_count_setting()
{
    const char* text = std::getenv("KAZ_THREADS");
    if (!text) return std::nullopt;
    return std::string(text);
}

struct Mutex::State {
#if defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
    pthread_mutex_t mutex = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
#else
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
#endif
};

Mutex::Mutex() : state_(std::make_unique<State>()) {}
Mutex::~Mutex() { pthread_mutex_destroy(&state_->mutex); }
void Mutex::lock() { pthread_mutex_lock(&state_->mutex); }
void Mutex::unlock() { pthread_mutex_unlock(&state_->mutex); }

struct Thread::State {
    std::function<void()> body;
    pthread_t thread;
};

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}

Thread::~Thread() { pthread_join(state_->thread, nullptr); }

std::unique_ptr<Thread> Thread::start(std::function<void()> body)
{
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return nullptr;
    pthread_attr_setstacksize(&attributes, thread_stack_size);
    // A new thread inherits the signal mask of the one that starts it: the
    // signals are blocked while it starts, so that it never takes one, not
    // even before its first instruction. A fault of the thread's own still
    // reaches it.
    sigset_t asynchronous, previous;
    sigfillset(&asynchronous);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&asynchronous, fault);
    pthread_sigmask(SIG_SETMASK, &asynchronous, &previous);
    const int started = pthread_create(&state->thread, &attributes, run_body, &state->body);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    if (started != 0) return nullptr;
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}
