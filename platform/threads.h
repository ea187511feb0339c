// Threads for work a run spreads over the processors, and what they share.
// A thread started here takes no asynchronous signal: the terminating
// signals stay with the main thread, whose handler removes the temporary
// files and whose SignalHold holds them back.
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

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

private:
    friend class Condition;
    struct State;
    std::unique_ptr<State> state_;
};

// Holds a mutex for a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

// Lets go of a held mutex for a scope.
class MutexUnlock {
public:
    explicit MutexUnlock(Mutex& mutex) : mutex_(mutex) { mutex_.unlock(); }
    ~MutexUnlock() { mutex_.lock(); }
    MutexUnlock(const MutexUnlock&) = delete;
    MutexUnlock& operator=(const MutexUnlock&) = delete;

private:
    Mutex& mutex_;
};

class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    // The caller holds mutex; it is let go while waiting. A wait may end
    // without a wake: callers test what they wait for in a loop.
    void wait(Mutex& mutex);
    void wake_one();
    void wake_all();

private:
    struct State;
    std::unique_ptr<State> state_;
};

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
