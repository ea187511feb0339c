// Threads on Windows. Console events (Ctrl-C, a closed window) are handled
// on a thread of the system's own, so the threads started here need nothing
// held back.
#include "platform/threads.h"

#include <windows.h>

namespace {

constexpr SIZE_T thread_stack_size = 512 * 1024;

DWORD WINAPI run_body(void* body)
{
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

}  // namespace

std::size_t processor_count()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

std::optional<std::string> thread_count_setting()
{
    wchar_t text[32];
    const DWORD length = GetEnvironmentVariableW(L"KAZ_THREADS", text, 32);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // A number is all that is looked for: a longer or wider text reads as no number.
    if (length >= 32) return std::string("?");
    std::string narrow;
    for (DWORD i = 0; i < length; ++i) narrow += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return narrow;
}

struct Mutex::State {
    SRWLOCK lock = SRWLOCK_INIT;
};

Mutex::Mutex() : state_(std::make_unique<State>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { AcquireSRWLockExclusive(&state_->lock); }
void Mutex::unlock() { ReleaseSRWLockExclusive(&state_->lock); }

struct Thread::State {
    std::function<void()> body;
    HANDLE thread = nullptr;
};

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}

Thread::~Thread()
{
    WaitForSingleObject(state_->thread, INFINITE);
    CloseHandle(state_->thread);
}

std::unique_ptr<Thread> Thread::start(std::function<void()> body)
{
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    state->thread = CreateThread(nullptr, thread_stack_size, run_body, &state->body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!state->thread) return nullptr;
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}
