// The method index: its lookups by position, file and name, and what a landed save or removal changes in it.
#include "services/MethodIndex.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "services/DirectoryListing.h"

namespace {

// Whether two sets of entries list the same (the texts aside).
bool SameListing(const std::vector<MethodIndex::Entry>& a, const std::vector<MethodIndex::Entry>& b) {
    // The four-iterator std::equal returns false when the sizes differ, so a set that grew or
    // shrank always counts as a new listing. Texts are never compared, so a rescan that only
    // changed file contents keeps the generation.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.file == y.file && x.name == y.name;
    });
}

// Generations are unique across every index of the process, so a list built from one index never passes for
// current on another (a unit's index made again, the tests' units).
uint64_t NextGeneration() {
    // One counter shared by every MethodIndex in the process. The relaxed fetch_add still hands
    // each caller a distinct value, and the +1 makes results start at 1, above the 0 a fresh index
    // starts with.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void MethodIndex::Replace(std::vector<Entry> entries) {
    // The sort runs before the lock is taken, so the index's lock covers only the compare and the
    // move. Find's binary search depends on this ListedBefore order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return ListedBefore(a.file, b.file); });
    std::lock_guard<platform::Mutex> guard(mutex_);
    // The new set is compared with the old one before it replaces it. For example, a rescan that
    // reads the same three files with the same names leaves generation_ as it was.
    const bool listed = !SameListing(entries, entries_);
    entries_ = std::move(entries);
    if (listed) {
        generation_ = NextGeneration();
    }
}

size_t MethodIndex::Find(const std::string& file, bool& found) const {
    // lower_bound needs entries_ sorted by ListedBefore, and Replace and Changed's insert keep it
    // so. It returns the first entry not listed before `file`, so `found` also needs an exact
    // match. Otherwise the position is only where the file would be inserted, and it equals
    // Count() when `file` sorts after every entry.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), file,
                                     [](const Entry& entry, const std::string& f) { return ListedBefore(entry.file, f); });
    found = at != entries_.end() && at->file == file;
    return static_cast<size_t>(at - entries_.begin());
}

bool MethodIndex::Changed(const std::string& file, const std::string& name, std::string text) {
    std::lock_guard<platform::Mutex> guard(mutex_);
    bool found = false;
    const size_t at = Find(file, found);
    if (!found) {
        // Inserting at Find's position keeps the order, so no re-sort is needed before the next
        // binary search.
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{file, name, std::move(text)});
    } else if (entries_[at].name != name) {
        // A different name changes what ListedName shows, so this branch falls through to the
        // generation bump.
        entries_[at].name = name;
        entries_[at].text = std::move(text);
    } else {
        // The lists show the same: only the text changed.
        entries_[at].text = std::move(text);
        // The generation stays, so lists built from ListedNames are not rebuilt. At and TextOfFile
        // read the text fresh from the entry anyway.
        return false;
    }
    generation_ = NextGeneration();
    return true;
}

void MethodIndex::Removed(const std::string& file) {
    std::lock_guard<platform::Mutex> guard(mutex_);
    bool found = false;
    const size_t at = Find(file, found);
    if (found) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        // Removing a file the index does not hold changes nothing, and the generation is kept.
        generation_ = NextGeneration();
    }
}

void MethodIndex::Clear() {
    std::lock_guard<platform::Mutex> guard(mutex_);
    // Clearing an index that is already empty is no change and keeps the generation.
    if (!entries_.empty()) {
        entries_.clear();
        generation_ = NextGeneration();
    }
}

uint64_t MethodIndex::Generation() const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    return generation_;
}

size_t MethodIndex::Count() const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    return entries_.size();
}

std::string MethodIndex::FileAt(size_t position) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    return position < entries_.size() ? entries_[position].file : std::string();
}

std::string MethodIndex::ListedName(size_t position) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    // Shown falls back to the file name, so a file whose name could not be read still lists as
    // something.
    return position < entries_.size() ? Shown(entries_[position]) : std::string();
}

std::vector<std::string> MethodIndex::ListedNames(uint64_t* generation) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        names.push_back(Shown(entry));
    }
    // The names and the generation are read under one hold of the lock, so the generation handed
    // back matches exactly these names. Comparing it later with Generation() tells whether the
    // list must be built again.
    if (generation != nullptr) {
        *generation = generation_;
    }
    return names;
}

bool MethodIndex::At(size_t position, std::string& file, std::string& text) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    if (position >= entries_.size()) {
        // Both outputs are cleared so that a caller ignoring the false return sees no stale file
        // or text.
        file.clear();
        text.clear();
        return false;
    }
    file = entries_[position].file;
    text = entries_[position].text;
    return true;
}

std::string MethodIndex::FileOfName(const std::string& name) const {
    // Without this, an empty name would match every entry whose name is empty (no name, or
    // unreadable) and return one of their files.
    if (name.empty()) {
        return {};
    }
    std::lock_guard<platform::Mutex> guard(mutex_);
    // Walking from the back makes the last file in listing order win when several hold the same
    // name.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->name == name) {
            return it->file;
        }
    }
    return {};
}

std::string MethodIndex::NameOfFile(const std::string& file) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    bool found = false;
    const size_t at = Find(file, found);
    return found ? entries_[at].name : std::string();
}

bool MethodIndex::TextOfFile(const std::string& file, std::string& text) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    bool found = false;
    const size_t at = Find(file, found);
    text = found ? entries_[at].text : std::string();
    return found;
}

bool MethodIndex::HasFile(const std::string& file) const {
    std::lock_guard<platform::Mutex> guard(mutex_);
    bool found = false;
    Find(file, found);
    return found;
}
