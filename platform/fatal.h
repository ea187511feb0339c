// Fatal errors and checked allocation: the fixed buffers of the program pass
// through here, and misuse ends the process with a report on standard error.
#pragma once
#include <cstddef>
#include <span>

// Reports "\nFATAL: <message>\n" and the bell on standard error and ends the
// process with status. The message is formatted as printf does, into 80
// characters. Never returns. This is the one way the program ends with
// status 1: for internal faults, never for a user's mistake.
[[noreturn]] void fatal(const char* format, int status, ...);

// size bytes from the heap; never nullptr (out of memory is fatal).
void* checked_alloc(std::size_t size);

// Releases what the slot points to and empties the slot; an empty slot is fatal.
void checked_free_slot(void** slot);

template <typename T>
void checked_free(T** slot)
{
    void* pointer = *slot;
    checked_free_slot(&pointer);
    *slot = nullptr;
}

// A fixed buffer from checked_alloc that goes back through checked_free when
// it goes out of scope. Used where a fixed buffer was measured to matter: the
// list scan's block and the walker's shared path.
class CheckedBuffer {
public:
    explicit CheckedBuffer(std::size_t size) : data_(static_cast<char*>(checked_alloc(size))), size_(size) {}
    ~CheckedBuffer() { checked_free(&data_); }
    CheckedBuffer(const CheckedBuffer&) = delete;
    CheckedBuffer& operator=(const CheckedBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<char> span() const { return {data_, size_}; }

private:
    char* data_;
    std::size_t size_;
};
