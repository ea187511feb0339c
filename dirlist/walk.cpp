#include "dirlist/walk.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/threads.h"

namespace {

// Beyond this a walk gains little: the disk or the kernel's locks are the
// limit, and every thread costs memory.
constexpr std::size_t default_most_threads = 8;
constexpr std::size_t most_threads = 64;

// One level of the walk: the subdirectories of one directory, and how far
// the walk has come through them.
struct Level {
    const Subdirectories* names;
    std::size_t next;
    std::size_t path_length;
};

// The walk on one thread: each directory is read when the walk enters it.
// Listings are kept per depth and reused as the walk goes up and down (a
// deque, so that a new depth never moves the others), and beside each the
// open directory that the ones below it open from.
class ReadOnTheSpot final : public Listings {
public:
    explicit ReadOnTheSpot(DirectorySource& source) : source_(source) {}

    const Subdirectories& enter(std::string_view path, int& left_out) override
    {
        if (depth_ == levels_.size()) {
            levels_.emplace_back();
            starts_.emplace_back();
        }
        const DirectoryReader::Kept from = depth_ > 0 ? starts_[depth_ - 1] : DirectoryReader::Kept();
        DirectoryReader::Kept& start = starts_[depth_];
        Subdirectories& names = levels_[depth_++];
        left_out += leave_out_unknown_hidden(source_.list(path, names, from, &start), names);
        if (!start) start = from;
        return names;
    }

    void leave() override { starts_[--depth_].reset(); }

private:
    DirectorySource& source_;
    std::deque<Subdirectories> levels_;
    std::vector<DirectoryReader::Kept> starts_;
    std::size_t depth_ = 0;
};

// The drive itself, through the platform.
class DriveDirectories final : public DirectorySource {
public:
    explicit DriveDirectories(DirectoryReader& reader) : reader_(reader) {}
    std::size_t root_units() const override { return reader_.root_units(); }
    DirectoryReader::Result list(std::string_view drive_path, Subdirectories& names, const DirectoryReader::Kept& from,
                                 DirectoryReader::Kept* keep) override
    {
        return reader_.list(drive_path, names, from, keep);
    }

private:
    DirectoryReader& reader_;
};

std::optional<std::size_t> threads_asked_for()
{
    const std::optional<std::string> text = thread_count_setting();
    if (!text) return std::nullopt;
    std::size_t count = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, count);
    if (error != std::errc() || stop != end || count < 1 || count > most_threads) return std::nullopt;
    return count;
}

}  // namespace

int leave_out_unknown_hidden(DirectoryReader::Result result, Subdirectories& names)
{
    if (result != DirectoryReader::Result::hidden_names_unknown) return 0;
    const int left_out = static_cast<int>(names.size());
    names.clear();
    return left_out;
}

Step step_for(std::string_view path, const Subdirectories& names, std::size_t i, std::size_t root_units)
{
    const std::string_view name = names.name(i);
    if (name[0] == '.') return Step::pass_by;
    if (!name_fits_list(name) || !PathBuffer::fits(path, name, root_units)) return Step::leave_out;
    return names.is_leaf(i) ? Step::list : Step::list_and_enter;
}

namespace {

// Once a walk, out of the way of the loop.
[[gnu::noinline, gnu::cold]] void note_first_left_out(WalkReport* report, std::string_view folder,
                                                      std::string_view name, FirstLeftOut::Why why, int count)
{
    if (!report) return;
    report->first_left_out = {why, std::string(folder), std::string(name), count};
}

}  // namespace

int walk_listings(Listings& listings, ListWriter& writer, PathBuffer& path, std::size_t root_units, WalkReport* report)
{
    int left_out = 0;
    std::size_t lines = 0;
    WalkProgress* const progress = report ? report->progress : nullptr;
    const std::size_t start_length = path.length();
    // The walk keeps its own stack of levels, so a deep tree costs heap, not
    // the call stack.
    std::vector<Level> levels;
    // Enters the directory at path; where it is the first to leave any out,
    // its unreadable .hidden is the first left out.
    const auto enter = [&] {
        const int before = left_out;
        levels.push_back({&listings.enter(path.view(), left_out), 0, path.length()});
        if (before == 0 && left_out > 0)
            note_first_left_out(report, path.view(), "", FirstLeftOut::Why::hidden_names_unknown, left_out);
    };
    enter();
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names->size()) {
            listings.leave();
            levels.pop_back();
            continue;
        }
        const std::size_t i = level.next++;
        // The buffer may hold a deeper path, but always begins with this level's.
        const std::string_view folder = path.view().substr(0, level.path_length);
        const Step step = step_for(folder, *level.names, i, root_units);
        if (step == Step::pass_by) continue;
        if (step == Step::leave_out) {
            if (left_out++ == 0) {
                const std::string_view name = level.names->name(i);
                note_first_left_out(report, folder, name,
                                    name_fits_list(name) ? FirstLeftOut::Why::path_too_long : FirstLeftOut::Why::name,
                                    1);
            }
            continue;
        }
        path.cut(level.path_length);
        static_cast<void>(path.push(level.names->name(i)));  // step_for has found that it fits
        writer.write_line(path.view());
        ++lines;
        if (step == Step::list_and_enter) {
            enter();
            if (progress) progress->entered(lines, path.view());
        }
    }
    path.cut(start_length);
    return left_out;
}

int walk_directories(DirectorySource& source, ListWriter& writer, PathBuffer& path, WalkReport* report)
{
    ReadOnTheSpot listings(source);
    return walk_listings(listings, writer, path, source.root_units(), report);
}

int walk_drive(const DriveMap& drives, int drive, ListWriter& writer, std::size_t threads, WalkReport* report)
{
    if (threads <= 1) {
        DirectoryReader reader(drives, drive);
        DriveDirectories source(reader);
        PathBuffer path;
        return walk_directories(source, writer, path, report);
    }
    // Every reader is made here, on this thread, before any other starts.
    std::vector<std::unique_ptr<DirectoryReader>> readers;
    readers.push_back(std::make_unique<DirectoryReader>(drives, drive, threads));
    while (readers.size() < threads) readers.push_back(readers.front()->companion());
    std::vector<DriveDirectories> drive_sources;
    drive_sources.reserve(threads);
    std::vector<DirectorySource*> sources;
    for (const std::unique_ptr<DirectoryReader>& reader : readers)
        sources.push_back(&drive_sources.emplace_back(*reader));
    return walk_reading_ahead(sources, writer, report);
}

std::size_t walk_threads()
{
    std::size_t threads = std::min(processor_count(), default_most_threads);
    if (const std::optional<std::size_t> asked = threads_asked_for()) threads = *asked;
    return std::min(threads, DirectoryReader::most_at_once());
}
