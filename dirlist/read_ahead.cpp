// The walk with other threads reading its directories ahead of it.
//
// The walk itself stays on the calling thread and is the one-thread walk,
// line for line: it enters directories depth first and writes every line.
// What changes is where a directory's listing comes from. Each directory the
// walk will enter becomes a job, and the threads read jobs (open, read, a
// stat of each subdirectory, close) in the walk's own order, earliest first,
// so that they read what the walk needs next. The walk takes the listing of
// the directory it enters from its job: it waits while a thread reads it,
// reading later jobs itself meanwhile, and reads it itself when no thread
// has taken it yet. The list is therefore the same whatever the number of
// threads and whatever order they finish in.
//
// A directory's subdirectories become jobs one at a time, as they are
// taken: the heap holds the directories read whose subdirectories are not
// all jobs yet, each under the place of the next one.
//
// Memory: besides what the one-thread walk holds (the listings of the
// directories it is in), the jobs read or being read ahead of the walk hold
// at most read_ahead_budget bytes, plus one listing per thread (a thread that
// took a job while there was room finishes it). Past the budget the threads
// wait until the walk catches up; the walk never waits for room, so it always
// finishes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dirlist/walk.h"
#include "platform/fatal.h"
#include "platform/threads.h"

namespace {

// Some hundreds of directories ahead of the walk: enough to keep every thread
// busy (from 64 KiB to 1 MiB the speed was the same, warm or cold).
constexpr std::size_t read_ahead_budget = 256 * 1024;

// A directory's place in the walk's order is 4 bytes a level, big-endian,
// each the index of a directory in its parent's listing, so that byte order
// is the walk's order: a parent before its subtree, a subtree before the
// next sibling's.
constexpr std::size_t place_bytes_a_level = 4;

struct Job {
    // The directory's drive path, kept while its subdirectories are made
    // jobs; its place, followed once it is read by the last level of the
    // place of its next subdirectory to become a job.
    std::string path;
    std::string place;
    Subdirectories names;
    int left_out = 0;
    // The subdirectories the walk enters (indices in names), and the jobs
    // made of the first of them so far.
    std::vector<std::uint32_t> to_enter;
    std::vector<std::unique_ptr<Job>> children;
    std::size_t next_child = 0;  // the walk's own
    std::size_t counted = 0;     // what it adds to the bytes held ahead
    enum class State { taken, read } state = State::taken;
};

std::size_t bytes_taken(const Job& job) { return sizeof(Job) + job.path.capacity() + job.place.capacity(); }

std::size_t bytes_read(const Job& job)
{
    return bytes_taken(job) + job.names.bytes() + job.to_enter.capacity() * sizeof(job.to_enter[0]) +
           job.children.capacity() * sizeof(job.children[0]);
}

void set_last_level(std::string& place, std::size_t index)
{
    const std::size_t at = place.size() - place_bytes_a_level;
    for (std::size_t i = 0; i < place_bytes_a_level; ++i)
        place[at + i] = static_cast<char>((index >> (8 * (place_bytes_a_level - 1 - i))) & 0xFF);
}

// The heap of read jobs with subdirectories still to take: the earliest in
// the walk's order on top.
bool later(const Job* a, const Job* b) { return a->place > b->place; }

// A job none of whose subdirectories is still to become a job needs its
// path and place no more.
void let_go_of_path(Job& job)
{
    std::string().swap(job.path);
    std::string().swap(job.place);
}

// Lists a job's directory and notes the subdirectories the walk will enter.
// The job is the calling thread's alone meanwhile.
void read_job(DirectoryReader& reader, Job& job)
{
    job.left_out = leave_out_unknown_hidden(reader.list(job.path, job.names), job.names);
    for (std::size_t i = 0; i < job.names.size(); ++i)
        if (step_for(job.path, job.names, i) == Step::list_and_enter) job.to_enter.push_back(static_cast<std::uint32_t>(i));
    job.children.reserve(job.to_enter.size());
    if (job.to_enter.empty()) {
        let_go_of_path(job);
    } else {
        job.place.resize(job.place.size() + place_bytes_a_level);
        set_last_level(job.place, job.to_enter[0]);
    }
}

class ReadAhead final : public Listings {
public:
    explicit ReadAhead(std::span<const std::unique_ptr<DirectoryReader>> readers) : own_reader_(*readers[0])
    {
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

    const Subdirectories& enter(std::string_view path, int& left_out) override
    {
        MutexLock lock(mutex_);
        Job* job = entered_.empty() ? take_root(path) : next_child_of(*entered_.back());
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
        // part of it, but one may be adding to its parent's jobs.
        MutexLock lock(mutex_);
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

    // The mutex is held from here on.

    Job* take_root(std::string_view path)
    {
        root_ = std::make_unique<Job>();
        root_->path = path;
        root_->counted = bytes_taken(*root_);
        held_ += root_->counted;
        read_taken(own_reader_, root_.get());
        return root_.get();
    }

    // The job of the next subdirectory the walk enters below parent. If no
    // thread has taken it, every job before it in the walk's order has been
    // entered: it is the earliest to take, and the walk reads it itself.
    Job* next_child_of(Job& parent)
    {
        if (parent.next_child == parent.children.size()) {
            if (waiting_.empty() || waiting_.front() != &parent) fatal("walk out of order", 1);
            read_taken(own_reader_, take_earliest());
        }
        return parent.children[parent.next_child++].get();
    }

    // Makes a job of the earliest subdirectory still to take.
    Job* take_earliest()
    {
        Job& parent = *waiting_.front();
        std::pop_heap(waiting_.begin(), waiting_.end(), later);
        waiting_.pop_back();
        const std::string_view name = parent.names.name(parent.to_enter[parent.children.size()]);
        auto job = std::make_unique<Job>();
        job->path.reserve(parent.path.size() + 1 + name.size());
        job->path.append(parent.path).append(1, '\\').append(name);
        job->place = parent.place;
        job->counted = bytes_taken(*job);
        held_ += job->counted;
        parent.children.push_back(std::move(job));
        if (parent.children.size() < parent.to_enter.size()) {
            set_last_level(parent.place, parent.to_enter[parent.children.size()]);
            add_waiting(parent);
        } else {
            let_go_of_path(parent);
        }
        return parent.children.back().get();
    }

    // A read job with subdirectories still to take goes on the heap, and an
    // idle thread is woken to take one if there is room.
    void add_waiting(Job& job)
    {
        waiting_.push_back(&job);
        std::push_heap(waiting_.begin(), waiting_.end(), later);
        if (idle_ > 0 && held_ < read_ahead_budget) work_waiting_.wake_one();
    }

    // Reads a job just taken; the mutex is let go meanwhile.
    void read_taken(DirectoryReader& reader, Job* job)
    {
        {
            MutexUnlock unlock(mutex_);
            read_job(reader, *job);
        }
        const std::size_t read = bytes_read(*job);
        held_ += read;
        held_ -= job->counted;
        job->counted = read;
        job->state = Job::State::read;
        if (!job->to_enter.empty()) add_waiting(*job);
        if (awaited_ == job) job_read_.wake_one();
    }

    DirectoryReader& own_reader_;
    Mutex mutex_;
    Condition work_waiting_;  // for the threads: a job to take and room for it, or the walk is over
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
