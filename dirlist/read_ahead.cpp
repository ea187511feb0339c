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
// all jobs yet, each under the place of the next one. A job carries the open
// directory it opens from (its parent's, where the reader could keep it
// open), so that whichever thread reads it opens it by its name alone.
//
// Memory: besides what the one-thread walk holds (the listings of the
// directories it is in), the jobs read or being read ahead of the walk hold
// at most read_ahead_budget bytes, plus one listing per thread (a thread that
// took a job while there was room finishes it). Past the budget the threads
// wait until the walk catches up; the walk never waits for room, so it always
// finishes.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dirlist/walk.h"
#include "platform/fatal.h"
#include "platform/threads.h"

namespace {

// read_ahead_budget (walk.h) is a few thousand directories ahead of the
// walk: enough to keep every thread busy on a wide tree (from 64 KiB up the
// speed was the same there) and on deep chains of directories, which the
// threads read a chain each while the walk goes down the first: at 256 KiB
// they stood waiting for room there. Once out of room, the threads go on
// when the walk has freed a quarter.
constexpr std::size_t read_ahead_low = read_ahead_budget / 4 * 3;

// A directory's place in the walk's order is a code a level, each for the
// index of a directory in its parent's listing, so that byte order is the
// walk's order: a parent before its subtree, a subtree before the next
// sibling's. The codes are big-endian, their first byte tells their length,
// and a shorter code is smaller than any longer one: an index below 128
// (nearly every one) takes one byte, so that a deep directory's place stays
// short.
void append_level(std::string& place, std::uint32_t index)
{
    int more = 0;  // bytes after the first
    while (more < 4 && index >= (std::uint32_t{1} << (7 * (more + 1)))) ++more;
    // The first byte: as many leading ones as bytes follow, a zero, then
    // the index's highest bits (none when four bytes follow).
    const auto lead = static_cast<unsigned>(0xFF00u >> more) & 0xFFu;
    place += static_cast<char>(more < 4 ? lead | (index >> (8 * more)) : lead);
    for (int i = more - 1; i >= 0; --i) place += static_cast<char>((index >> (8 * i)) & 0xFF);
}

struct Job {
    // The directory above and the index of this one's name in its listing
    // (none for the walk's first directory).
    Job* parent = nullptr;
    std::uint32_t name_index = 0;
    // The directory's drive path, made by whoever reads it and kept until
    // its subdirectories are read (they make theirs from it); its place
    // (own_place bytes), followed once it is read by the last level of the
    // place of its next subdirectory to become a job.
    std::string path;
    std::string place;
    std::size_t own_place = 0;
    // Before the read, the nearest directory above it kept open; after it,
    // the one its subdirectories open from: itself where it was kept open.
    DirectoryReader::Kept start;
    Subdirectories names;
    int left_out = 0;
    // The subdirectories the walk enters (indices in names), and the jobs
    // made of the first of them so far.
    std::vector<std::uint32_t> to_enter;
    // The walk takes a job it enters without the lock once it is read:
    // state and taken publish the job and its subdirectories' jobs, and the
    // walk sets counted to 0 as it enters (a job counts nothing from then).
    std::vector<std::unique_ptr<Job>> children;
    std::atomic<std::size_t> taken{0};  // children made, the walk may look at so many
    std::size_t unread_children = 0;
    std::size_t next_child = 0;           // the walk's own
    std::atomic<std::size_t> counted{0};  // what it adds to the bytes held ahead
    enum class State { taken, read };
    std::atomic<State> state{State::taken};
};

std::size_t bytes_taken(const Job& job) { return sizeof(Job) + job.path.capacity() + job.place.capacity(); }

std::size_t bytes_read(const Job& job)
{
    return bytes_taken(job) + job.names.bytes() + job.to_enter.capacity() * sizeof(job.to_enter[0]) +
           job.children.capacity() * sizeof(job.children[0]);
}

// A read job's place, followed by that of its subdirectory to_enter[next].
void set_next_place(Job& job, std::size_t next)
{
    job.place.resize(job.own_place);
    append_level(job.place, job.to_enter[next]);
}

// The heap of read jobs with subdirectories still to take: the earliest in
// the walk's order on top.
bool later(const Job* a, const Job* b) { return a->place > b->place; }

// A job none of whose subdirectories is still to become a job needs its
// place and open directory no more, and once they are read, its path.
void let_go_of_place(Job& job)
{
    std::string().swap(job.place);
    job.start.reset();
}

void let_go_of_path(Job& job) { std::string().swap(job.path); }

// Lists a job's directory and notes the subdirectories the walk will enter.
// The job is the calling thread's alone meanwhile, and its parent's path
// stays as it is until it has been read.
void read_job(DirectorySource& source, Job& job)
{
    if (job.parent) {
        const std::string_view name = job.parent->names.name(job.name_index);
        job.path.reserve(job.parent->path.size() + 1 + name.size());
        job.path.append(job.parent->path).append(1, '\\').append(name);
    }
    DirectoryReader::Kept opened;
    job.left_out = leave_out_unknown_hidden(source.list(job.path, job.names, job.start, &opened), job.names);
    if (opened) job.start = std::move(opened);
    for (std::size_t i = 0; i < job.names.size(); ++i)
        if (step_for(job.path, job.names, i, source.root_units()) == Step::list_and_enter)
            job.to_enter.push_back(static_cast<std::uint32_t>(i));
    job.children.reserve(job.to_enter.size());
    if (job.to_enter.empty()) {
        let_go_of_place(job);
        let_go_of_path(job);
    } else {
        set_next_place(job, 0);
    }
}

class ReadAhead final : public Listings {
public:
    explicit ReadAhead(std::span<DirectorySource* const> sources) : own_source_(*sources[0])
    {
        // A thread that cannot be started leaves its share to the others,
        // and to the walk, which reads whatever no thread has taken.
        for (DirectorySource* source : sources.subspan(1))
            if (std::unique_ptr<Thread> thread = Thread::start([this, source] { work(*source); }))
                threads_.push_back(std::move(thread));
    }

    ~ReadAhead() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            work_waiting_.notify_all();
        }
        threads_.clear();
    }

    const Subdirectories& enter(std::string_view path, int& left_out) override
    {
        // The walk is the one thread that does all its work in order: a job
        // already read is taken without the lock, which the threads need.
        Job* job = entered_.empty() ? nullptr : read_child_of(*entered_.back());
        if (!job) job = wait_for_next(path);
        // From here on the listing is the walk's own, as in the one-thread walk.
        const std::size_t counted = job->counted.exchange(0);
        const std::size_t before = held_.fetch_sub(counted);
        // Threads that stopped for room go on once the walk has caught up
        // some way, not at every directory it enters: one is woken, and
        // each wakes the next while there is work and room.
        if (before >= read_ahead_low && before - counted < read_ahead_low) {
            const std::lock_guard lock(mutex_);
            wake_a_thread_for_the_rest();
        }
        entered_.push_back(job);
        left_out += job->left_out;
        return job->names;
    }

    void leave() override
    {
        // Everything below it has been entered and left, so no thread holds
        // any part of it, and the walk lets go of it without the lock: a
        // thread may be adding to its parent's jobs meanwhile, but into room
        // kept for them when the parent was read (the vector never moves)
        // and never into this one's place.
        entered_.pop_back();
        if (entered_.empty())
            root_.reset();
        else
            entered_.back()->children[entered_.back()->next_child - 1].reset();
    }

private:
    // The job of the next subdirectory the walk enters below parent, if a
    // thread has made it and read it.
    static Job* read_child_of(Job& parent)
    {
        if (parent.next_child >= parent.taken.load(std::memory_order_acquire)) return nullptr;
        Job* child = parent.children[parent.next_child].get();
        if (child->state.load(std::memory_order_acquire) != Job::State::read) return nullptr;
        ++parent.next_child;
        return child;
    }

    // The job the walk enters next, once read. While a thread reads it, the
    // walk reads what comes next rather than sleep, as long as there is room
    // ahead.
    Job* wait_for_next(std::string_view path)
    {
        std::unique_lock lock(mutex_);
        Job* job = entered_.empty() ? take_root(lock, path) : next_child_of(lock, *entered_.back());
        while (job->state.load(std::memory_order_relaxed) != Job::State::read) {
            if (!waiting_.empty() && has_room()) {
                read_taken(lock, own_source_, take_earliest());
                wake_a_thread_for_the_rest();
                continue;
            }
            awaited_ = job;
            job_read_.wait(lock);
            awaited_ = nullptr;
        }
        return job;
    }

    bool has_room() const { return held_.load(std::memory_order_relaxed) < read_ahead_budget; }

    void work(DirectorySource& source)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stopping_ && (waiting_.empty() || !has_room())) {
                ++idle_;
                work_waiting_.wait(lock);
                --idle_;
            }
            if (stopping_) return;
            Job* job = take_earliest();
            wake_a_thread_for_the_rest();
            read_taken(lock, source, job);
        }
    }

    // The mutex is held from here on; lock, where given, holds it.

    Job* take_root(std::unique_lock<Mutex>& lock, std::string_view path)
    {
        root_ = std::make_unique<Job>();
        root_->path = path;  // the only path not made from its parent's
        root_->counted = bytes_taken(*root_);
        held_ += root_->counted.load(std::memory_order_relaxed);
        read_taken(lock, own_source_, root_.get());
        wake_a_thread_for_the_rest();
        return root_.get();
    }

    // The job of the next subdirectory the walk enters below parent. If no
    // thread has taken it, every job before it in the walk's order has been
    // entered: it is the earliest to take, and the walk reads it itself.
    Job* next_child_of(std::unique_lock<Mutex>& lock, Job& parent)
    {
        if (parent.next_child == parent.taken.load(std::memory_order_relaxed)) {
            if (waiting_.empty() || waiting_.front() != &parent) fatal("walk out of order", 1);
            read_taken(lock, own_source_, take_earliest());
            wake_a_thread_for_the_rest();
        }
        return parent.children[parent.next_child++].get();
    }

    // Makes a job of the earliest subdirectory still to take.
    Job* take_earliest()
    {
        Job& parent = *waiting_.front();
        std::pop_heap(waiting_.begin(), waiting_.end(), later);
        waiting_.pop_back();
        auto job = std::make_unique<Job>();
        job->parent = &parent;
        job->name_index = parent.to_enter[parent.children.size()];
        job->place = parent.place;
        job->own_place = parent.place.size();
        job->start = parent.start;
        job->counted = bytes_taken(*job);
        held_ += job->counted.load(std::memory_order_relaxed);
        parent.children.push_back(std::move(job));
        parent.taken.store(parent.children.size(), std::memory_order_release);
        ++parent.unread_children;
        if (parent.children.size() < parent.to_enter.size()) {
            set_next_place(parent, parent.children.size());
            add_waiting(parent);
        } else {
            let_go_of_place(parent);
            recount(parent);
        }
        return parent.children.back().get();
    }

    // A read job with subdirectories still to take goes on the heap.
    void add_waiting(Job& job)
    {
        waiting_.push_back(&job);
        std::push_heap(waiting_.begin(), waiting_.end(), later);
    }

    // Whoever has taken a job, or read one without going on to the next,
    // wakes an idle thread for what is left, if there is room for it. A
    // thread that reads a job goes on to take one itself, often the first
    // subdirectory of what it read, so that a chain of directories is read
    // on one thread with no thread woken for each.
    void wake_a_thread_for_the_rest()
    {
        if (!waiting_.empty() && idle_ > 0 && has_room()) work_waiting_.notify_one();
    }

    // What a job not yet entered adds to the bytes held ahead, once more;
    // nothing for a job the walk has entered, maybe just now.
    void recount(Job& job)
    {
        const std::size_t now = bytes_read(job);
        std::size_t before = job.counted.load(std::memory_order_relaxed);
        while (before != 0 && !job.counted.compare_exchange_weak(before, now, std::memory_order_relaxed)) continue;
        if (before == 0) return;
        held_ += now;
        held_ -= before;
    }

    // Reads a job just taken; the mutex is let go meanwhile.
    void read_taken(std::unique_lock<Mutex>& lock, DirectorySource& source, Job* job)
    {
        lock.unlock();
        read_job(source, *job);
        lock.lock();
        recount(*job);
        if (Job* parent = job->parent;
            parent && --parent->unread_children == 0 && parent->children.size() == parent->to_enter.size()) {
            let_go_of_path(*parent);
            recount(*parent);
        }
        // Once it is read, the walk may enter the job without the lock, and
        // where it has no subdirectories to enter, leave it and let go of it:
        // nothing of it or of its parent is touched after this but a job
        // whose subdirectories the walk waits for under the lock.
        const bool has_subdirectories = !job->to_enter.empty();
        job->state.store(Job::State::read, std::memory_order_release);
        if (has_subdirectories) add_waiting(*job);
        if (awaited_ == job) job_read_.notify_one();
    }

    DirectorySource& own_source_;
    Mutex mutex_;
    std::condition_variable_any work_waiting_;  // for the threads: a job to take and room for it, or the walk is over
    std::condition_variable_any job_read_;      // for the walk: the job it entered has been read
    std::vector<Job*> waiting_;
    std::atomic<std::size_t> held_{0};  // bytes held by the jobs the walk has not entered
    std::size_t idle_ = 0;
    Job* awaited_ = nullptr;
    bool stopping_ = false;
    std::unique_ptr<Job> root_;
    std::vector<Job*> entered_;  // the walk's own: the jobs of the directories it is in
    std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace

std::unique_ptr<Listings> reading_ahead(std::span<DirectorySource* const> sources)
{
    return std::make_unique<ReadAhead>(sources);
}

int walk_reading_ahead(std::span<DirectorySource* const> sources, ListWriter& writer, WalkReport* report)
{
    const std::unique_ptr<Listings> listings = reading_ahead(sources);
    PathBuffer path;
    return walk_listings(*listings, writer, path, sources[0]->root_units(), report);
}
