// Threads for work a run spreads over the processors, and the mutex they
// share. The rest is the standard library's (std::unique_lock,
// std::condition_variable_any); these two are not, for what the walk needs
// that std::mutex and std::thread cannot give.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The processors this process may run on; at least 1.
std::size_t processor_count();

// The text of KAZ_THREADS, or nullopt when it is not set.
std::optional<std::string> thread_count_setting();

// A mutex, for std::unique_lock and std::condition_variable_any: where the
// system has one (glibc), of the kind that spins a moment before it sleeps.
// The read-ahead's lock is taken for moments by every thread, and a compile
// of 200 000 directories took 8% longer with std::mutex, which cannot be of
// that kind.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A thread that takes no asynchronous signal from its first instruction on
// (the terminating signals stay with the main thread, whose handler removes
// the temporary files and whose SignalHold holds them back), on a small
// stack: a std::thread can be given neither.
class Thread {
public:
    // A thread running body; nullptr when the system cannot start one more.
    static std::unique_ptr<Thread> start(std::function<void()> body);
    // Waits for body to return.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

private:
    struct State;
    explicit Thread(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
