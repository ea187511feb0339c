// The walk with other threads reading its directories ahead of it.
//
// The walk itself stays on the calling thread and is the one-thread walk,
// line for line: it enters directories depth first and writes every line.
// What changes is where a directory's listing comes from. Each directory the
// walk will enter is a job; reading a job (open, read, a stat of each
// subdirectory, close) makes the jobs of the subdirectories the walk will
// enter. Waiting jobs are taken in the walk's own order, earliest first, so
// the threads read what the walk needs next; the walk takes the listing of
// the directory it enters from its job, waiting for it if a thread is still
// reading it, or reading it itself if no thread has taken it yet. The list
// is therefore the same whatever the number of threads, and whatever order
// the threads finish in.
//
// Memory: besides what the one-thread walk holds (the listings of the
// directories it is in), the jobs read or waiting ahead of the walk hold at
// most read_ahead_budget bytes, plus one listing per thread (a thread that
// took a job while there was room finishes it). Past the budget the threads
// wait until the walk catches up; the walk never waits for room, so it
// always finishes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dirlist/walk.h"
#include "platform/fatal.h"
#include "platform/threads.h"

namespace {

constexpr std::size_t read_ahead_budget = 1 << 20;

struct Job {
    // The directory's drive path and its place in the walk's order, kept
    // until it is read: the place is 4 bytes a level, big-endian, each the
    // index of a directory in its parent's listing, so that byte order is
    // the walk's order (a parent before its subtree, a subtree before the
    // next sibling's).
    std::string path;
    std::string place;
    Subdirectories names;
    int left_out = 0;
    // The jobs of the subdirectories the walk will enter, in its order.
    std::vector<std::unique_ptr<Job>> children;
    std::size_t next_child = 0;  // the walk's own
    std::size_t counted = 0;     // what it adds to the bytes held ahead
    enum class State { waiting, taken, read } state = State::waiting;
};

std::size_t bytes_waiting(const Job& job) { return sizeof(Job) + job.path.capacity() + job.place.capacity(); }

std::size_t bytes_read(const Job& job)
{
    return sizeof(Job) + job.names.bytes() + job.children.capacity() * sizeof(job.children[0]);
}

std::string place_of_child(const std::string& parent, std::size_t index)
{
    std::string place = parent;
    for (int shift = 24; shift >= 0; shift -= 8) place += static_cast<char>((index >> shift) & 0xFF);
    return place;
}

// A heap of waiting jobs with the earliest in the walk's order on top.
bool later(const Job* a, const Job* b) { return a->place > b->place; }

// Lists a job's directory and makes the jobs of the subdirectories the walk
// will enter. The job is the calling thread's alone meanwhile.
void read_job(DirectoryReader& reader, Job& job)
{
    job.left_out = leave_out_unknown_hidden(reader.list(job.path, job.names), job.names);
    for (std::size_t i = 0; i < job.names.size(); ++i) {
        if (step_for(job.path.size(), job.names, i) != Step::list_and_enter) continue;
        const std::string_view name = job.names.name(i);
        auto child = std::make_unique<Job>();
        child->path.reserve(job.path.size() + 1 + name.size());
        child->path.append(job.path).append(1, '\\').append(name);
        child->place = place_of_child(job.place, i);
        child->counted = bytes_waiting(*child);
        job.children.push_back(std::move(child));
    }
    std::string().swap(job.path);
    std::string().swap(job.place);
}

class ReadAhead final : public Listings {
public:
    explicit ReadAhead(std::span<const std::unique_ptr<DirectoryReader>> readers) : own_reader_(*readers[0])
    {
        root_ = std::make_unique<Job>();
        root_->counted = bytes_waiting(*root_);
        held_ = root_->counted;
        waiting_.push_back(root_.get());
        // A thread that cannot be started leaves its share to the others,
        // and to the walk, which reads whatever no thread has taken.
        for (const std::unique_ptr<DirectoryReader>& reader : readers.subspan(1))
            if (std::unique_ptr<Thread> thread = Thread::start([this, &reader] { work(*reader); }))
                threads_.push_back(std::move(thread));
    }

    ~ReadAhead() override
    {
        {
            MutexLock lock(mutex_);
            stopping_ = true;
            work_waiting_.wake_all();
        }
        threads_.clear();
    }

    const Subdirectories& enter(std::string_view, int& left_out) override
    {
        Job* job = entered_.empty() ? root_.get() : entered_.back()->children[entered_.back()->next_child++].get();
        MutexLock lock(mutex_);
        if (job->state == Job::State::waiting) {
            // Every job before it in the walk's order has been entered: it is
            // the earliest waiting one.
            if (take_earliest() != job) fatal("walk out of order", 1);
            read_taken(own_reader_, job);
        }
        // While a thread reads it, the walk reads what comes next rather
        // than sleep, as long as there is room ahead.
        while (job->state != Job::State::read) {
            if (!waiting_.empty() && held_ < read_ahead_budget) {
                read_taken(own_reader_, take_earliest());
                continue;
            }
            awaited_ = job;
            job_read_.wait(mutex_);
            awaited_ = nullptr;
        }
        // From here on the listing is the walk's own, as in the one-thread walk.
        const bool had_room = held_ < read_ahead_budget;
        held_ -= job->counted;
        job->counted = 0;
        if (!had_room && held_ < read_ahead_budget && idle_ > 0) work_waiting_.wake_all();
        entered_.push_back(job);
        left_out += job->left_out;
        return job->names;
    }

    void leave() override
    {
        // Everything below it has been entered and left: no thread holds any
        // part of it.
        entered_.pop_back();
        if (entered_.empty())
            root_.reset();
        else
            entered_.back()->children[entered_.back()->next_child - 1].reset();
    }

private:
    void work(DirectoryReader& reader)
    {
        MutexLock lock(mutex_);
        for (;;) {
            while (!stopping_ && (waiting_.empty() || held_ >= read_ahead_budget)) {
                ++idle_;
                work_waiting_.wait(mutex_);
                --idle_;
            }
            if (stopping_) return;
            read_taken(reader, take_earliest());
        }
    }

    // Takes the earliest waiting job off the heap; the mutex is held.
    Job* take_earliest()
    {
        Job* job = waiting_.front();
        std::pop_heap(waiting_.begin(), waiting_.end(), later);
        waiting_.pop_back();
        job->state = Job::State::taken;
        return job;
    }

    // Reads a job taken off the heap; the mutex is held, and let go meanwhile.
    void read_taken(DirectoryReader& reader, Job* job)
    {
        {
            MutexUnlock unlock(mutex_);
            read_job(reader, *job);
        }
        finish(*job);
    }

    // A job has been read; the mutex is held.
    void finish(Job& job)
    {
        const std::size_t read = bytes_read(job);
        held_ += read;
        held_ -= job.counted;
        job.counted = read;
        for (const std::unique_ptr<Job>& child : job.children) {
            held_ += child->counted;
            waiting_.push_back(child.get());
            std::push_heap(waiting_.begin(), waiting_.end(), later);
        }
        job.state = Job::State::read;
        if (awaited_ == &job) job_read_.wake_one();
        if (idle_ > 0 && !job.children.empty() && held_ < read_ahead_budget) {
            if (job.children.size() >= idle_)
                work_waiting_.wake_all();
            else
                for (std::size_t i = 0; i < job.children.size(); ++i) work_waiting_.wake_one();
        }
    }

    DirectoryReader& own_reader_;
    Mutex mutex_;
    Condition work_waiting_;  // for the threads: a job waits and there is room, or the walk is over
    Condition job_read_;      // for the walk: the job it entered has been read
    std::vector<Job*> waiting_;
    std::size_t held_ = 0;    // bytes held by the jobs the walk has not entered
    std::size_t idle_ = 0;
    Job* awaited_ = nullptr;
    bool stopping_ = false;
    std::unique_ptr<Job> root_;
    std::vector<Job*> entered_;  // the walk's own: the jobs of the directories it is in
    std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace

int walk_reading_ahead(std::span<const std::unique_ptr<DirectoryReader>> readers, ListWriter& writer)
{
    ReadAhead listings(readers);
    PathBuffer path;
    return walk_listings(listings, writer, path);
}
